// Text output: where strings and cursor output put their characters, what
// the drawers hand to the blitters, and the pixels of a few real strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/hanlib/hanlib_fixture.h"

namespace {

// One character handed to a window's drawer.
struct Drawn {
    unsigned char c1, c2; // c2 = 0 for a single-byte character
    int x, y;
    // EXPECT_EQ compares whole vectors of these, so order, bytes and position must all agree.
    bool operator==(const Drawn &o) const {
        return c1 == o.c1 && c2 == o.c2 && x == o.x && y == o.y;
    }
};
// GoogleTest prints mismatched records through this. The bytes come out in hex, and the stream
// goes back to decimal before the coordinates so they stay readable.
std::ostream &operator<<(std::ostream &os, const Drawn &d) {
    return os << "{" << std::hex << int(d.c1) << " " << int(d.c2) << std::dec << " @" << d.x << ","
              << d.y << "}";
}

// Log shared by both recording drawers, in call order. It is a global because the drawers are
// plain functions. SetUp empties it, and a test that checks several outputs has to clear it
// between them.
std::vector<Drawn> drawn;
// What the double-byte drawer reports back. Anything but 0 plays a drawer that refuses the
// character; the attempt is logged all the same.
int16_t hdrawresult = 0;

// Takes the place of a window's double-byte drawer: it logs the code and position and touches no
// video memory, so layout can be checked without any glyphs.
int16_t rechputch(hancode_t *code, int16_t x, int16_t y) {
    drawn.push_back({code->c1, code->c2, x, y});
    return hdrawresult;
}

int16_t receputch(unsigned char c, int16_t x, int16_t y) {
    drawn.push_back({c, 0, x, y});
    return 0;
}

// Starts each test from a freshly reset machine and library in mode 3. The pixel numbers in the
// tests rest on that screen: 640 by 480, which is 80 by 30 cells of 8 by 16 pixels.
class LibraryTest : public testing::Test {
  protected:
    void SetUp() override {
        // The machine and the library's globals are reset before anything is linked or selected,
        // so no test sees the window, hooks or fonts of the one before.
        pc::reset();
        reset_hanlib();
        linkhan(_stdhan_EGA_all_link);
        inithan(initstdhan, 3, &_han8gd1, _ENGGD5_font);
        selecthan(_all_select, _autoselect(_hanmode));
        // If another mode were selected, every expected coordinate below would be off, so the
        // set-up stops here instead of producing a row of misleading mismatches.
        ASSERT_EQ(_hanmode, 3);
        drawn.clear();
        hdrawresult = 0;
    }
    void TearDown() override {
        // The tests assign these switches directly, so they are put back here, where it happens
        // even when a test leaves early through a failed ASSERT.
        _noctrlcode = 0;
        _clearblank = 1;
        _islinefeednewline = 1;
        _allowhan1stcursormove = 0;
        reset_hanlib();
    }
};

// Layout tests watch the window's character drawers.
class TextTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Has to follow the base set-up, which resets the library and selects the mode; the
        // recorders go into whichever window is current after that.
        record(_CW);
    }
    // Swaps only the two character drawers. Cell arithmetic, wrapping, control codes and cursor
    // movement still run in the library, and that is what the layout tests measure.
    static void record(window_t *w) {
        w->hputchapxy = rechputch;
        w->eputchapxy = receputch;
    }
    // A window of the given corners, made current and recorded.
    void window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_EQ(hsetwindowpxy(&win_, left, top, right, bottom, 15, 0, nullptr), 0);
        _CW = &win_;
        record(_CW);
    }
    // A member and not a local of the helper, because _CW keeps its address for the rest of the
    // test.
    window_t win_;
};

using D = std::vector<Drawn>;

