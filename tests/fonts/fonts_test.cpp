// The generated built-in fonts, checked against Unifont, the glyph source they are made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/fonts/fontsrc.h"
#include "hanlib/fonts/jamofit.h"
#include "hanlib/hancode.h"

using fontsrc::Glyph;

namespace {

const fontsrc::Unifont &unifont() {
    static fontsrc::Unifont uni;
    static bool loaded = [] {
        std::string err;
        bool ok = uni.load(QSK_UNIFONT_HEX, err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }();
    (void)loaded;
    return uni;
}

Glyph unifontGlyph(char32_t cp) {
    const fontsrc::UniGlyph *g = unifont().find(cp);
    EXPECT_NE(g, nullptr) << "U+" << std::hex << unsigned(cp);
    return g ? g->rows : Glyph{};
}

Glyph glyph16(const unsigned char *font, int index) {
    Glyph g;
    for (int r = 0; r < 16; r++)
        g[size_t(r)] = uint16_t(font[index * 32 + 2 * r] << 8 | font[index * 32 + 2 * r + 1]);
    return g;
}

Glyph glyph8(const unsigned char *font, int index) {
    Glyph g;
    for (int r = 0; r < 16; r++)
        g[size_t(r)] = uint16_t(font[index * 16 + r] << 8);
    return g;
}

Glyph shiftRight(Glyph g, int n) {
    for (uint16_t &r : g)
        r = uint16_t(r >> n);
    return g;
}

// The player's composition rule, written out here from the set-selection tables on its own
// so that the generator's copy is checked against it: set-major groups of 19 initials, 21
// vowels and 27 finals; initial set by [has final][vowel], vowel set by [has final][initial],
// final set by vowel.
struct Tables {
    int sets[3];
    unsigned char index[3][2][22];
};

const Tables k8x4x4 = {
    {8, 4, 4},
    {{{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
      {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5}},
     {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0xFF, 0xFF},
      {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 0xFF, 0xFF}},
     {{3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1},
      {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1}}},
};

const Tables k2x1x2 = {
    {2, 1, 2},
    {{{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
     {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
     {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}}},
};

// Syllable U+AC00 + s drawn from a jamo font.
Glyph composeSyllable(const unsigned char *body, const Tables &t, int s) {
    int I = s / 588 + 1, V = s % 588 / 28 + 1, F = s % 28, has = F != 0;
    Glyph g = glyph16(body, t.index[0][has][V] * 19 + I - 1);
    int base = t.sets[0] * 19;
    g = g | glyph16(body, base + t.index[1][has][I] * 21 + V - 1);
    base += t.sets[1] * 21;
    if (F) g = g | glyph16(body, base + t.index[2][1][V] * 27 + F - 1);
    return g;
}

int syllableDistance(const unsigned char *body, const Tables &t, char32_t cp) {
    return fontsrc::distance(composeSyllable(body, t, int(cp - 0xAC00)), unifontGlyph(cp));
}

TEST(BuiltinFonts, HaveTheirSizes) {
    EXPECT_EQ(sizeof _HAN8GD1_font, 344u * 32);
    EXPECT_EQ(sizeof _HAN212GD1_font, 113u * 32);
    EXPECT_EQ(sizeof _ENGGD5_font, 128u * 16);
    EXPECT_EQ(sizeof _ENGMD3_font, 128u * 16);
    EXPECT_EQ(sizeof _IKS_font, 1128u * 32);
    EXPECT_EQ(sizeof _ISPC_font, 128u * 32);
}

TEST(EnglishFonts, PrintableAsciiIsUnifontsAndCodeZeroIsBlank) {
    for (const unsigned char *font : {_ENGGD5_font, _ENGMD3_font}) {
        for (int c = 32; c < 127; c++)
            EXPECT_EQ(glyph8(font, c), unifontGlyph(char32_t(c))) << "code " << c;
        EXPECT_EQ(fontsrc::popcount(glyph8(font, 0)), 0);
    }
    // 'A' by its rows, so that a mistake in the shared reader shows too.
    const unsigned char A[16] = {0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42,
                                 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00};
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(_ENGGD5_font['A' * 16 + r], A[r]) << "row " << r;
}

TEST(EnglishFonts, ControlCodesArePcPictures) {
    const struct {
        int code;
        char32_t cp;
    } cases[] = {{1, 0x263A},  {3, 0x2665},  {8, 0x25D8},  {13, 0x266A},
                 {24, 0x2191}, {31, 0x25BC}, {127, 0x2302}};
    for (auto c : cases)
        EXPECT_EQ(glyph8(_ENGGD5_font, c.code), unifontGlyph(c.cp)) << "code " << c.code;
}

TEST(KsSymbolFont, FollowsTheCodeTable) {
    auto ks = [](int row, int col) { return glyph16(_IKS_font, (row - 1) * 94 + col - 1); };
    EXPECT_EQ(fontsrc::popcount(ks(1, 1)), 0);                  // ideographic space
    EXPECT_EQ(ks(1, 2), unifontGlyph(0x3001));                  // 、 full width as it is
    EXPECT_EQ(ks(3, 33), unifontGlyph(0xFF21));                 // full-width A
    EXPECT_EQ(ks(5, 65), shiftRight(unifontGlyph(0x03B1), 4));  // α, centred
    EXPECT_EQ(ks(12, 49), shiftRight(unifontGlyph(0x0430), 4)); // Cyrillic а, centred
    EXPECT_GT(fontsrc::popcount(ks(1, 9)), 0);  // hyphen, not the dotted-box picture
    EXPECT_EQ(fontsrc::popcount(ks(4, 52)), 0); // Hangul filler
    // Unassigned cells are blank; every other cell but the two spaces has a picture.
    int unassigned = 0;
    for (int row = 1; row <= 12; row++)
        for (int col = 1; col <= 94; col++) {
            char32_t cp = fontsrc::ksToUnicode(row, col);
            bool blank = fontsrc::popcount(ks(row, col)) == 0;
            unassigned += cp == 0;
            EXPECT_EQ(blank, cp == 0 || cp == 0x3000 || cp == 0x3164)
                << "row " << row << " column " << col << " U+" << std::hex << unsigned(cp);
        }
    EXPECT_GT(unassigned, 100);
}

TEST(KsSymbolFont, BoxDrawingReachesTheCellEdges) {
    // Row 6 column 1 is ─, column 2 is │.
    Glyph h = glyph16(_IKS_font, 5 * 94 + 0), v = glyph16(_IKS_font, 5 * 94 + 1);
    EXPECT_TRUE(std::find(h.begin(), h.end(), 0xFFFF) != h.end());
    EXPECT_TRUE(fontsrc::pixel(v, 8, 0) && fontsrc::pixel(v, 8, 15));
}

TEST(SpecialFont, PicturesSymbolsAndGraphics) {
    auto sp = [](int i) { return glyph16(_ISPC_font, i); };
    EXPECT_EQ(fontsrc::popcount(sp(0)), 0);
    EXPECT_EQ(sp(1), shiftRight(unifontGlyph(0x263A), 4));                // ☺ centred
    EXPECT_EQ(sp(48 + 0xE0 - 0xB0), shiftRight(unifontGlyph(0x03B1), 4)); // α
    for (int i = 32; i < 48; i++)
        EXPECT_GT(fontsrc::popcount(sp(i)), 0) << "glyph " << i;

    // The page prompt, graphics character 0xFA, is more than a speck.
    EXPECT_GE(fontsrc::popcount(sp(0x7A)), 12);

    // Lines join across cells: ─ spans the width, │ the height, ┼ both.
    Glyph h = sp(48 + 0xC4 - 0xB0), v = sp(48 + 0xB3 - 0xB0), x = sp(48 + 0xC5 - 0xB0);
    EXPECT_TRUE(std::find(h.begin(), h.end(), 0xFFFF) != h.end());
    for (int y = 0; y < 16; y++)
        EXPECT_EQ(v[size_t(y)], v[0]) << "row " << y;
    EXPECT_EQ(fontsrc::popcount(v), 16); // still one pixel thick
    EXPECT_TRUE(std::find(x.begin(), x.end(), 0xFFFF) != x.end());
    EXPECT_TRUE(fontsrc::pixel(x, 8, 0) && fontsrc::pixel(x, 8, 15));
    // Double lines stay double: ═ has two full rows.
    Glyph d = sp(48 + 0xCD - 0xB0);
    EXPECT_EQ(std::count(d.begin(), d.end(), 0xFFFF), 2);

    // Shades tile: the pattern repeats every 8 columns; the full block is full.
    for (int i : {0xB0, 0xB1, 0xB2}) {
        Glyph s = sp(48 + i - 0xB0);
        for (int y = 0; y < 16; y++)
            EXPECT_EQ(s[size_t(y)] >> 8, s[size_t(y)] & 0xFFu) << "shade " << i << " row " << y;
        EXPECT_GT(fontsrc::popcount(s), 0);
    }
    EXPECT_EQ(fontsrc::popcount(sp(48 + 0xDB - 0xB0)), 256);
    EXPECT_EQ(sp(48 + 0xDD - 0xB0)[3], 0xFF00); // ▌ the left half
}

TEST(Overrides, EveryHandDrawnGlyphIsInTheFonts) {
    std::vector<fontsrc::Override> ov;
    std::string err;
    ASSERT_TRUE(fontsrc::loadOverrides(QSK_FONT_OVERRIDES, ov, err)) << err;
    ASSERT_FALSE(ov.empty());
    for (const fontsrc::Override &o : ov) {
        Glyph g;
        switch (o.font) {
        case fontsrc::FontId::HAN8:
            g = glyph16(_HAN8GD1_font, o.index);
            break;
        case fontsrc::FontId::HAN212:
            g = glyph16(_HAN212GD1_font, o.index);
            break;
        case fontsrc::FontId::ENGGD5:
            g = glyph8(_ENGGD5_font, o.index);
            break;
        case fontsrc::FontId::ENGMD3:
            g = glyph8(_ENGMD3_font, o.index);
            break;
        case fontsrc::FontId::IKS:
            g = glyph16(_IKS_font, o.index);
            break;
        case fontsrc::FontId::ISPC:
            g = glyph16(_ISPC_font, o.index);
            break;
        }
        EXPECT_EQ(g, o.rows) << "override at line " << o.line;
    }
}

// Writes text to a file of its own and reads it as an overrides file.
bool parseOverrides(const std::string &text, std::vector<fontsrc::Override> &out,
                    std::string &err) {
    std::string path = testing::TempDir() + "overrides_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::ofstream(path) << text;
    bool ok = fontsrc::loadOverrides(path, out, err);
    std::remove(path.c_str());
    return ok;
}

std::string rows(int width, int n = 16) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += std::string(size_t(width - 1), '.') + "#\n";
    return s;
}

TEST(Overrides, NamesJamoSlotsByLetterOrNumber) {
    std::vector<fontsrc::Override> ov;
    std::string err;
    ASSERT_TRUE(parseOverrides("# a comment\nHAN8 vowel 3 ㅘ\n" + rows(16) + "HAN8 final 0 ㄴ\n" +
                                   rows(16) + "HAN212 initial 1 19\n" + rows(16) + "ENGGD5 0x41\n" +
                                   rows(8),
                               ov, err))
        << err;
    ASSERT_EQ(ov.size(), 4u);
    EXPECT_EQ(ov[0].index, 152 + 3 * 21 + 10 - 1); // the vowel group follows 8 x 19 initials
    EXPECT_EQ(ov[1].index, 236 + 4 - 1);           // finals after 4 x 21 vowels
    EXPECT_EQ(ov[2].index, 19 + 19 - 1);
    EXPECT_EQ(ov[3].font, fontsrc::FontId::ENGGD5);
    EXPECT_EQ(ov[3].index, 0x41);
    EXPECT_EQ(ov[3].rows[0], 0x0100); // rightmost of 8 columns
    EXPECT_EQ(ov[0].rows[15], 0x0001);
}

TEST(Overrides, RefusesMalformedEntriesWithTheLine) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"HAN9 12\n" + rows(16), ":1: unknown font"},
        {"ISPC 128\n" + rows(16), ":1: bad glyph number"},
        {"HAN8 vowel 4 ㅏ\n" + rows(16), ":1: bad set number"},
        {"HAN8 final 0 ㅏ\n" + rows(16), ":1: bad jamo"},
        {"IKS initial 0 ㄱ\n" + rows(16), ":1: jamo slots exist only"},
        {"ISPC 1\n" + rows(16, 15), "file ends inside a glyph"},
        {"ENGGD5 65\n" + rows(16), ":2: glyph row must be 8"},
        {"ISPC 1\n................\n...x............\n" + rows(16, 14), ":3: glyph rows hold"},
        {"ISPC 1\n" + rows(16) + "ISPC 0x01\n" + rows(16), ":18: glyph already overridden"},
    };
    for (const auto &c : cases) {
        std::vector<fontsrc::Override> ov;
        std::string err;
        EXPECT_FALSE(parseOverrides(c.text, ov, err)) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The generator fills the slots for the rule the library composes with: its tables, the
// library's and the ones above are the same.
TEST(JamoFonts, GeneratorAndLibraryShareTheSelectionTables) {
    EXPECT_EQ(std::memcmp(jamofit::k8x4x4.index, k8x4x4.index, sizeof k8x4x4.index), 0);
    EXPECT_EQ(std::memcmp(_fontindex8x4x4, k8x4x4.index, sizeof k8x4x4.index), 0);
    EXPECT_EQ(std::memcmp(jamofit::k2x1x2.index, k2x1x2.index, sizeof k2x1x2.index), 0);
    EXPECT_EQ(std::memcmp(_fontindex2x1x2, k2x1x2.index, sizeof k2x1x2.index), 0);
    for (int g = 0; g < 3; g++) {
        EXPECT_EQ(jamofit::k8x4x4.sets[g], k8x4x4.sets[g]);
        EXPECT_EQ(jamofit::k2x1x2.sets[g], k2x1x2.sets[g]);
    }
    EXPECT_EQ(_han8gd1.body, _HAN8GD1_font);
    EXPECT_EQ(_han212gd1.body, _HAN212GD1_font);
}

TEST(JamoFonts, ExampleSyllablesMatchUnifont) {
    // 가 has no final: initial set 0, vowel set 0; 한 takes glyphs 113, 215 and 239.
    EXPECT_LE(syllableDistance(_HAN8GD1_font, k8x4x4, U'가'), 2);
    EXPECT_LE(syllableDistance(_HAN8GD1_font, k8x4x4, U'한'), 2);
    EXPECT_LE(syllableDistance(_HAN8GD1_font, k8x4x4, U'글'), 2);
    EXPECT_LE(syllableDistance(_HAN212GD1_font, k2x1x2, U'글'), 2);
}

struct Figures {
    int identical = 0, worst = 0;
    long pixels = 0;
};

Figures measureKs(const unsigned char *body, const Tables &t) {
    Figures f;
    for (int s : fontsrc::ksSyllables()) {
        int d = syllableDistance(body, t, char32_t(0xAC00 + s));
        f.identical += d == 0;
        f.pixels += d;
        f.worst = std::max(f.worst, d);
    }
    return f;
}

// The figures the generator reaches on the 2,350 syllables of KS X 1001, each counted alike;
// a change that makes the fonts reproduce Unifont less well fails here. (The fit favours the
// syllables written most, so the worst, a syllable hardly ever written, is worse than the
// bulk would suggest.)
TEST(JamoFonts, PlayerFontReachesItsFigures) {
    ASSERT_EQ(fontsrc::ksSyllables().size(), 2350u);
    Figures f = measureKs(_HAN8GD1_font, k8x4x4);
    EXPECT_GE(f.identical, 2048); // 87.1 %
    EXPECT_LE(f.pixels, 5565);    // 2.37 a syllable
    EXPECT_LE(f.worst, 58);
}

TEST(JamoFonts, ToolsFontReachesItsFigures) {
    Figures f = measureKs(_HAN212GD1_font, k2x1x2);
    EXPECT_GE(f.identical, 1356); // 57.7 %
    EXPECT_LE(f.pixels, 32256);   // 13.7 a syllable
    EXPECT_LE(f.worst, 95);
}

std::vector<long> writtenCounts() {
    std::vector<long> counts;
    std::string err;
    EXPECT_TRUE(fontsrc::loadSyllableCounts(QSK_SYLLABLE_COUNTS, counts, err)) << err;
    return counts;
}

// Over Korean text as it is written (the table of counts the fit weighs syllables by), the
// player's font draws most syllables exactly as Unifont does, and the commonest closely.
TEST(JamoFonts, PlayerFontDrawsWrittenTextAsUnifont) {
    std::vector<long> counts = writtenCounts();
    ASSERT_EQ(counts.size(), 11172u);
    std::vector<int> order;
    long total = 0, identical = 0;
    for (int s = 0; s < 11172; s++)
        if (counts[size_t(s)]) {
            order.push_back(s);
            total += counts[size_t(s)];
            if (!syllableDistance(_HAN8GD1_font, k8x4x4, char32_t(0xAC00 + s)))
                identical += counts[size_t(s)];
        }
    ASSERT_GT(order.size(), 1000u);
    EXPECT_GE(double(identical) / double(total), 0.967);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return counts[size_t(a)] > counts[size_t(b)]; });
    // Of the 200 written most, few are more than a few pixels off, and those mostly by a
    // stroke moved a pixel (a bar a row high), not by one missing or doubled.
    int farOff = 0;
    for (size_t i = 0; i < 200; i++) {
        char32_t cp = char32_t(0xAC00 + order[i]);
        Glyph drawn = composeSyllable(_HAN8GD1_font, k8x4x4, order[i]);
        int d = fontsrc::distance(drawn, unifontGlyph(cp));
        int moved = fontsrc::popcount(jamofit::moved(drawn, unifontGlyph(cp)));
        if (d <= 4) continue;
        farOff++;
        EXPECT_LE(d, 27) << "U+" << std::hex << unsigned(cp);
        EXPECT_GE(3 * moved, 2 * d) << "U+" << std::hex << unsigned(cp);
    }
    EXPECT_LE(farOff, 4);

