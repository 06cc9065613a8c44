// Bevelled boxes and the notice box: the pixels each draws, the notice's
// place, text, wait and restored screen, and its memory failure.
#include <cstdio>

#include "music/music.h"
#include "tests/screen/screen_fixture.h"

namespace {

class BoxTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        background = pattern_planes(3);
        write_planes(background);
        // Boxes draw with the colour map, not with fixed colours.
        _colormap[0] = 2;
        _colormap[15] = 14;
        _colormap[7] = 9;
        _colormap[4] = 12;
    }
    Planes background;
};

// A run of pixels of one colour: `len` to the right (row) or down (column).
struct PixelRun {
    int x, y;
    bool row;
    int len;
    int colour; // -1 fill, -2 dark (entry 0), -3 light (entry 15)
};

void expect_runs(const Planes &p, const std::vector<PixelRun> &runs, int fill) {
    for (const PixelRun &r : runs) {
        int want = r.colour == -1 ? fill : r.colour == -2 ? _colormap[0] : _colormap[15];
        for (int i = 0; i < r.len; i++) {
            int x = r.row ? r.x + i : r.x, y = r.row ? r.y : r.y + i;
            EXPECT_EQ(pixel_of(p, x, y), want)
                << "pixel (" << x << ", " << y << ") of the run from (" << r.x << ", " << r.y
                << ")";
        }
    }
}

// Everything outside x0..x1, y0..y1 is as it was.
void expect_outside_untouched(const Planes &now, const Planes &before, int x0, int y0, int x1,
                              int y1) {
    Planes a = now, b = before;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            set_pixel_of(a, x, y, 0);
            set_pixel_of(b, x, y, 0);
        }
    EXPECT_TRUE(a == b) << "outside the box: first difference at " << first_difference(a, b);
}

constexpr int F = -1, D = -2, L = -3;

TEST_F(BoxTest, Box2IsARaisedBoxInsideAnUndrawnRing) {
    box2(10, 10, 20, 15, 6);
    Planes p = screen_now();
    expect_runs(p,
                {
                    // The outermost ring keeps the fill.
                    {10, 10, true, 11, F},
                    {10, 15, true, 11, F},
                    {10, 10, false, 6, F},
                    {20, 10, false, 6, F},
                    // Light row and column from (11, 11); the dark ones, drawn
                    // later, win where they cross them.
                    {11, 11, true, 8, L},
                    {11, 12, false, 2, L},
                    {11, 14, true, 9, D},
                    {19, 11, false, 4, D},
                    // The face.
                    {12, 12, true, 7, F},
                    {12, 13, true, 7, F},
                },
                6);
    expect_outside_untouched(p, background, 10, 10, 20, 15);
}

TEST_F(BoxTest, Box3HasABandAndSixteenNotches) {
    // w 5 on (0, 0)-(99, 49).
    box3(0, 0, 99, 49, 6, 5);
    Planes p = screen_now();
    expect_runs(p,
                {
                    {0, 0, true, 100, F},
                    {0, 49, true, 100, F},
                    {0, 0, false, 50, F},
                    {99, 0, false, 50, F},
                    // Dark inner top row from (5, 5), 90 pixels long; its last
                    // pixel is the start of the light inner column at x 94. The
                    // notches, drawn last, cut the light lines at 10, 39 and 44.
                    {5, 5, true, 89, D},
                    {5, 6, false, 38, D},
                    {94, 5, false, 5, L},
                    {94, 12, false, 27, L},
                    {94, 41, false, 4, L},
                    {5, 44, true, 5, L},
                    {12, 44, true, 77, L},
                    {91, 44, true, 4, L},
                    // The face inside the band.
                    {6, 6, true, 88, F},
                    {6, 43, true, 88, F},
                    {50, 6, false, 38, F},
                    // Notch columns across the top and the bottom of the band:
                    // x 10, 11, 89 and 90, four pixels each.
                    {10, 1, false, 4, D},
                    {11, 1, false, 4, L},
                    {89, 1, false, 4, D},
                    {90, 1, false, 4, L},
                    {10, 44, false, 4, D},
                    {11, 44, false, 4, L},
                    {89, 44, false, 4, D},
                    {90, 44, false, 4, L},
                    // Notch rows across the left and right sides: y 10, 11, 39, 40.
                    {1, 10, true, 4, D},
                    {1, 11, true, 4, L},
                    {94, 10, true, 4, D},
                    {94, 11, true, 4, L},
                    {1, 39, true, 4, D},
                    {1, 40, true, 4, L},
                    {94, 39, true, 4, D},
                    {94, 40, true, 4, L},
                    // Between the notches the band is the outer bevel and the fill.
                    {12, 1, true, 77, L},
                    {12, 2, true, 77, F},
                    {12, 48, true, 77, D},
                },
                6);
    expect_outside_untouched(p, background, 0, 0, 99, 49);
}