// Cells count from 1 and become pixels as (x - 1) * 8 and (y - 1) * 16, so cell 27,24 is 26 * 8 =
// 208 and 23 * 16 = 368. A cell number of 0 draws nothing. A tab goes to a multiple of 64: from x
// 8 it reaches 64, not 72.
TEST_F(TextTest, StringsAtCells) {
    struct Case {
        int16_t x, y;
        const char *s;
        D want;
    } cases[] = {
        {1, 1, "AB", {{'A', 0, 0, 0}, {'B', 0, 8, 0}}},
        {27, 24, "A", {{'A', 0, 208, 368}}},
        {79, 1, "\x88\x61", {{0x88, 0x61, 624, 0}}},
        {80, 1, "\x88\x61", {{0x88, 0x61, 0, 16}}}, // 632 + 8 > 639
        {79, 1, "ABC", {{'A', 0, 624, 0}, {'B', 0, 632, 0}, {'C', 0, 0, 16}}},
        {0, 5, "A", {}},
        {5, 0, "A", {}},
        {1, 1, "A\tB", {{'A', 0, 0, 0}, {'B', 0, 64, 0}}},
        {1, 1, "AB\rC", {{'A', 0, 0, 0}, {'B', 0, 8, 0}, {'C', 0, 0, 0}}},
        {3, 1, "A\nB", {{'A', 0, 16, 0}, {'B', 0, 0, 16}}},
        {1,
         1,
         "A\x01\x1b\x7f"
         "B",
         {{'A', 0, 0, 0}, {'B', 0, 8, 0}}},
        {1, 30, "A\nB", {{'A', 0, 0, 464}, {'B', 0, 0, 464}}}, // the last line is overwritten
        {76, 1, "\tA", {{'A', 0, 0, 16}}},                     // 600 + 64 > 639
        {1, 1, "\x88", {}},                                    // no second byte
        {1, 1, "A\x88", {{'A', 0, 0, 0}}},
        {1, 1, "\xd0\x65\x88\x61", {{0xD0, 0x65, 0, 0}, {0x88, 0x61, 16, 0}}},
    };
    for (const Case &t : cases) {
        // PrintToString escapes the control and high bytes, which keeps the failure message
        // legible.
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y << " " << testing::PrintToString(t.s));
        drawn.clear();
        hputsnxy(t.x, t.y, -1, t.s);
        EXPECT_EQ(drawn, t.want);
    }
    EXPECT_EQ(_CW->apx, 0); // string output leaves the cursor alone
    EXPECT_EQ(_CW->apy, 0);
}

// A positive cell is measured from the window's corner, a negative one from the screen's with -1
// as the first cell: -3 gives 2 * 8 = 16. Each axis decides for itself, so -1,1 lands at screen
// column 0 but on the window's top line, 50.
TEST_F(TextTest, NegativeCellsCountFromTheScreen) {
    window(100, 50, 399, 249);
    struct Case {
        int16_t x, y;
        D want;
    } cases[] = {
        {2, 2, {{'A', 0, 108, 66}}},
        {-1, 1, {{'A', 0, 0, 50}}},
        {-3, -2, {{'A', 0, 16, 16}}},
        {1, -1, {{'A', 0, 100, 0}}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
        drawn.clear();
        hputsnxy(t.x, t.y, -1, "A");
        EXPECT_EQ(drawn, t.want);
    }
    // A negative x takes the screen's width for wrapping as well.
    drawn.clear();
    // Cell -80 is 79 * 8 = 632. The next character would start at 640, past the screen's 639, and
    // goes to x 0 one line down, at 50 + 16 = 66.
    hputsnxy(-80, 1, -1, "AB");
    EXPECT_EQ(drawn, (D{{'A', 0, 632, 50}, {'B', 0, 0, 66}}));
    // A positive one wraps at the window's right edge.
    drawn.clear();
    // Cell 38 starts at 100 + 37 * 8 = 396. A single-byte character is wrapped by where it starts,
    // so A stays although its 8 pixels run past 399; B would start at 404 and moves to the
    // window's left edge.
    hputsnxy(38, 1, -1, "AB");
    EXPECT_EQ(drawn, (D{{'A', 0, 396, 50}, {'B', 0, 100, 66}}));
}

#ifndef HANLIB_BGI
// With virtual coordinates every position is taken as given: no refused
// cells, no clamping and no wrapping.
TEST_F(TextTest, VirtualCoordinatesTakePositionsAsGiven) {
    // The first case shows the cell formula at work without the refusal: cell 0 becomes (0 - 1) *
    // 8 = -8. The second runs on to x 640 where it would otherwise wrap.
    _CW->vcoord = 1;
    struct Case {
        bool pixels;
        int16_t x, y;
        const char *s;
        D want;
    } cases[] = {
        {false, 0, 1, "A", {{'A', 0, -8, 0}}},
        {false, 80, 1, "AB", {{'A', 0, 632, 0}, {'B', 0, 640, 0}}},
        {false, 80, 1, "\x88\x61", {{0x88, 0x61, 632, 0}}},
        {true, 700, 500, "A", {{'A', 0, 700, 500}}},
        {true, -8, 0, "A", {{'A', 0, -8, 0}}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y << " pixels " << t.pixels);
        drawn.clear();
        if (t.pixels)
            hputsnpxy(t.x, t.y, -1, t.s);
        else
            hputsnxy(t.x, t.y, -1, t.s);
        EXPECT_EQ(drawn, t.want);
    }
}
#endif

// The limit is in bytes, not characters. With a limit of 1 the lead byte has no partner left and
// nothing is drawn, just as for a string that ends after a lead byte.
TEST_F(TextTest, ByteLimitCountsBothBytesOfACharacter) {
    // The C is written as \x43 because a hex escape takes in every hex digit that follows; \x61C
    // would be read as one escape.
    const char *s = "\x88\x61\x43";
    struct Case {
        int16_t n;
        D want;
    } cases[] = {
        {0, {}},
        {1, {}},
        {2, {{0x88, 0x61, 0, 0}}},
        {3, {{0x88, 0x61, 0, 0}, {'C', 0, 16, 0}}},
        {-1, {{0x88, 0x61, 0, 0}, {'C', 0, 16, 0}}}, // unsigned: the whole string
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.n);
        drawn.clear();
        hputsnxy(1, 1, t.n, s);
        EXPECT_EQ(drawn, t.want);
    }
}

