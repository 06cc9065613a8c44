// The list menu: its rectangle and colours, the keys, the screen put back on
// Enter and ESC, an empty list, and the memory failure.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "music/music.h"
#include "tests/screen/screen_fixture.h"

namespace {

// 14, 14 and 13 bytes.
const char *const kItems[3] = {"Continue story", "Save the story", "End the story"};

class MenuTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        background = pattern_planes(5);
        write_planes(background);
        _colormap[0] = 2;
        _colormap[7] = 9;
        _colormap[8] = 11;
        _colormap[15] = 14;
    }
    // The colours of item i's text on `p`, the menu's top-left at column x,
    // row y: the item starts at column x + 1 of row y + i + 1.
    std::set<int> item_colours(const Planes &p, int x, int y, int i, int len) const {
        std::set<int> c = colours_in(p, x * 8, (y + i) * 16, (x + len) * 8 - 1, (y + i) * 16 + 15);
        c.erase(_CW->backcolor);
        return c;
    }
    // The item shown bright, or -1 (and a failure) when not exactly one is.
    int bright_item(const Planes &p, const char *const *items, int n, int x, int y) const {
        int bright = -1;
        for (int i = 0; i < n; i++) {
            std::set<int> c = item_colours(p, x, y, i, (int)strlen(items[i]));
            if (c == std::set<int>{_colormap[15]}) {
                EXPECT_EQ(bright, -1) << "two bright items";
                bright = i;
            } else {
                EXPECT_EQ(c, std::set<int>{_colormap[8]}) << "item " << i;
            }
        }
        return bright;
    }
    Planes background;
};

