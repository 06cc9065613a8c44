// The planar driver's primitives: fills, lines, pixels, scrolling, register
// save and load, clipping, and the adapter's default state after each.
#include <functional>
#include <string>

#include "tests/hanlib/hanlib_fixture.h"

namespace {

// Tests the drawing primitives by comparing the whole four-plane screen with a model computed
// pixel by pixel in ordinary memory. SetUp starts the library in mode 3 and fills the screen with
// a fixed pseudo-random background, kept in a member. A test draws through the library, applies
// the same change to a copy of that background, and expect_screen reads the planes back, so a
// stray write elsewhere on the screen also fails. Tests that run several cases write the
// background again between them. Other tests look at adapter registers, the clipping helpers and
// the far memory helpers.
class EgaDriverTest : public HanlibTest {
  protected:
    // The base SetUp comes first because it resets the machine and the globals that start_hanlib
    // then sets up. If the start fails, ASSERT_EQ leaves SetUp and googletest skips the test body.
    void SetUp() override {
        HanlibTest::SetUp();
        ASSERT_EQ(start_hanlib(3), 0);
        background = pattern_planes(7);
        write_planes(background);
    }
    // The screen expected after filling a rectangle of the background.
    Planes filled(int x, int y, int w, int h, int c) const {
        // Works on a copy, so background stays valid for the next comparison. The rectangle is not
        // clipped here: callers must pass one that lies on the screen.
        Planes p = background;
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
                set_pixel_of(p, i, j, c);
        return p;
    }
    void expect_screen(const Planes &expected) {
        Planes now = read_planes();
        // The message is built only when the comparison fails, so the slow pixel search costs
        // nothing in a passing run.
        EXPECT_TRUE(now == expected) << "first difference at " << first_difference(now, expected);
    }
    Planes background;
};

TEST_F(EgaDriverTest, HorizontalLineWithLeadingWholeAndTrailingBytes) {
    hhline(6, 0, 20, 9);
    Planes now = read_planes();
    // Bytes 0 and 3 keep the pixels outside masks 0x03 and 0xC0; 1 and 2 are whole.
    const uint8_t keep[4] = {0xFC, 0x00, 0x00, 0x3F};
    for (int p = 0; p < 4; p++) {
        // Colour 9 is binary 1001, so planes 0 and 3 get ones and planes 1 and 2 get zeros.
        uint8_t fill = (9 >> p) & 1 ? 0xFF : 0x00;
        for (int b = 0; b < 4; b++) {
            uint8_t old = background[p * kPlaneBytes + b];
            EXPECT_EQ(now[p * kPlaneBytes + b], (uint8_t)((old & keep[b]) | (fill & ~keep[b])))
                << "plane " << p << " byte " << b;
        }
    }
    expect_screen(filled(6, 0, 20, 1, 9));
}

TEST_F(EgaDriverTest, LinesFillExactlyTheirPixels) {
    struct Case {
        int x, y, len;
        // The lengths cover a line inside one byte (3 to 4), a full row, the last pixel of a byte,
        // and 13 to 49, which has three leading pixels, four whole bytes and two trailing pixels.
        bool vertical;
    } cases[] = {{3, 10, 2, false}, {0, 5, 640, false}, {7, 9, 1, false}, {13, 100, 37, false},
                 {5, 0, 480, true}, {639, 20, 7, true}, {8, 8, 1, true}};
    for (const Case &c : cases) {
        write_planes(background);
        if (c.vertical)
            hvline(c.x, c.y, c.len, 5);
        else
            hhline(c.x, c.y, c.len, 5);
        SCOPED_TRACE("line at " + std::to_string(c.x) + "," + std::to_string(c.y));
        expect_screen(c.vertical ? filled(c.x, c.y, 1, c.len, 5) : filled(c.x, c.y, c.len, 1, 5));
    }
    write_planes(background);
    // A zero or negative length must draw nothing at all.
    hhline(10, 10, 0, 5);
    hvline(10, 10, -3, 5);
    expect_screen(background);
}

TEST_F(EgaDriverTest, SolidBarFillsCornersIncludedAndRefusesEmptyRectangles) {
    // Both corners belong to the bar: columns 5 to 44 are 40 pixels and rows 7 to 9 are 3.
    EXPECT_EQ(hsolidbarpxy(5, 7, 44, 9, 12), 0);
    expect_screen(filled(5, 7, 40, 3, 12));
    write_planes(background);
    EXPECT_EQ(hsolidbarpxy(-17, -3, -30, -2, 6), 0); // absolute corner, size
    expect_screen(filled(17, 3, 30, 2, 6));
    write_planes(background);
    // The right edge 4 lies left of 5, so the call must return the error, store it in _errorcode
    // and leave the screen alone.
    EXPECT_EQ(hsolidbarpxy(5, 5, 4, 9, 1), -21);
    EXPECT_EQ(_errorcode, -21);
    expect_screen(background);
    EXPECT_EQ(hsolidbarpxy(0, 0, 639, 479, 0), 0);
    expect_screen(Planes(4 * kPlaneBytes, 0));
}

TEST_F(EgaDriverTest, BarsAreRelativeToTheCurrentWindow) {
    window_t w;
    hsetwindowpxy(&w, 100, 40, 300, 200, 15, 0, nullptr);
    // From here on _CW points at a local, so it goes back to _defwin before w goes out of scope.
    // The positive corner (3, 4) lands at 100 + 3 and 40 + 4.
    _CW = &w;
    hsolidbarpxy(3, 4, -10, -5, 2);
    _CW = &_defwin;
    expect_screen(filled(103, 44, 10, 5, 2));
}

TEST_F(EgaDriverTest, PixelsReadBackAndLeaveTheirNeighbours) {
    // Columns 0 and 7 are the ends of one byte, 3 is inside it, 8 starts the next and 639 is the
    // last on the row.
    for (int x : {0, 3, 7, 8, 333, 639}) {
        EGA_hputpixel((int16_t)x, 17, 13);
        EXPECT_EQ(EGA_hgetpixel((int16_t)x, 17), 13);
    }
    Planes expected = background;
    for (int x : {0, 3, 7, 8, 333, 639})
        set_pixel_of(expected, x, 17, 13);
    expect_screen(expected);
    for (int x : {1, 100, 638})
        EXPECT_EQ(EGA_hgetpixel((int16_t)x, 50), pixel_of(background, x, 50));
}

TEST_F(EgaDriverTest, ScrollUpAndDownMoveRowsAndKeepTheUncoveredOnes) {
    struct Case {
        int x, y, w, h, n;
    } cases[] = {{0, 0, 640, 10, 3}, {13, 50, 100, 10, 3}, {5, 5, 2, 20, 7}, {9, 9, 30, 5, 1}};
    for (const Case &c : cases)
        for (bool up : {true, false}) {
            SCOPED_TRACE("rect " + std::to_string(c.x) + "," + std::to_string(c.y) + " w " +
                         std::to_string(c.w) + (up ? " up" : " down"));
            write_planes(background);
            Planes expected = background;
            // Only h - n rows have a source inside the rectangle. With 10 rows from 50 and n = 3,
            // scrolling up copies rows 53 to 59 onto 50 to 56, and rows 57 to 59 keep their old
            // pixels. The model reads from background, so overlapping source and destination rows
            // cannot disturb it.
            for (int r = 0; r < c.h - c.n; r++) {
                int src = up ? c.y + c.n + r : c.y + r, dst = up ? c.y + r : c.y + c.n + r;
                for (int i = c.x; i < c.x + c.w; i++)
                    set_pixel_of(expected, i, dst, pixel_of(background, i, src));
            }
            if (up)
                EGA_hscroll((int16_t)c.x, (int16_t)c.y, (int16_t)c.w, (int16_t)c.h, (int16_t)c.n);
            else
                EGA_hbackscroll((int16_t)c.x, (int16_t)c.y, (int16_t)c.w, (int16_t)c.h,
                                (int16_t)c.n);
            expect_screen(expected);
        }
    write_planes(background);
    // A distance equal to the height, or above it, leaves no row to move, so nothing may change.
    EGA_hscroll(10, 10, 50, 10, 10);
    EGA_hbackscroll(10, 10, 50, 10, 11);
    expect_screen(background);
}

TEST_F(EgaDriverTest, ClippingCutsAtTheFullScreenWindow) {
    // A clip window smaller than the screen shows the cut on every side.
    hsetwindowpxy(&_fullscrwin, 100, 50, 299, 149, 15, 0, nullptr);
    hsetclip(1);
    EXPECT_EQ(_checkarea, __checkarea);
    // Columns 90 to 119 and rows 40 to 59 are cut to 100 to 119 and 50 to 59, the 20 by 10 block
    // filled in the model below.
    EGA_hclrscr(90, 40, 30, 20, 3);   // top left corner
    EGA_hhline(290, 149, 50, 4);      // past the right edge
    EGA_hvline(150, 140, 30, 5);      // past the bottom
    EGA_hputpixel(99, 60, 6);         // outside
    EGA_hputpixel(100, 60, 6);        // inside
    EGA_hclrscr(400, 300, 10, 10, 7); // wholly outside
    hsetclip(0);
    Planes expected = background;
    auto fill = [&](int x, int y, int w, int h, int c) {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
                set_pixel_of(expected, i, j, c);
    };
    fill(100, 50, 20, 10, 3);
    fill(290, 149, 10, 1, 4);
    fill(150, 140, 1, 10, 5);
    fill(100, 60, 1, 1, 6);
    expect_screen(expected);

    int16_t x = 90, y = 40, w = 20, h = 20;
    hsetclip(1);
    // The rectangle is cut in place: of columns 90 to 109 only 100 to 109 remain, so x becomes 100
    // and w becomes 10.
    EXPECT_EQ(__cliparea(&x, &y, &w, &h), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(w, 10);
    int16_t edges[4];
    // Width 200 from column 100 ends at 299, the last column inside the window; 201 would reach
    // 300.
    EXPECT_EQ(__checkarea(100, 50, 200, 100, edges), 1);
    EXPECT_EQ(__checkarea(100, 50, 201, 100, edges), 0);
    EXPECT_EQ(edges[2], 299);
    EXPECT_EQ(__clippnt(299, 149), 1);
    EXPECT_EQ(__clippnt(300, 149), 0);
}

TEST_F(EgaDriverTest, WithClippingOffDrawingStopsAtTheScreenEdges) {
    // Display memory behind the last row, and the next row's left edge,
    // stay as they were.
    outport(0x3C4, 0x0F02);
    // All four planes are enabled for writing, so this one fill marks the 1000 bytes after row 479
    // in each of them.
    pokefill(0xA000, kPlaneBytes, 0x5A, 1000);
    EGA_hclrscr(630, 470, 40, 40, 1);
    // The row is 80 bytes long, so pixels drawn past column 639 would show up at the left of row
    // 101.
    EGA_hhline(600, 100, 100, 2);
    EGA_hvline(3, 470, 100, 3);
    EGA_hputpixel(640, 0, 4);
    // The visible part of this rectangle holds only colour 1, so moving its rows up leaves the
    // same picture.
    EGA_hscroll(630, 470, 40, 40, 2);
    Planes expected = filled(630, 470, 10, 10, 1);
    for (int i = 600; i < 640; i++)
        set_pixel_of(expected, i, 100, 2);
    for (int j = 470; j < 480; j++)
        set_pixel_of(expected, 3, j, 3);
    // The scroll moved the filled rows up within the screen part only.
    expect_screen(expected);
    for (int p = 0; p < 4; p++) {
        // Graphics controller register 4 selects the plane that reads come from, so the marker is
        // checked plane by plane.
        outport(0x3CE, (unsigned)(p << 8) | 4);
        for (int off = kPlaneBytes; off < kPlaneBytes + 1000; off += 97)
            EXPECT_EQ(peekb(0xA000, (unsigned)off), 0x5A) << "plane " << p;
    }
    outport(0x3CE, 0x0004);
}

TEST_F(EgaDriverTest, SaveAndLoadRegisters) {
    // A word written to an index port carries the register number in its low byte and the value in
    // its high byte, so 0x0502 puts 5 in sequencer register 2.
    outport(0x3C4, 0x0502);
    outport(0x3CE, 0x0700);
    outport(0x3CE, 0x0B08);
    outport(0x3CE, 0x0205);
    EGA_hsaveregs();
    EXPECT_EQ(_EGA_MMR, 0x05);
    EXPECT_EQ(_EGA_GCR[0], 0x07);
    EXPECT_EQ(_EGA_GCR[5], 0x02);
    EXPECT_EQ(_EGA_GCR[8], 0x0B);
    // Saving also puts the registers at their defaults; the values set above must come back only
    // with EGA_hloadregs.
    EXPECT_EQ(seq_register(2), 0x0F);
    EXPECT_EQ(gc_register(0), 0x00);
    EXPECT_EQ(gc_register(5), 0x00);
    EXPECT_EQ(gc_register(8), 0xFF);
    EGA_hloadregs();
    EXPECT_EQ(seq_register(2), 0x05);
    EXPECT_EQ(gc_register(0), 0x07);
    EXPECT_EQ(gc_register(5), 0x02);
    EXPECT_EQ(gc_register(8), 0x0B);
    outport(0x3C4, 0x0F02);
    outport(0x3CE, 0x0000);
    outport(0x3CE, 0xFF08);
    outport(0x3CE, 0x0005);
}

TEST_F(EgaDriverTest, AnEgaKeepsItsRegistersThroughSaveAndLoad) {
    _isega = 1; // its registers cannot be read back
    outport(0x3CE, 0x0700);
    // The stored copy (3) differs from the register (7) on purpose, so a transfer in either
    // direction would show. With _isega set, neither save nor load may make one.
    _EGA_GCR[0] = 0x03;
    EGA_hsaveregs();
    EXPECT_EQ(_EGA_GCR[0], 0x03);
    EXPECT_EQ(gc_register(0), 0x07);
    EGA_hloadregs();
    EXPECT_EQ(gc_register(0), 0x07);
    outport(0x3CE, 0x0000);
}

TEST_F(EgaDriverTest, RegistersAreBackAtTheDefaultAfterEveryPrimitive) {
    // Static storage lets the lambdas use these arrays without capturing them. The order of the
    // cases matters: getimage fills block, which the putimage cases then draw.
    static unsigned char block[8 + 4 * 40 * 12];
    static const unsigned char sprite[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    static const unsigned char mask[2] = {0xA5, 0x5A};
    struct Case {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"clrscr", [] { EGA_hclrscr(3, 4, 50, 6, 9); }},
        {"hhline", [] { EGA_hhline(6, 0, 20, 3); }},
        {"hvline", [] { EGA_hvline(6, 0, 20, 3); }},
        {"putpixel", [] { EGA_hputpixel(9, 9, 14); }},
        {"getpixel", [] { EGA_hgetpixel(9, 9); }},
        {"scroll", [] { EGA_hscroll(3, 3, 60, 20, 4); }},
        {"backscroll", [] { EGA_hbackscroll(3, 3, 60, 20, 4); }},
        {"getimage", [] { hgetimage(13, 5, 50, 16, block); }},
        {"putimage aligned", [] { hputimage(13, 30, block); }},
        {"putimage d > 0", [] { hputimage(15, 30, block); }},
        {"putimage d < 0", [] { hputimage(9, 30, block); }},
        {"putimage clipped",
         [] {
             hsetclip(1);
             hputimage(-620, 30, block);
             // Clipping is library state that outlasts the case, so it is switched off before the
             // next one runs.
             hsetclip(0);
         }},
        {"putimage outside",
         [] {
             hsetclip(1);
             hputimage(-700, 30, block);
             hsetclip(0);
         }},
        {"sprite", [] { EGA_hputsprite(5, 5, 4, 4, sprite, mask); }},
        {"sprite clipped",
         [] {
             hsetclip(1);
             EGA_hputsprite(637, 5, 4, 4, sprite, mask);
             hsetclip(0);
         }},
        {"solidbar", [] { hsolidbarpxy(1, 1, 600, 400, 2); }},
        {"save and load",
         [] {
             EGA_hsaveregs();
             EGA_hloadregs();
         }},
    };
    for (const Case &c : cases) {
        // The cases share one adapter with no reset in between, so a register left changed can
        // also show up under later names; the first failure is the one to look at.
        c.run();
        EXPECT_EQ(seq_register(2), 0x0F) << c.name;
        const struct {
            uint8_t index, value;
        } gc[] = {{0, 0x00}, {1, 0x00}, {3, 0x00}, {4, 0x00}, {5, 0x00}, {8, 0xFF}};
        for (auto r : gc)
            EXPECT_EQ(gc_register(r.index), r.value) << c.name << " GC " << (int)r.index;
    }
}

TEST_F(EgaDriverTest, FarMemoryHelpers) {
    unsigned char a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {0x80, 0, 0, 0, 0, 0, 0x40};
    // Bytes are ORed into the first argument: 0x80 with 1 gives 0x81, and 0x40 with 7 gives 0x47.
    // Seven is odd, so the last byte also has to be handled when the work is done in words.
    farmemadd(b, a, 7);
    const unsigned char ored[7] = {0x81, 2, 3, 4, 5, 6, 0x47};
    EXPECT_EQ(memcmp(b, ored, 7), 0);
    unsigned char c[7] = {};
    farmemcpy(c, a, 7);
    EXPECT_EQ(memcmp(c, a, 7), 0);
    // The buffer is 128K, so an address 64K past its start still lies inside it.
    std::vector<unsigned char> big(0x20000);
    EXPECT_EQ(_incseg_es(big.data()), big.data() + 0x10000);
}

} // namespace