// ABCD is 32 pixels wide. Justify 0 starts the text at the position, 1 centres it and 2 ends it
// there. By cells, centring works out as 72 + 4 - 16 = 60 inside the window; by pixels there is no
// cell to centre on, so it is 100 - 16 = 84.
TEST_F(TextTest, Justification) {
    window(40, 0, 639, 479);
    struct Case {
        int16_t justify;
        bool pixels;
        int16_t pos;
        int firstx;
    } cases[] = {
        {0, false, 10, 40 + 72}, {1, false, 10, 40 + 60}, // centred on cell 10: 72 + 4 - 16
        {2, false, 10, 40 + 48}, // ends at the right edge of cell 10: 72 + 8 - 32
        {0, true, 100, 140},     {1, true, 100, 40 + 100 - 16}, {2, true, 100, 40 + 100 - 33},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "justify " << t.justify << " pixels " << t.pixels);
        _CW->textjustify = t.justify;
        drawn.clear();
        if (t.pixels)
            hputsnpxy(t.pos, 0, -1, "ABCD");
        else
            hputsnxy(t.pos, 1, -1, "ABCD");
        // ASSERT rather than EXPECT, since the loop below indexes four entries.
        ASSERT_EQ(drawn.size(), 4u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(drawn[i].x, t.firstx + 8 * i);
    }
}

// A start beyond the screen is pulled back to the last place where the character fits: 500 becomes
// 480 - 16 = 464. A start inside the width is not pulled back, so a double-byte character at 632
// wraps to the next line while the same one at 700 is drawn at 624.
TEST_F(TextTest, PixelPositions) {
    struct Case {
        int16_t px, py;
        const char *s;
        D want;
    } cases[] = {
        {3, 5, "A", {{'A', 0, 3, 5}}},
        {700, 0, "A", {{'A', 0, 632, 0}}},            // past the width: the last cell
        {700, 0, "\x88\x61", {{0x88, 0x61, 624, 0}}}, // two cells for a double-byte one
        {0, 500, "A", {{'A', 0, 0, 464}}},
        {600, 0, "\tA", {{'A', 0, 0, 16}}},
        {631, 0, "\x88\x61", {{0x88, 0x61, 631, 0}}}, // 631 + 8 is not past 639
        {632, 0, "\x88\x61", {{0x88, 0x61, 0, 16}}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.px << "," << t.py);
        drawn.clear();
        hputsnpxy(t.px, t.py, -1, t.s);
        EXPECT_EQ(drawn, t.want);
    }
    window(100, 50, 399, 249);
    drawn.clear();
    // Unlike cells, which begin at -1, a negative pixel position is simply negated: -8,-16 means
    // screen position 8,16. The positive pair is added to the window's corner, giving 108,66. Both
    // calls share one log.
    hputsnpxy(-8, -16, -1, "A"); // offsets from the screen's edges
    hputsnpxy(8, 16, -1, "A");
    EXPECT_EQ(drawn, (D{{'A', 0, 8, 16}, {'A', 0, 108, 66}}));
}

TEST_F(TextTest, ControlSwitches) {
    // With control codes off, tab and newline are drawn as ordinary characters, one cell each.
    _noctrlcode = 1;
    hputsnxy(1, 1, -1, "\t\n");
    EXPECT_EQ(drawn, (D{{'\t', 0, 0, 0}, {'\n', 0, 8, 0}}));
    _noctrlcode = 0;

    // Now a line feed only moves down and keeps the column: A ends at x 16, so B is drawn at 16,16
    // instead of at the left edge. Cursor output must follow the same switch, hence the hputch
    // check after it.
    _islinefeednewline = 0;
    drawn.clear();
    hputsnxy(2, 1, -1, "A\nB");
    EXPECT_EQ(drawn, (D{{'A', 0, 8, 0}, {'B', 0, 16, 16}}));
    hgotoxy(5, 1);
    hputch('\n');
    EXPECT_EQ(_CW->apx, 32);
    EXPECT_EQ(_CW->apy, 16);
}