TEST_F(BoxTest, TheOtherBoxes) {
    struct Case {
        const char *what;
        std::function<void()> draw;
        int x0, y0, x1, y1, fill;
        std::vector<PixelRun> runs;
    } cases[] = {
        {"drawbox: an outline only",
         [] { drawbox(5, 6, 9, 9, 11); },
         5,
         6,
         9,
         9,
         11,
         {{5, 6, true, 5, F}, {5, 9, true, 5, F}, {5, 6, false, 4, F}, {9, 6, false, 4, F}}},
        {"shadow_box: the rectangle moved by sd",
         [] { shadow_box(10, 10, 20, 14, 3, 4); },
         14,
         14,
         24,
         18,
         3,
         {{14, 14, true, 11, F}, {14, 18, true, 11, F}, {24, 14, false, 5, F}}},
        {"box1: the bevels of box3 in the other colours, no notches",
         [] { box1(0, 0, 99, 49, 6, 5); },
         0,
         0,
         99,
         49,
         6,
         {{0, 0, true, 100, F},
          {1, 1, true, 97, D},
          {1, 2, false, 46, D},
          {2, 48, true, 97, L},
          {98, 1, false, 47, L},
          {5, 5, true, 89, L},
          {5, 6, false, 38, L},
          {5, 44, true, 90, D},
          {94, 5, false, 39, D},
          {6, 6, true, 88, F}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_planes(background);
        c.draw();
        Planes p = screen_now();
        expect_runs(p, c.runs, c.fill);
        expect_outside_untouched(p, background, c.x0, c.y0, c.x1, c.y1);
    }
    // The outline leaves its inside alone.
    write_planes(background);
    drawbox(5, 6, 9, 9, 11);
    Planes p = screen_now();
    for (int y = 7; y <= 8; y++)
        for (int x = 6; x <= 8; x++)
            EXPECT_EQ(pixel_of(p, x, y), pixel_of(background, x, y));
}

// ------------------------------------------------------------- notice box

// The box on the 80-column screen: 144 to 496 by 160 to 208.
constexpr int kLeft = 144, kTop = 160, kRight = 496, kBottom = 208;

TEST_F(BoxTest, NoticeIsCentredByItsByteCountAndTheScreenComesBack) {
    struct Case {
        const char *text;
        int first, last; // text columns it occupies
    } cases[] = {{"ABCDEFGH", 37, 44}, {"ABCDEFG", 38, 44}, {"A", 41, 41}, {"AB", 40, 41}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        write_planes(background);
        host = ScriptHost{};
        host.keys = {'x'};
        NoticeBox(c.text);

        ASSERT_EQ(host.seen.size(), 1u) << "one wait for a key";
        const Planes &shown = host.seen[0];
        // Text row 12: pixel rows 176 to 191.
        for (int col = c.first; col <= c.last; col++) {
            std::set<int> in = colours_in(shown, (col - 1) * 8, 176, col * 8 - 1, 191);
            EXPECT_TRUE(in.count(_colormap[4])) << "text in column " << col;
            in.erase(_colormap[4]);
            in.erase(_CW->backcolor);
            EXPECT_TRUE(in.empty()) << "only text and its background in column " << col;
        }
        for (int col : {c.first - 1, c.last + 1})
            EXPECT_EQ(colours_in(shown, (col - 1) * 8, 176, col * 8 - 1, 191),
                      std::set<int>{_colormap[7]})
                << "the face beside the text, column " << col;
        // The raised box around it.
        expect_runs(shown,
                    {{kLeft, kTop, true, kRight - kLeft + 1, F},
                     {kLeft + 1, kTop + 1, true, kRight - kLeft - 2, L},
                     {kLeft + 1, kTop + 2, false, kBottom - kTop - 3, L},
                     {kLeft + 1, kBottom - 1, true, kRight - kLeft - 1, D},
                     {kRight - 1, kTop + 1, false, kBottom - kTop - 1, D},
                     {kLeft + 2, kTop + 2, true, 100, F}},
                    _colormap[7]);
        expect_outside_untouched(shown, background, kLeft, kTop, kRight, kBottom);

        Planes after = screen_now();
        EXPECT_TRUE(after == background) << "restored: " << first_difference(after, background);
        EXPECT_EQ(pc::keys_waiting(), 0) << "the key is taken";
        EXPECT_EQ(_CW->forecolor, _colormap[4]);
        EXPECT_EQ(pc::heap_in_use(), 0);
    }
}

// No memory for the background: the music is stopped, then the program ends
// with the message once the text mode is back.
TEST_F(BoxTest, NoMemoryForTheBackgroundEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this] {
        start({.heap_limit = 4000}); // the song fits, the box's 8,828 bytes do not
        play_song();
        if (!flagMidiPlay) fprintf(stderr, "[the song did not start]");
        _hookclosehan = [](int16_t phase) {
            if (phase == 0) fprintf(stderr, "[music %s]", flagMidiPlay ? "playing" : "stopped");
        };
        NoticeBox("never shown");
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1),
                "^\\[music stopped\\]Memory Error\\.\\.Menu\\.\\.\n$");
}

} // namespace
