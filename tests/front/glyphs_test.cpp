// The window's text view lays a page's UTF-8 lines out in Unifont's glyphs:
// a Hangul syllable 16 dots wide, ASCII 8, lines of 16 dots, wrapped at a
// blank to the width it is given.
#include <gtest/gtest.h>

#include "front/text/glyphs.h"

namespace {

using pc::front::text_dots;

int lit_in_columns(const pc::front::Dots &d, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = x0; x < x1; ++x)
            n += d.lit[static_cast<size_t>(y) * d.width + x];
    return n;
}

TEST(TextDots, WideAndNarrowGlyphsSideBySide) {
    const pc::front::Dots d = text_dots({"A가"}, 640);
    EXPECT_EQ(d.width, 8 + 16);
    EXPECT_EQ(d.height, 16);
    EXPECT_GT(lit_in_columns(d, 0, 8), 0) << "A";
    EXPECT_GT(lit_in_columns(d, 8, 24), 0) << "가";
}

TEST(TextDots, WrapsAtABlankToTheWidthGiven) {
    const struct {
        const char *line;
        int width, lines;
    } cases[] = {
        {"가나 다라", 640, 1},
        {"가나 다라", 48, 2},    // "가나 " is 40 dots, "다라" the next line
        {"가나다라마바", 48, 2}, // no blank: cut where the width is reached
        {"", 640, 1},            // an empty line keeps its place
        {"가", 4, 1},            // narrower than one glyph: still shown
    };
    for (const auto &c : cases) {
        const pc::front::Dots d = text_dots({c.line}, c.width);
        EXPECT_EQ(d.height, 16 * c.lines) << c.line << " in " << c.width;
    }
}

TEST(TextDots, ACharacterWithoutAGlyphIsBlank) {
    const pc::front::Dots d = text_dots({"\xEF\xBF\xBD"}, 640); // U+FFFD
    EXPECT_EQ(lit_in_columns(d, 0, d.width), 0);
}

} // namespace