// Counters for the window's own scroll routine and for the global hook. Their difference on entry
// to the hook shows which of the two ran first.
int scrolls, scrollhooks;
void countscroll() {
    scrolls++;
}
void scrollhook(textrect_t *rect, window_t *w) {
    // The window's routine has already counted this scroll while the hook has not yet, so the gap
    // is exactly 1 on every call.
    EXPECT_EQ(scrolls, scrollhooks + 1); // after the window's routine
    EXPECT_EQ(w, _CW);
    EXPECT_EQ(rect->bottom, _CW->bottom);
    scrollhooks++;
}

TEST_F(TextTest, LineFeedOnTheLastLineCallsAutoscroll) {
    // The counters are globals and keep their values between tests, for instance under
    // --gtest_repeat.
    scrolls = scrollhooks = 0;
    _hookscroll = scrollhook;
    hputsnxy(1, 29, -1, "A\nB"); // room for one more line: no scrolling
    EXPECT_EQ(scrolls, 0);
    _CW->autoscroll = countscroll;
    hputsnxy(1, 30, -1, "A\nB");
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(scrollhooks, 1);
    hgotoxy(1, 30);
    // Cursor output scrolls through the same pair of routines, and the cursor stays on the last
    // line, 29 * 16 = 464.
    hputch('\n');
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(_CW->apy, 464);
    _CW->autoscroll = nullptr;
}

