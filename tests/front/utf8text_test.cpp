// The shown text as a reader is told it: Johab as drawn turned into UTF-8,
// and what is said of a page, a list and a selection.
#include <gtest/gtest.h>

#include "front/text/utf8text.h"
#include "pc/dos.h"

namespace {

using pc::front::johab_to_utf8;

TEST(JohabToUtf8, ConvertsEachCharacterAndReplacesWhatIsNone) {
    const struct {
        const char *johab;
        const char *utf8;
    } cases[] = {
        {"Hello, 1!", "Hello, 1!"},
        {"\x88\x61", "가"},
        {"\xD0\x65\x8B\x69 ok", "한글 ok"},
        {"\xDC\xE7", "①"},  // a symbol of the two-byte range
        {"\xF7\xD3", "漢"}, // a hanja
        {"a\x01\x7F"
         "b",
         "a\x7F"
         "b"},                                  // control bytes below blank dropped
        {"\x88\x01\x88\x61", "\xEF\xBF\xBD가"}, // a pair that is no character
        {"\x88", "\xEF\xBF\xBD"},               // half a character at the end
    };
    for (const auto &c : cases)
        EXPECT_EQ(johab_to_utf8(c.johab), c.utf8) << c.utf8;
}

TEST(SpokenText, APageIsItsLinesAListItsSelectionFirst) {
    pc::front::Utf8Text page{SHOWN_PAGE, 0, {"one", "", "two"}};
    EXPECT_EQ(pc::front::spoken_text(page), "one\ntwo");
    pc::front::Utf8Text list{SHOWN_LIST, 1, {"yes", "no", "later"}};
    EXPECT_EQ(pc::front::spoken_text(list), "no\nyes\nlater");
    pc::front::Utf8Text moved{SHOWN_SELECTION, 2, {"yes", "no", "later"}};
    EXPECT_EQ(pc::front::spoken_text(moved), "later");
    pc::front::Utf8Text outside{SHOWN_SELECTION, 5, {"yes"}};
    EXPECT_EQ(pc::front::spoken_text(outside), "");
}

} // namespace
