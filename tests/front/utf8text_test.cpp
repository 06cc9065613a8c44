// The shown text as a reader is told it: Johab as drawn turned into UTF-8,
// and what is said of a page, a list and a selection.
#include <gtest/gtest.h>

#include "front/text/johab_char.h"
#include "front/text/johab_data.h"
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

// The web page converts through a table made from iconv at build time: every
// pair of bytes reads the same both ways, character or none.
TEST(JohabToUtf8, TheWebTableReadsEveryPairAsIconvDoes) {
    int characters = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            std::string by_iconv, by_table;
            const bool a = pc::front::johab_char_to_utf8(uint8_t(lead), uint8_t(trail), by_iconv);
            const bool b = pc::front::johab_table_to_utf8(uint8_t(lead), uint8_t(trail), by_table);
            ASSERT_EQ(a, b) << std::hex << lead << " " << trail;
            ASSERT_EQ(by_iconv, by_table) << std::hex << lead << " " << trail;
            characters += a;
        }
    EXPECT_GE(characters, 11172) << "every modern Hangul syllable at least";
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