// hgotoxy ignores a position outside the window and leaves the cursor as it was. Negative cells
// are refused too, though string output takes them as screen positions.
TEST_F(TextTest, CursorPlacement) {
    struct Case {
        int16_t x, y;
        bool taken;
        int apx, apy;
    } cases[] = {
        {1, 1, true, 0, 0},  {80, 30, true, 632, 464}, {0, 1, false, 0, 0},   {81, 1, false, 0, 0},
        {1, 0, false, 0, 0}, {1, 31, false, 0, 0},     {-1, -1, false, 0, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
        // Values that no cell start of this window can have, so a refused move is told apart from
        // a move to cell 1,1.
        _CW->apx = 1;
        _CW->apy = 2;
        hgotoxy(t.x, t.y);
        EXPECT_EQ(_CW->apx, t.taken ? t.apx : 1);
        EXPECT_EQ(_CW->apy, t.taken ? t.apy : 2);
    }
    // Negative right and bottom corners give a size: 100 / 8 is 12 whole cells and 50 / 16 is 3
    // whole lines. Cell 12,3 is then 100 + 11 * 8 = 188 and 50 + 2 * 16 = 82.
    window(100, 50, -100, -50); // 12 cells of 8 pixels, 3 lines
    hgotoxy(12, 3);
    EXPECT_EQ(_CW->apx, 188);
    EXPECT_EQ(_CW->apy, 82);
    hgotoxy(13, 1);
    EXPECT_EQ(_CW->apx, 188);
}

// A lead byte draws nothing and leaves the cursor alone; it waits in the window's hputchbuf. The
// second byte completes the character, which is drawn at x 8 and moves the cursor two cells on, to
// 24.
TEST_F(TextTest, HputchHoldsALeadByteUntilItsPartner) {
    EXPECT_EQ(hputch('A'), 'A');
    EXPECT_EQ(hputch(0x88), 0x88);
    EXPECT_EQ(drawn, (D{{'A', 0, 0, 0}}));
    EXPECT_EQ(_CW->hputchbuf, 0x88);
    EXPECT_EQ(hputch(0x61), 0x61);
    EXPECT_EQ(drawn, (D{{'A', 0, 0, 0}, {0x88, 0x61, 8, 0}}));
    EXPECT_EQ(_CW->apx, 24);
    EXPECT_EQ(_CW->hputchbuf, 0);

    // hgotoxy drops a pending lead byte.
    drawn.clear();
    hputch(0x88);
    hgotoxy(1, 1);
    hputch('A');
    EXPECT_EQ(drawn, (D{{'A', 0, 0, 0}}));

    // Values that are not a byte drop a pending lead byte and return 0.
    for (int16_t c : {256, -1, -129, 0x7FFF}) {
        SCOPED_TRACE(c);
        hgotoxy(1, 1);
        drawn.clear();
        // Leaves a lead byte pending, so the rejected value has something to drop. The hgotoxy at
        // the top of the next round starts clean again.
        hputch(0xB0);
        EXPECT_EQ(hputch(c), 0);
        EXPECT_TRUE(drawn.empty());
        EXPECT_EQ(_CW->hputchbuf, 0);
    }
    // Negative values down to -128 are the bytes of signed chars.
    hgotoxy(1, 1);
    drawn.clear();
    // -120 is the byte 256 - 120 = 136, or 0x88, which is buffered as a lead byte. The return
    // value is the argument as passed, sign included.
    EXPECT_EQ(hputch(-120), -120);
    EXPECT_EQ(_CW->hputchbuf, 0x88);
    EXPECT_EQ(hputch(0x61), 0x61);
    EXPECT_EQ(drawn, (D{{0x88, 0x61, 0, 0}}));
}

// A double-byte character at cell 80 does not fit and wraps before it is drawn. A single-byte one
// fits there, so it is drawn first and the cursor wraps afterwards.
TEST_F(TextTest, HputchWrapsAtTheRightEdge) {
    hgotoxy(80, 1);
    hputch(0x88);
    hputch(0x61);
    EXPECT_EQ(drawn, (D{{0x88, 0x61, 0, 16}}));
    EXPECT_EQ(_CW->apx, 16);
    EXPECT_EQ(_CW->apy, 16);

    drawn.clear();
    hgotoxy(80, 1);
    hputch('A');
    EXPECT_EQ(drawn, (D{{'A', 0, 632, 0}}));
    EXPECT_EQ(_CW->apx, 0);
    EXPECT_EQ(_CW->apy, 16);

    // A drawer that refuses the character leaves the cursor where it was.
    hdrawresult = -1;
    hgotoxy(80, 1);
    // Both bytes go in at once here. The character would have wrapped to the next line, but after
    // the refusal the cursor is still at 632,0, so the wrap is not kept either.
    EXPECT_EQ(_hputch(0x88, 0x61), -1);
    EXPECT_EQ(_CW->apx, 632);
    EXPECT_EQ(_CW->apy, 0);
}

// With this switch on, the cursor already moves one cell for the lead byte, yet the finished
// character is drawn where the lead byte began, at 16 and not 24. At cell 80 the wrap happens with
// the lead byte: the cursor goes to 0,16 and one cell on to 8.
TEST_F(TextTest, LeadByteCursorMove) {
    _allowhan1stcursormove = 1;
    hgotoxy(3, 1);
    hputch(0x88);
    EXPECT_EQ(_CW->apx, 24); // one cell on already
    hputch(0x61);
    EXPECT_EQ(drawn, (D{{0x88, 0x61, 16, 0}}));
    EXPECT_EQ(_CW->apx, 32);

    drawn.clear();
    hgotoxy(80, 1);
    hputch(0x88);
    EXPECT_EQ(_CW->apx, 8);
    EXPECT_EQ(_CW->apy, 16);
    hputch(0x61);
    EXPECT_EQ(drawn, (D{{0x88, 0x61, 0, 16}}));
}

// Backspace moves one cell back, going up to the end of the line above if needed, and with
// _clearblank set draws a space there. The cursor stays on the blanked cell.
TEST_F(TextTest, Backspace) {
    struct Case {
        int16_t x, y;
        bool clearblank;
        D want;
        int apx, apy;
    } cases[] = {
        {1, 2, true, {{' ', 0, 632, 0}}, 632, 0}, // back to the last cell of the line above
        {5, 1, true, {{' ', 0, 24, 0}}, 24, 0},
        {1, 1, true, {}, 0, 0}, // nowhere to go
        {1, 2, false, {}, 632, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y << " clear " << t.clearblank);
        _clearblank = t.clearblank;
        drawn.clear();
        hgotoxy(t.x, t.y);
        hputch(8);
        EXPECT_EQ(drawn, t.want);
        EXPECT_EQ(_CW->apx, t.apx);
        EXPECT_EQ(_CW->apy, t.apy);
    }
    // In a window whose width is no whole number of cells.
    _clearblank = 1;
    // 101 pixels hold 12 whole cells, so the last cell of a line starts at 11 * 8 = 88. Taking 8
    // from the width would give 93, which is on no cell.
    window(0, 0, -101, -64);
    drawn.clear();
    hgotoxy(1, 2);
    hputch(8);
    EXPECT_EQ(drawn, (D{{' ', 0, 88, 0}}));
}

TEST_F(TextTest, CursorControls) {
    struct Case {
        int16_t x, y;
        unsigned char c;
        int apx, apy;
    } cases[] = {
        {2, 1, 9, 64, 0},     {76, 1, 9, 0, 16},   // 600 + 64 > 639: the next line
        {5, 3, 10, 0, 48},    {5, 30, 10, 0, 464}, // the last line stays
        {5, 3, 13, 0, 32},    {5, 3, 11, 32, 32},  // ignored
        {5, 3, 0x7F, 32, 32},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y << " code " << int(t.c));
        drawn.clear();
        hgotoxy(t.x, t.y);
        hputch(t.c);
        // None of these codes may reach a drawer, including the ignored ones.
        EXPECT_TRUE(drawn.empty());
        EXPECT_EQ(_CW->apx, t.apx);
        EXPECT_EQ(_CW->apy, t.apy);
    }
}