    // Syllables among the 250 written most, by how far off each may be. Where the layout
    // cannot draw one exactly the bound is what it can do: ㅜ before ㄴ shares its glyph with
    // ㅜ before the other finals (문), ㄴ after ㅓ or ㅚ with ㄴ after ㅣ (전, 된).
    const struct {
        char32_t syllable;
        int most;
    } cases[] = {{U'이', 0}, {U'다', 0}, {U'한', 0},  {U'원', 0}, {U'중', 0},
                 {U'확', 0}, {U'됨', 0}, {U'권', 0},  {U'활', 0}, {U'환', 1},
                 {U'전', 1}, {U'된', 9}, {U'문', 27}, {U'준', 27}};
    for (auto c : cases)
        EXPECT_LE(syllableDistance(_HAN8GD1_font, k8x4x4, c.syllable), c.most)
            << "U+" << std::hex << unsigned(c.syllable);
}

// A glyph from rows of '.' and '#', the first row at the top.
Glyph picture(std::initializer_list<const char *> rows) {
    Glyph g{};
    int y = 0;
    for (const char *r : rows) {
        for (int x = 0; r[x]; x++)
            fontsrc::setPixel(g, x, y, r[x] == '#');
        y++;
    }
    return g;
}

TEST(JamoFonts, MovedPixelsAreThoseOfAStrokeShiftedAcrossItsLength) {
    Glyph bar = picture({"........", "########", "........", "........"});
    Glyph stem = picture({"...#....", "...#....", "...#....", "...#...."});
    const struct {
        const char *what;
        Glyph drawn, source;
        int moved;
    } cases[] = {
        {"a bar a row low", picture({"........", "........", "########", "........"}), bar, 16},
        {"a stem a column right", picture({"....#...", "....#...", "....#...", "....#..."}), stem,
         8},
        {"a bar doubled", picture({"........", "########", "########", "........"}), bar, 0},
        {"a bar missing", Glyph{}, bar, 0},
        {"a stem a row low: cut short above, run on below",
         picture({"........", "...#....", "...#....", "...#....", "...#...."}), stem, 0},
        {"a stem with a gap, a pixel added below it",
         picture({"...#....", "...#....", "...#....", "........", "...#...."}), stem, 0},
        {"as the source", bar, bar, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fontsrc::popcount(jamofit::moved(c.drawn, c.source)), c.moved) << c.what;
}

TEST(SyllableCounts, ReadsTheTableAndRefusesMalformedLines) {
    std::string path = testing::TempDir() + "counts.txt";
    auto load = [&](const std::string &text, std::vector<long> &counts, std::string &err) {
        std::ofstream(path) << text;
        return fontsrc::loadSyllableCounts(path, counts, err);
    };
    std::vector<long> counts;
    std::string err;
    ASSERT_TRUE(load("# comment\n가 12\n\n힣 0\r\n한 3\n", counts, err)) << err;
    EXPECT_EQ(counts.size(), 11172u);
    EXPECT_EQ(counts[0], 12);
    EXPECT_EQ(counts[size_t(U'한' - 0xAC00)], 3);
    EXPECT_EQ(counts[11171], 0);

    const struct {
        const char *text, *message;
    } cases[] = {
        {"가 1\nA 2\n", ":2: expected a syllable"},
        {"가1\n", ":1: expected a syllable"},
        {"ㄱ 1\n", ":1: expected a syllable"},
        {"가 \n", ":1: bad count"},
        {"가 -4\n", ":1: bad count"},
        {"가 4x\n", ":1: bad count"},
        {"가 99999999999999999999999\n", ":1: bad count"},
        {"가 1\n가 2\n", ":2: syllable counted twice"},
        {"\xEA\xB0 1\n", ":1: expected a syllable"},
    };
    for (auto c : cases) {
        EXPECT_FALSE(load(c.text, counts, err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    std::remove(path.c_str());
    EXPECT_FALSE(fontsrc::loadSyllableCounts(path, counts, err));
}

TEST(SyllableCounts, CountsTheSyllablesOfUtf8Text) {
    std::vector<long> counts;
    // ASCII, a compatibility jamo, a malformed byte and a cut sequence are passed over.
    fontsrc::countSyllables("가a가 ㄱ\xFF한\xED\x95", counts);
    ASSERT_EQ(counts.size(), 11172u);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[size_t(U'한' - 0xAC00)], 1);
    long all = 0;
    for (long c : counts)
        all += c;
    EXPECT_EQ(all, 3);
}

TEST(JamoFonts, UnifontFactorisesIntoJamoVariantsExactly) {
    std::vector<Glyph> src;
    std::string err;
    ASSERT_TRUE(fontsrc::unifontSyllables(unifont(), src, err)) << err;
    jamofit::Factorisation f = jamofit::factorise(src);
    EXPECT_EQ(f.residual, 0);
    EXPECT_EQ(f.variant.size(), 865u);
}

} // namespace