TEST_F(MenuTest, RectangleItemsAndColours) {
    host.keys = {kEnter};
    EXPECT_EQ(ListMenu(10, 8, kItems, 3), 0);
    ASSERT_EQ(host.seen.size(), 1u);
    const Planes &shown = host.seen[0];

    // (72, 112)-(200, 192): its outermost ring is the face colour; nothing
    // outside it changes.
    EXPECT_EQ(colours_in(shown, 72, 112, 200, 112), std::set<int>{_colormap[7]});
    EXPECT_EQ(colours_in(shown, 72, 192, 200, 192), std::set<int>{_colormap[7]});
    EXPECT_EQ(colours_in(shown, 72, 112, 72, 192), std::set<int>{_colormap[7]});
    EXPECT_EQ(colours_in(shown, 200, 112, 200, 192), std::set<int>{_colormap[7]});
    Planes a = shown, b = background;
    for (int y = 112; y <= 192; y++)
        for (int x = 72; x <= 200; x++)
            set_pixel_of(a, x, y, 0), set_pixel_of(b, x, y, 0);
    EXPECT_TRUE(a == b) << "outside the menu: " << first_difference(a, b);

    // Items on rows 9 to 11 from column 11; item 0 bright.
    EXPECT_EQ(bright_item(shown, kItems, 3, 10, 8), 0);
    // Behind the 13-byte item, column 24 is the face.
    EXPECT_EQ(colours_in(shown, 184, 160, 191, 175), std::set<int>{_colormap[7]});
    // The band's notches 10 pixels from the corner (box3 with w 5).
    EXPECT_EQ(pixel_of(shown, 82, 113), _colormap[0]);
    EXPECT_EQ(pixel_of(shown, 83, 113), _colormap[15]);

    EXPECT_TRUE(screen_now() == background) << "restored";
    EXPECT_EQ(_CW->forecolor, _colormap[15]);
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(MenuTest, KeysMoveWithoutWrappingAndOthersDoNothing) {
    constexpr uint16_t kLeft = 0x4B00, kF1 = 0x3B00, kA = 0x1E61, kSpace = 0x3920;
    constexpr uint16_t kGrayUp = 0x48E0, kGrayDown = 0x50E0;
    struct Case {
        const char *what;
        int n; // items
        std::vector<uint16_t> keys;
        int result;
        std::vector<int> bright; // the bright item at each key
    } cases[] = {
        {"Enter", 3, {kEnter}, 0, {0}},
        {"ESC", 3, {kEsc}, -1, {0}},
        {"Down then Enter", 3, {kDown, kEnter}, 1, {0, 1}},
        {"no wrap at the bottom", 3, {kDown, kDown, kDown, kEnter}, 2, {0, 1, 2, 2}},
        {"no wrap at the top", 3, {kUp, kEnter}, 0, {0, 0}},
        {"down and back up", 3, {kDown, kDown, kUp, kEnter}, 1, {0, 1, 2, 1}},
        {"ESC after moving", 3, {kDown, kEsc}, -1, {0, 1}},
        {"other keys do nothing",
         3,
         {kLeft, kF1, kA, kSpace, kDown, kEnter},
         1,
         {0, 0, 0, 0, 0, 1}},
        {"the gray arrows", 3, {kGrayDown, kGrayDown, kGrayUp, kEnter}, 1, {0, 1, 2, 1}},
        {"one item: Up and Down do nothing", 1, {kUp, kDown, kEnter}, 0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_planes(background);
        host = ScriptHost{};
        host.keys = c.keys;

        EXPECT_EQ(ListMenu(10, 8, kItems, (int16_t)c.n), c.result);

        ASSERT_EQ(host.seen.size(), c.keys.size()) << "one prompt a key";
        for (size_t k = 0; k < c.keys.size(); k++) {
            EXPECT_EQ(bright_item(host.seen[k], kItems, c.n, 10, 8), c.bright[k]) << "key " << k;
            // A key that moves nothing leaves the menu as it was.
            if (k > 0 && c.bright[k] == c.bright[k - 1]) {
                EXPECT_TRUE(host.seen[k] == host.seen[k - 1]) << "key " << k;
            }
        }
        EXPECT_TRUE(screen_now() == background) << "restored";
        EXPECT_EQ(pc::keys_waiting(), 0);
        EXPECT_EQ(pc::heap_in_use(), 0);
    }
}

// Counts and lengths past the screen: the box is cut to the screen, the
// entries that fit in it are shown and chosen among, and everything is put
// back. 27 entries fit below row 1 of the 480-row screen.
TEST_F(MenuTest, AMenuLargerThanTheScreenIsCutToIt) {
    const std::string wide(80, 'w');
    struct Case {
        const char *what;
        int n;
        const char *entry;
        int chosen; // after 40 Downs and Enter
    } cases[] = {
        {"28 entries", 28, "entry", 26},
        {"2046 entries", 2046, "entry", 26},
        {"32767 entries", 32767, "entry", 26},
        {"80 bytes wide", 3, wide.c_str(), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_planes(background);
        host = ScriptHost{};
        host.keys.assign(40, kDown);
        host.keys.push_back(kEnter);
        std::vector<const char *> items(c.n, c.entry);
        EXPECT_EQ(ListMenu(1, 1, items.data(), (int16_t)c.n), c.chosen);
        ASSERT_FALSE(host.seen.empty());
        const Planes &shown = host.seen[0];
        int right = std::min(639, 8 * (int)strlen(c.entry) + 16);
        int bottom = std::min(479, 16 * c.n + 32);
        EXPECT_EQ(colours_in(shown, 0, bottom, right, bottom), std::set<int>{_colormap[7]});
        EXPECT_EQ(colours_in(shown, right, 0, right, bottom), std::set<int>{_colormap[7]});
        // An entry is shown as far as the box goes: 78 columns from column 2.
        const std::string visible = std::string(c.entry).substr(0, 78);
        std::vector<const char *> seen(std::min(c.n, 27), visible.c_str());
        EXPECT_EQ(bright_item(host.seen.back(), seen.data(), (int)seen.size(), 1, 1), c.chosen);
        EXPECT_TRUE(screen_now() == background) << "restored";
        EXPECT_EQ(pc::heap_in_use(), 0);
    }
}

TEST_F(MenuTest, NoItemsReturnsAtOnceAndDrawsNothing) {
    for (int16_t max : {(int16_t)0, (int16_t)-1, (int16_t)-32768}) {
        SCOPED_TRACE(max);
        const long allocations = pc::heap_allocations();
        EXPECT_EQ(ListMenu(10, 8, kItems, max), -1);
        EXPECT_TRUE(host.seen.empty()) << "no wait for a key";
        EXPECT_EQ(pc::heap_allocations(), allocations);
        EXPECT_TRUE(screen_now() == background);
    }
}

TEST_F(MenuTest, NoMemoryForTheBackgroundEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this] {
        start({.heap_limit = 4000}); // the song fits, the menu's 5,516 bytes do not
        play_song();
        if (!flagMidiPlay) fprintf(stderr, "[the song did not start]");
        _hookclosehan = [](int16_t phase) {
            if (phase == 0) fprintf(stderr, "[music %s]", flagMidiPlay ? "playing" : "stopped");
        };
        ListMenu(10, 8, kItems, 3);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1),
                "^\\[music stopped\\]Memory Error\\.\\.Menu\\.\\.\n$");
}

} // namespace