TEST_F(TextTest, PrintfFormatsAndReturnsTheCount) {
    EXPECT_EQ(hprintfxy(27, 24, "%d%s", 42, "x"), 3);
    EXPECT_EQ(drawn, (D{{'4', 0, 208, 368}, {'2', 0, 216, 368}, {'x', 0, 224, 368}}));
    drawn.clear();
    EXPECT_EQ(hprintfpxy(5, 6, "%c", 'Q'), 1);
    EXPECT_EQ(drawn, (D{{'Q', 0, 5, 6}}));
    // Longer text is cut to the buffer.
    drawn.clear();
    // Longer than 255 characters on purpose; the returned count is that of the text after cutting,
    // and it matches what is drawn.
    std::string longtext(300, 'z');
    EXPECT_EQ(hprintfxy(1, 1, "%s", longtext.c_str()), 255);
    EXPECT_EQ(drawn.size(), 255u);
}

// ------------------------------------------------------------- drawers

struct Blit {
    bool han;
    int x, y;
    // A copy, because the drawer's glyph buffer need not outlive the call.
    std::vector<unsigned char> glyph;
    int fore, back, xmag, ymag;
};
std::vector<Blit> blits;
// Takes 32 bytes: 16 rows of two bytes. The single-byte blitter below takes 16, one byte a row.
void rechblit(int16_t x, int16_t y, const unsigned char *g, int16_t f, int16_t b, int16_t xm,
              int16_t ym) {
    blits.push_back({true, x, y, std::vector<unsigned char>(g, g + 32), f, b, xm, ym});
}
void receblit(int16_t x, int16_t y, const unsigned char *g, int16_t f, int16_t b, int16_t xm,
              int16_t ym) {
    blits.push_back({false, x, y, std::vector<unsigned char>(g, g + 16), f, b, xm, ym});
}
// A window holds the address of a blitter pointer, not the function itself, so these need to be
// variables that live as long as the tests.
putfontfn_t rech = rechblit, rece = receblit;

struct HookCall {
    unsigned char c;
    int x, y;
};
std::vector<HookCall> hookcalls;
void putchhook(window_t *w, unsigned char c, int16_t x, int16_t y) {
    EXPECT_EQ(w, _CW);
    // The log must hold exactly one blit, so this hook suits only tests that draw a single
    // character. A double-byte character calls it twice, both times after its one blit.
    EXPECT_EQ(blits.size(), 1u); // after the blit
    hookcalls.push_back({c, x, y});
}

// Here the library's own drawers run and only the blitters under them are replaced. Colours and
// magnifications all differ from one another, so swapped arguments show up.
class DrawerTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        blits.clear();
        hookcalls.clear();
        _CW->hputfont = &rech;
        _CW->eputfont = &rece;
        _CW->forecolor = 11;
        _CW->backcolor = 4;
        _CW->xmag = 2;
        _CW->ymag = 3;
    }
};

TEST_F(DrawerTest, DoubleByteGlyphGoesToTheBlitter) {
    _hookputch = putchhook;
    hancode_t code;
    _code->decode(&code, 0xD0, 0x65);
    unsigned char want[32];
    // The expected glyph comes from the library's own font maker. The test therefore shows that
    // the drawer passes it on unchanged, not that the shape is right.
    _hmakefont(want, &code, 32);
    EXPECT_EQ(_hputch16x16(&code, 40, 50), 0);
    ASSERT_EQ(blits.size(), 1u);
    const Blit &b = blits[0];
    EXPECT_TRUE(b.han);
    EXPECT_EQ(b.x, 40);
    EXPECT_EQ(b.y, 50);
    EXPECT_EQ(b.glyph, std::vector<unsigned char>(want, want + 32));
    EXPECT_EQ(b.fore, 11);
    EXPECT_EQ(b.back, 4);
    EXPECT_EQ(b.xmag, 2);
    EXPECT_EQ(b.ymag, 3);
    ASSERT_EQ(hookcalls.size(), 2u);
    EXPECT_EQ(hookcalls[0].c, 0xD0);
    EXPECT_EQ(hookcalls[0].x, 40);
    EXPECT_EQ(hookcalls[1].c, 0x65);
    // The hook gets the two bytes as two cells: the second is at 40 + 8 = 48 whatever the
    // magnification.
    EXPECT_EQ(hookcalls[1].x, 48);
    EXPECT_EQ(hookcalls[1].y, 50);
}

