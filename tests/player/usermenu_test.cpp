// The reader's menu: its three entries in Johab, and what each choice does.
#include "tests/player/player_fixture.h"

#include <iconv.h>

#include <cstring>

namespace {

std::string johab_to_utf8(const char *s) {
    iconv_t cd = iconv_open("UTF-8", "JOHAB");
    if (cd == (iconv_t)-1) {
        ADD_FAILURE() << "no JOHAB in iconv";
        return "";
    }
    // Four output bytes for each input byte are ample, as a two-byte Johab syllable takes three in
    // UTF-8.
    std::string in = s, out(4 * in.size() + 4, '\0');
    char *ip = in.data(), *op = out.data();
    size_t il = in.size(), ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    EXPECT_NE(r, (size_t)-1) << "not Johab";
    // iconv counts ol down to the room left over. A 13-byte entry with five syllables and three
    // blanks gets 56 bytes, leaves 38, and is cut to 18.
    out.resize(out.size() - ol);
    return out;
}

TEST(ListMenuEntries, AreStoredInJohabWithTheirBlanks) {
    EXPECT_EQ(johab_to_utf8(LISTMENU[0]), "이야기 저  장");
    EXPECT_EQ(johab_to_utf8(LISTMENU[1]), "이야기 읽  기");
    EXPECT_EQ(johab_to_utf8(LISTMENU[2]), "이야기 마치기");
    for (const char *e : LISTMENU)
        EXPECT_EQ(strlen(e), 13u);
}

using UserMenuTest = PlayerTest;

// The first two entries open the slot menu; ESC there goes back to the story.
TEST_F(UserMenuTest, OnlyTheThirdEntryEndsTheStoryAndClosesItsFile) {
    // Three times DOWN still ends the story, so the bar stops at the last entry and does not wrap
    // round to the first.
    struct Case {
        std::vector<uint16_t> keys;
        int16_t result;
    } cases[] = {{{kEnter, kEsc}, 0},
                 {{kDown, kEnter, kEsc}, 0},
                 {{kEsc}, 0},
                 {{kDown, kDown, kEnter}, -1},
                 {{kDown, kDown, kDown, kEnter}, -1}};
    for (const Case &c : cases) {
        // The story is opened anew for each case, because the third entry closes it.
        open_story({"a record"});
        // A fresh host drops the screens seen in the case before, so seen[0] is this menu's first
        // prompt.
        host = ScriptHost{};
        host.keys = c.keys;
        Planes before = screen_now();
        EXPECT_EQ(UserMenu(), c.result);
        EXPECT_EQ(stream == nullptr, c.result < 0);
        EXPECT_EQ(screen_now(), before);
        ASSERT_FALSE(host.seen.empty());
        // The box from (0, 0) to (13 * 8 + 16, 3 * 16 + 32), its face grey.
        EXPECT_EQ(pixel_of(host.seen[0], 100, 70), 7);
        // The box is 120 wide and 80 high, so x = 121 and y = 81 lie just outside it and must
        // still be black.
        EXPECT_EQ(pixel_of(host.seen[0], 121, 70), 0);
        EXPECT_EQ(pixel_of(host.seen[0], 100, 81), 0);
        StoryFileClose();
    }
}

} // namespace
