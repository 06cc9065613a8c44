// The reader's menu: its four entries in Johab, what each choice does, and
// the menu of the reader's settings behind the fourth.
#include "tests/player/player_fixture.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "screen/screen.h"

namespace {

constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00;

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
    EXPECT_EQ(johab_to_utf8(LISTMENU[3]), "읽기   설  정");
    for (const char *e : LISTMENU)
        EXPECT_EQ(strlen(e), 13u);
}

using UserMenuTest = PlayerTest;

// The first two entries open the slot menu; ESC there goes back to the story.
TEST_F(UserMenuTest, OnlyTheThirdEntryEndsTheStoryAndClosesItsFile) {
    struct Case {
        std::vector<uint16_t> keys;
        int16_t result;
    } cases[] = {{{kEnter, kEsc}, 0},
                 {{kDown, kEnter, kEsc}, 0},
                 {{kEsc}, 0},
                 {{kDown, kDown, kEnter}, -1},
                 {{kDown, kDown, kDown, kDown, kUp, kEnter}, -1}};
    for (const Case &c : cases) {
        open_story({"a record"});
        host = ScriptHost{};
        host.keys = c.keys;
        Planes before = screen_now();
        EXPECT_EQ(UserMenu(), c.result);
        EXPECT_EQ(stream == nullptr, c.result < 0);
        EXPECT_EQ(screen_now(), before);
        ASSERT_FALSE(host.seen.empty());
        // The box from (0, 0) to (13 * 8 + 16, 4 * 16 + 32), its face grey.
        EXPECT_EQ(pixel_of(host.seen[0], 100, 86), 7);
        EXPECT_EQ(pixel_of(host.seen[0], 121, 86), 0);
        EXPECT_EQ(pixel_of(host.seen[0], 100, 97), 0);
        StoryFileClose();
    }
}

// Three settings of three values each (0-2), kept here as a front keeps
// its own: each step is noted, a wrapping one goes round, another stops at
// the ends.
struct FakeSettings {
    int value[3] = {0, 0, 0};
    std::vector<std::tuple<int, int, bool>> steps;
    void install() {
        pc::set_settings_handler({[] { return 3; },
                                  [this](int i) {
                                      return std::string(1, static_cast<char>('A' + i)) + " " +
                                             std::to_string(value[i]);
                                  },
                                  [this](int i, int step, bool wrap) {
                                      steps.emplace_back(i, step, wrap);
                                      const int v = value[i] + step;
                                      value[i] = wrap ? (v + 3) % 3 : std::clamp(v, 0, 2);
                                  }});
    }
    ~FakeSettings() { pc::set_settings_handler({}); }
};

// The lines of each list the menu shows, as it tells them.
std::vector<std::vector<std::string>> ListsShown(std::vector<pc::ShownText> &shown) {
    std::vector<std::vector<std::string>> lists;
    for (const pc::ShownText &t : shown)
        if (t.kind == SHOWN_LIST) lists.push_back(t.lines);
    return lists;
}

using SettingsMenuTest = PlayerTest;

// Enter steps the selected setting on, round past the last value; Right and
// Left step it on and back and stop at the ends; the menu comes back with
// the new value and the same entry selected, until ESC.
TEST_F(SettingsMenuTest, EnterWrapsLeftAndRightStopAndTheSelectionStays) {
    using Step = std::tuple<int, int, bool>;
    struct Case {
        std::vector<uint16_t> keys;
        int value[3];
        std::vector<Step> steps;
    } cases[] = {
        {{kEnter, kEnter, kEnter, kEsc}, {0, 0, 0}, {{0, 1, true}, {0, 1, true}, {0, 1, true}}},
        {{kDown, kRight, kRight, kRight, kEsc},
         {0, 2, 0},
         {{1, 1, false}, {1, 1, false}, {1, 1, false}}},
        {{kDown, kDown, kLeft, kEsc}, {0, 0, 0}, {{2, -1, false}}},
        {{kDown, kEnter, kDown, kEnter, kEsc}, {0, 1, 1}, {{1, 1, true}, {2, 1, true}}},
        {{kEsc}, {0, 0, 0}, {}},
    };
    for (const Case &c : cases) {
        start();
        FakeSettings fake;
        fake.install();
        std::vector<pc::ShownText> shown;
        pc::add_text_sink([&shown](uint64_t, const pc::ShownText &t) { shown.push_back(t); });
        host.keys = c.keys;
        Planes before = screen_now();
        SettingsMenu();
        EXPECT_EQ(screen_now(), before);
        EXPECT_EQ(fake.steps, c.steps);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(fake.value[i], c.value[i]) << "setting " << i;
        // Opened once, then again after each step, showing the values then.
        auto lists = ListsShown(shown);
        ASSERT_EQ(lists.size(), c.steps.size() + 1);
        EXPECT_EQ(lists.back(), (std::vector<std::string>{"A " + std::to_string(c.value[0]),
                                                          "B " + std::to_string(c.value[1]),
                                                          "C " + std::to_string(c.value[2])}));
        EXPECT_EQ(ListMenuKeyHook, nullptr);
        EXPECT_EQ(ListMenuSelectHook, nullptr);
    }
}

// The keys of the program around the menu still reach it: one that closes
// the menu (a quick load) closes the settings too, without a step.
TEST_F(SettingsMenuTest, AKeyHookThatClosesTheMenuEndsIt) {
    FakeSettings fake;
    fake.install();
    static int offered = 0;
    offered = 0;
    ListMenuKeyHook = [](int16_t key) -> int16_t {
        offered++;
        return key == 0x4300 ? -1 : 0;
    };
    host.keys = {kDown, 0x3F00, 0x4300};
    SettingsMenu();
    EXPECT_EQ(offered, 2);
    EXPECT_TRUE(fake.steps.empty());
    EXPECT_EQ(host.given, 3u);
    ListMenuKeyHook = nullptr;
}

// Where nothing keeps settings, the entry tells so in a notice and the
// screen comes back.
TEST_F(SettingsMenuTest, WithoutSettingsANoticeSaysSo) {
    pc::set_settings_handler({});
    host.keys = {kEnter};
    Planes before = screen_now();
    SettingsMenu();
    EXPECT_EQ(host.given, 1u);
    EXPECT_EQ(screen_now(), before);
}

} // namespace