TEST_F(DrawerTest, SingleByteGlyphGoesToTheBlitter) {
    _hookputch = putchhook;
    EXPECT_EQ(_eputch8x16('A', 16, 32), 0);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_FALSE(blits[0].han);
    EXPECT_EQ(blits[0].glyph,
              std::vector<unsigned char>(_ENGGD5_font + 'A' * 16, _ENGGD5_font + 'A' * 16 + 16));
    EXPECT_EQ(blits[0].fore, 11);
    ASSERT_EQ(hookcalls.size(), 1u);
    EXPECT_EQ(hookcalls[0].c, 'A');
    EXPECT_EQ(hookcalls[0].x, 16);
}

struct NoCodeCall {
    unsigned char c1, c2;
    int w, h;
};
std::vector<NoCodeCall> nocodecalls;
int16_t nocoderesult;
int16_t nocodehook(unsigned char c1, unsigned char c2, unsigned char *g, int16_t w, int16_t h) {
    nocodecalls.push_back({c1, c2, w, h});
    // Fills exactly the glyph's size: 16 / 8 * 16 = 32 bytes for double-byte, 16 for single-byte.
    // It does so even when it returns -1, so a blank glyph then proves the drawer discards what
    // the hook wrote.
    memset(g, 0x3C, (size_t)(w / 8 * h));
    return nocoderesult;
}

TEST_F(DrawerTest, MissingGlyphsComeFromTheNoCodeHookOrAreBlank) {
    hancode_t bad;
    _code->decode(&bad, 0x83, 0x61);
    const std::vector<unsigned char> blank32(32, 0), hook32(32, 0x3C);
    const std::vector<unsigned char> blank16(16, 0), hook16(16, 0x3C);

    _hputch16x16(&bad, 0, 0);
    // Without an English font every single-byte character counts as missing.
    _CW->ENG = nullptr;
    _eputch8x16('A', 0, 0);
    nocodecalls.clear();
    nocoderesult = 0;
    _hooknocode = nocodehook;
    _hputch16x16(&bad, 0, 0);
    _eputch8x16('A', 0, 0);
    nocoderesult = -1;
    _eputch8x16('A', 0, 0); // the hook gives up: blank

    // Two draws without the hook, two with it and one where it gives up. The hook logs only three
    // calls.
    ASSERT_EQ(blits.size(), 5u);
    EXPECT_EQ(blits[0].glyph, blank32);
    EXPECT_EQ(blits[1].glyph, blank16);
    EXPECT_EQ(blits[2].glyph, hook32);
    EXPECT_EQ(blits[3].glyph, hook16);
    EXPECT_EQ(blits[4].glyph, blank16);
    ASSERT_EQ(nocodecalls.size(), 3u);
    EXPECT_EQ(nocodecalls[0].c1, 0x83);
    EXPECT_EQ(nocodecalls[0].c2, 0x61);
    EXPECT_EQ(nocodecalls[0].w, 16);
    EXPECT_EQ(nocodecalls[0].h, 16);
    EXPECT_EQ(nocodecalls[1].c1, 'A');
    EXPECT_EQ(nocodecalls[1].c2, 0);
    EXPECT_EQ(nocodecalls[1].w, 8);
    EXPECT_EQ(nocodecalls[1].h, 16);
}

std::string attrorder;
// Each attribute changes a byte of its own, so the pixels come out the same in any order; only
// attrorder reveals the order. Bold and reverse use XOR, so running one twice would undo it.
void attrbold(unsigned char *g) {
    attrorder += "b";
    g[0] ^= 0xFF;
}
void attrunder(unsigned char *g) {
    attrorder += "u";
    g[15] = 0xFF;
}
void attrreverse(unsigned char *g) {
    attrorder += "r";
    g[1] ^= 0x0F;
}

TEST_F(DrawerTest, AttributesRunInOrderOnACopy) {
    _CW->isnormattr = 0;
    // Assigned out of order on purpose: the run order bur has to come from the drawer, not from
    // these assignments.
    _CW->engattr.reverse = attrreverse;
    _CW->engattr.bold = attrbold;
    _CW->engattr.under = attrunder;
    // Double-byte characters have their own set of attributes. Only under is set there, so the
    // others must be skipped.
    _CW->hanattr.under = attrunder;
    std::vector<unsigned char> font(_ENGGD5_font + 'A' * 16, _ENGGD5_font + 'A' * 16 + 16);

    attrorder.clear();
    _eputch8x16('A', 0, 0);
    EXPECT_EQ(attrorder, "bur");
    std::vector<unsigned char> want = font;
    want[0] ^= 0xFF;
    want[15] = 0xFF;
    want[1] ^= 0x0F;
    EXPECT_EQ(blits.at(0).glyph, want);
    EXPECT_EQ(std::vector<unsigned char>(_ENGGD5_font + 'A' * 16, _ENGGD5_font + 'A' * 16 + 16),
              font); // the font is untouched

    attrorder.clear();
    hancode_t code;
    _code->decode(&code, 0x88, 0x61);
    _hputch16x16(&code, 0, 0);
    EXPECT_EQ(attrorder, "u");
    EXPECT_EQ(blits.at(1).glyph[15], 0xFF);

    // hnormattr switches them off again.
    hnormattr();
    attrorder.clear();
    _eputch8x16('A', 0, 0);
    EXPECT_EQ(attrorder, "");
}

// ------------------------------------------------------------- pixels

uint8_t pixel(int x, int y) {
    uint8_t c = 0;
    for (int plane = 0; plane < 4; plane++) {
        // Register 4 of the VGA graphics controller chooses the plane that reads return; one word
        // write sends the index in the low byte and the plane in the high byte. The four planes
        // give the four bits of the colour.
        outport(0x3CE, (plane << 8) | 4);
        // A row is 80 bytes of 8 pixels, the leftmost in the top bit. Pixel 17,16 is byte 16 * 80
        // + 2 = 1282, mask 0x40.
        if (peekb(_dispseg, (unsigned)(y * 80 + x / 8)) & (0x80 >> (x % 8))) c |= 1 << plane;
    }
    outport(0x3CE, 0x0004);
    return c;
}

bool glyphbit(const unsigned char *g, int bytesperrow, int x, int y) {
    return g[y * bytesperrow + x / 8] & (0x80 >> (x % 8));
}

TEST_F(LibraryTest, StringsReachTheScreen) {
    // Colour 2 under the first four text lines makes it visible which pixels the text has painted
    // and which it left.
    hsolidbarpxy(0, 0, 639, 63, 2);
    _CW->forecolor = 14;
    _CW->backcolor = 1;
    hputsnxy(1, 1, -1, "AB");
    hputsnxy(3, 2, -1, "\xd0\x65"); // 한
    hancode_t code;
    _code->decode(&code, 0xD0, 0x65);
    unsigned char han[32];
    _hmakefont(han, &code, 32);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const unsigned char *g = _ENGGD5_font + (x < 8 ? 'A' : 'B') * 16;
            EXPECT_EQ(pixel(x, y), glyphbit(g, 1, x % 8, y) ? 14 : 1) << x << "," << y;
            EXPECT_EQ(pixel(16 + x, 16 + y), glyphbit(han, 2, x, y) ? 14 : 1) << x << "," << y;
        }
        EXPECT_EQ(pixel(16, y), 2); // beside the letters
    }

    // In the transparent mode the background stays.
    hsetoutputmode(&_putORfont16);
    hputsnxy(1, 4, -1, "A");
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(pixel(x, 48 + y), glyphbit(_ENGGD5_font + 'A' * 16, 1, x, y) ? 14 : 2);
}

TEST_F(LibraryTest, ClearingTheWindowPaintsItsBackgroundAndHomesTheCursor) {
    hsolidbarpxy(0, 0, 99, 99, 3);
    window_t w;
    ASSERT_EQ(hsetwindowpxy(&w, 20, 10, 59, 41, 15, 5, nullptr), 0);
    _CW = &w;
    // Moves the cursor to 36,26, away from the corner, so that going home can be seen.
    hgotoxy(3, 2);
    hclrscr();
    EXPECT_EQ(w.apx, 20);
    EXPECT_EQ(w.apy, 10);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++) {
            // Both corners belong to the window. The scanned 80 by 60 area lies within the bar, so
            // a clear that spills over any edge shows up as a pixel that is not 3.
            bool inside = x >= 20 && x <= 59 && y >= 10 && y <= 41;
            EXPECT_EQ(pixel(x, y), inside ? 5 : 3) << x << "," << y;
        }
}

} // namespace
