// Image blocks: the layout to the byte, capture and draw at every alignment,
// clipping, sizes and refused headers.
#include <string>
#include <vector>

#include "tests/hanlib/hanlib_fixture.h"

namespace {

// Fixture for block tests: the library runs in mode 3 with two different full-screen patterns at
// hand. A test usually writes `source` to display memory, captures from it, writes `target`,
// draws, and compares the whole screen with `target` plus the pixels that should have moved.
class ImageTest : public HanlibTest {
  protected:
    void SetUp() override {
        HanlibTest::SetUp();
        ASSERT_EQ(start_hanlib(3), 0);
        source = pattern_planes(1);
        target = pattern_planes(2);
    }
    // himagesize is asked with corners from 0,0, yet the result also holds a block whose first
    // pixel starts inside a byte: it reserves (w + 14) / 8 bytes a row, so 20 pixels get 4 bytes
    // at any bit offset. The negated arguments to hgetimage mean absolute screen coordinates for x
    // and y and sizes for w and h. A zero stays window-relative, which is the same place while the
    // default window starts at 0,0.
    std::vector<unsigned char> capture(int x, int y, int w, int h) {
        std::vector<unsigned char> block(
            (size_t)himagesize(0, 0, (int16_t)(w - 1), (int16_t)(h - 1)));
        EXPECT_EQ(hgetimage((int16_t)-x, (int16_t)-y, (int16_t)-w, (int16_t)-h, block.data()), 0);
        return block;
    }
    // `target` with the w x h pixels of `source` at (sx, sy) copied to
    // (dx, dy), cut at the rectangle left..right, top..bottom.
    Planes moved(int sx, int sy, int w, int h, int dx, int dy, int left = 0, int top = 0,
                 int right = 639, int bottom = 479) const {
        Planes p = target;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                int x = dx + i, y = dy + j;
                // The cut applies to the destination only, and before the source is read, so sx +
                // i still counts columns that are skipped: a block drawn at x -13 shows its column
                // 13 at x 0.
                if (x < left || x > right || y < top || y > bottom) continue;
                set_pixel_of(p, x, y, pixel_of(source, sx + i, sy + j));
            }
        return p;
    }
    // Compares all planes of the whole screen, so a stray write beside the block fails the test
    // just as a wrong pixel inside it does.
    void expect_screen(const Planes &expected) {
        Planes now = read_planes();
        EXPECT_TRUE(now == expected) << "first difference at " << first_difference(now, expected);
    }
    Planes source, target;
};

// Header words are stored low byte first.
uint16_t word_at(const std::vector<unsigned char> &b, size_t off) {
    return (uint16_t)(b[off] | (b[off + 1] << 8));
}

TEST_F(ImageTest, BlockLayoutToTheByte) {
    write_planes(source);
    // 20 x 2 at x 13, y 1: bit offset 5, row length 4, 40 bytes.
    auto block = capture(13, 1, 20, 2);
    ASSERT_EQ(block.size(), 40u);
    // Four words: width 20, height 2, bit offset 13 & 7 = 5, row length 4.
    const unsigned char header[8] = {20, 0, 2, 0, 5, 0, 4, 0};
    EXPECT_EQ(memcmp(block.data(), header, 8), 0);
    size_t at = 8;
    // Planes are stored from 3 down to 0, each with its rows together. Pixels 13 to 32 lie in
    // bytes 1 to 4 of a row, and those bytes are stored whole and unshifted, including the 5 bits
    // before the first pixel and the 7 after the last.
    for (int plane = 3; plane >= 0; plane--)
        for (int row = 1; row <= 2; row++)
            for (int b = 1; b <= 4; b++, at++)
                EXPECT_EQ(block[at], source[plane * kPlaneBytes + row * 80 + b])
                    << "plane " << plane << " row " << row << " byte " << b;

    // 2 pixels at x 7 lie in two bytes; 1 pixel at x 7 in one.
    block = capture(7, 0, 2, 1);
    EXPECT_EQ(word_at(block, 4), 7);
    EXPECT_EQ(word_at(block, 6), 2);
    block = capture(7, 0, 1, 1);
    EXPECT_EQ(word_at(block, 4), 7);
    EXPECT_EQ(word_at(block, 6), 1);
    // With one byte per plane, block[8] belongs to plane 3 and block[11] to plane 0.
    EXPECT_EQ(block[8], source[3 * kPlaneBytes]);
    EXPECT_EQ(block[11], source[0]);
}

TEST_F(ImageTest, ImageSizes) {
    // Rows count as (640 + 14) / 8 = 81 bytes, enough for the worst bit offset: 8 + 4 x 81 x 120 =
    // 38888.
    EXPECT_EQ(himagesize(0, 0, 639, 119), 38888);
    EXPECT_EQ(himagesize(13, 0, 32, 1), 40);
    // A right edge left of the left edge is an error, returned and also left in _errorcode.
    EXPECT_EQ(himagesize(10, 10, 5, 20), -21);
    EXPECT_EQ(_errorcode, -21);
    // Negative corners are sizes, so this is a block of 1 x 1 pixel: one byte in each of 4 planes.
    EXPECT_EQ(himagesize(0, 0, -1, -1), 8 + 4 * 1);
    // The same 10 x 10 block at other colour depths. Two colours take a single plane of (10 + 14)
    // / 8 = 3 bytes a row; the deeper modes take 1, 2 or 3 bytes a pixel with no spare bits. When
    // maxcolor is -1, maxcolor24 tells the depth. A depth with no known layout gives -21.
    struct Case {
        int16_t maxcolor;
        int32_t maxcolor24, size;
    } cases[] = {{1, 1, 8 + 3 * 10},
                 {255, 255, 8 + 10 * 10},
                 {0x7FFF, 0x7FFF, 8 + 2 * 100},
                 {-1, 0x00FFFFFF, 8 + 3 * 100},
                 {7, 7, -21}};
    for (const Case &c : cases) {
        _hmaxcolor = c.maxcolor;
        _hmaxcolor24 = c.maxcolor24;
        EXPECT_EQ(himagesize(0, 0, 9, 9), c.size) << "colours " << c.maxcolor;
    }
}

TEST_F(ImageTest, TheShiftExamplesDrawTheSamePixels) {
    write_planes(source);
    auto block = capture(13, 1, 20, 2);
    // Drawn at 13 and 21 no shift, at 16 five to the left, at 23 two to the right.
    for (int x : {13, 21, 16, 23, 0, 7}) {
        write_planes(target);
        ASSERT_EQ(hputimage((int16_t)-x, -40, block.data()), 0);
        SCOPED_TRACE("drawn at x " + std::to_string(x));
        expect_screen(moved(13, 1, 20, 2, x, 40));
    }
    // Both blocks have bit offset 7 and go to offset 0, a shift of seven to the left. The two
    // pixels of the second lie in different bytes of the block and must meet in one screen byte.
    write_planes(source);
    auto one = capture(7, 3, 1, 1);
    auto two = capture(7, 3, 2, 1);
    write_planes(target);
    hputimage(-0, -9, one.data());
    hputimage(-8, -11, two.data());
    Planes expected = moved(7, 3, 1, 1, 0, 9);
    set_pixel_of(expected, 8, 11, pixel_of(source, 7, 3));
    set_pixel_of(expected, 9, 11, pixel_of(source, 8, 3));
    expect_screen(expected);
}

TEST_F(ImageTest, CaptureThenDrawAtEveryAlignment) {
    // Every bit offset against every screen offset and widths that end at
    // every bit: the block's pixels arrive and nothing around them changes.
    const int widths[] = {1, 2, 6, 7, 8, 9, 15, 16, 17, 30, 61};
    for (int sx = 40; sx < 48; sx++) {
        write_planes(source);
        std::vector<std::vector<unsigned char>> blocks;
        for (int w : widths)
            blocks.push_back(capture(sx, 5, w, 3));
        // Sixteen positions cover each bit offset twice, once from an even and once from an odd
        // byte address.
        for (int dx = 80; dx < 96; dx++) {
            write_planes(target);
            Planes expected = target;
            for (size_t k = 0; k < blocks.size(); k++) {
                // Blocks are 3 rows high and 4 apart, which leaves one untouched row between
                // neighbours to show a spill upwards or downwards.
                int dy = 10 + 4 * (int)k;
                hputimage((int16_t)-dx, (int16_t)-dy, blocks[k].data());
                for (int j = 0; j < 3; j++)
                    for (int i = 0; i < widths[k]; i++)
                        set_pixel_of(expected, dx + i, dy + j, pixel_of(source, sx + i, 5 + j));
            }
            SCOPED_TRACE("captured at " + std::to_string(sx) + ", drawn at " + std::to_string(dx));
            expect_screen(expected);
        }
    }
}

TEST_F(ImageTest, DrawingBackAtTheSamePlaceLeavesTheScreenUnchanged) {
    write_planes(source);
    // Captured and drawn at the same x, the block needs no shift, so this exercises the masks of
    // the first and last byte. The captures read the screen, not `source`, so damage from an
    // earlier draw would be carried along and still show at the end.
    for (int x = 0; x < 16; x++)
        for (int w : {1, 5, 8, 13, 24, 100}) {
            auto block = capture(x + 200, x * 3, w, 7);
            hputimage((int16_t) - (x + 200), (int16_t) - (x * 3), block.data());
        }
    expect_screen(source);
}

TEST_F(ImageTest, FullStripsAndBlocksLargerThan64K) {
    write_planes(source);
    auto strip = capture(0, 0, 640, 120);
    EXPECT_EQ(strip.size(), 38888u);
    // The header holds the real row length, 80 for a block that starts on a byte, although the
    // buffer was sized for 81. The drawing code has to step by the header's value.
    EXPECT_EQ(word_at(strip, 6), 80);
    write_planes(target);
    hputimage(0, -360, strip.data());
    expect_screen(moved(0, 0, 640, 120, 0, 360));

    // 150,000 bytes: rows cross the 64 KB steps of the walking pointers.
    write_planes(source);
    // At bit offset 3 a row takes 76 bytes, so the rows come to 4 x 76 x 480 = 145,920 bytes, more
    // than two steps of 64 KB. Drawing at x 30, bit offset 6, adds a shift to the right by three.
    auto big = capture(3, 0, 600, 480);
    ASSERT_GT(big.size(), 0x20000u);
    write_planes(target);
    hputimage(-30, 0, big.data());
    expect_screen(moved(3, 0, 600, 480, 30, 0));
    write_planes(source);
    auto whole = capture(0, 0, 640, 480);
    write_planes(target);
    hputimage(0, 0, whole.data());
    expect_screen(source);
}

TEST_F(ImageTest, BlocksAreRelativeToTheCurrentWindow) {
    write_planes(source);
    window_t w;
    // Positive coordinates count from the window's corner at 100,40, for the capture and the draw
    // alike: the block taken at 3,4 comes back at the corner itself.
    hsetwindowpxy(&w, 100, 40, 300, 200, 15, 0, nullptr);
    _CW = &w;
    std::vector<unsigned char> block((size_t)himagesize(0, 0, 9, 4));
    ASSERT_EQ(hgetimage(3, 4, 12, 8, block.data()), 0); // 10 x 5 at (103, 44)
    write_planes(target);
    ASSERT_EQ(hputimage(0, 0, block.data()), 0);
    // `w` is a local, so the current window goes back to the default one before `w` goes out of
    // scope.
    _CW = &_defwin;
    expect_screen(moved(103, 44, 10, 5, 100, 40));
}

TEST_F(ImageTest, CorruptHeadersAreRefusedAndTouchNothing) {
    write_planes(source);
    auto good = capture(13, 1, 20, 2);
    write_planes(target);
    // Each case spoils one header word, given by its byte offset: a width or height that is zero
    // or negative, a bit offset outside 0 to 7, and rows of 3 or 0 bytes where 20 pixels at bit
    // offset 5 need 4.
    struct Case {
        size_t field;
        uint16_t value;
    } cases[] = {{0, 0}, {0, 0x8000}, {2, 0}, {2, 0xFFFF}, {4, 8}, {4, 0xFFFF}, {6, 3}, {6, 0}};
    for (const Case &c : cases) {
        auto block = good;
        block[c.field] = (unsigned char)c.value;
        block[c.field + 1] = (unsigned char)(c.value >> 8);
        // Cleared for each case, so that the -21 checked below must come from this very call.
        _errorcode = 0;
        EXPECT_EQ(hputimage(-20, -20, block.data()), -21) << "field " << c.field;
        EXPECT_EQ(_errorcode, -21);
    }
    std::vector<unsigned char> before = good;
    // A refused capture must leave the caller's buffer as it was; only the return value tells of
    // the failure.
    EXPECT_EQ(hgetimage(10, 10, 5, 20, good.data()), -21);
    EXPECT_TRUE(good == before);
    expect_screen(target);
}

TEST(ImageFits, ABlockReadFromAFileMustHoldTheRowsItsHeaderAsksFor) {
    // A 20-pixel block at bit offset 5 spans 4 bytes a row: 8 + 4 planes x 3 rows x 4.
    struct Case {
        int16_t w, h, bitoff, rowlen;
        int32_t size;
        int16_t fits;
    } cases[] = {
        {20, 3, 5, 4, 56, 1},
        {20, 3, 5, 4, 55, 0}, // one byte short of the last row
        {20, 3, 5, 4, -1, 1}, // no size: the header alone
        {20, 3, 5, 3, 56, 0}, // rows too short for the width
        {20, 3, 8, 4, 56, 0},
        {0, 3, 5, 4, 56, 0},
        {20, -3, 5, 4, 56, 0},
        {1, 1, 0, 1, 7, 0},                     // less than a header
        {32767, 32767, 7, 32767, INT32_MAX, 0}, // rows beyond 32 bits
    };
    // The last case has a valid bit offset and ample row length, so only the size check can refuse
    // it: 8 + 4 x 32767 x 32767 is 4,294,705,164, which would wrap to -262,132 in a signed 32-bit
    // sum and seem to fit.
    for (const Case &c : cases) {
        // Words are split low byte first; the height -3 goes in as FD FF.
        unsigned char header[8] = {(unsigned char)c.w,      (unsigned char)(c.w >> 8),
                                   (unsigned char)c.h,      (unsigned char)(c.h >> 8),
                                   (unsigned char)c.bitoff, (unsigned char)(c.bitoff >> 8),
                                   (unsigned char)c.rowlen, (unsigned char)(c.rowlen >> 8)};
        EXPECT_EQ(himagefits(header, c.size), c.fits)
            << c.w << "x" << c.h << " at " << c.bitoff << ", rows of " << c.rowlen << ", " << c.size
            << " bytes";
    }
}

TEST_F(ImageTest, ClippingCutsBlocksAtTheClipWindow) {
    write_planes(source);
    auto block = capture(40, 10, 37, 9);
    // Clip window away from the screen edges: every side and alignment.
    hsetwindowpxy(&_fullscrwin, 101, 51, 300, 150, 15, 0, nullptr);
    // While clipping is on, _fullscrwin is the rectangle that cuts the drawing, so the bounds set
    // above are the ones given to moved().
    hsetclip(1);
    // Steps of 3 pass through all eight bit alignments. At dx 61 the block ends at x 97, wholly
    // left of the window; from 101 on, no column is lost. The three heights lose rows at the top
    // (45 keeps rows 51 to 53), lose none, and lose rows at the bottom (145 keeps 145 to 150).
    for (int dx = 101 - 40; dx <= 101 + 8; dx += 3)
        for (int dy : {45, 60, 145}) {
            write_planes(target);
            EXPECT_EQ(hputimage((int16_t)-dx, (int16_t)-dy, block.data()), 0);
            SCOPED_TRACE("drawn at " + std::to_string(dx) + "," + std::to_string(dy));
            expect_screen(moved(40, 10, 37, 9, dx, dy, 101, 51, 300, 150));
        }
    // The block's last column falls on 306 to 313, beyond 300, at each bit alignment.
    for (int dx = 270; dx < 278; dx++) {
        write_planes(target);
        hputimage((int16_t)-dx, -146, block.data()); // past the right and bottom edges
        expect_screen(moved(40, 10, 37, 9, dx, 146, 101, 51, 300, 150));
    }
    write_planes(target);
    EXPECT_EQ(hputimage(-400, -300, block.data()), 0); // wholly outside
    EXPECT_EQ(hputimage(-10, -300, block.data()), 0);
    expect_screen(target);
    // Left of the screen itself, through the driver.
    write_planes(target);
    hsetwindowpxy(&_fullscrwin, 0, 0, 639, 479, 15, 0, nullptr);
    // The public call would read -13 as the absolute column 13, so only the driver can be given an
    // x left of the screen. It takes width and height as arguments, and its data pointer therefore
    // starts at the bit offset word, 4 bytes into the block.
    EGA_hputimage(-13, 2, 37, 9, block.data() + 4);
    expect_screen(moved(40, 10, 37, 9, -13, 2));
    hsetclip(0);
}

TEST_F(ImageTest, WithClippingOffBlocksStopAtTheScreenEdges) {
    write_planes(source);
    auto block = capture(40, 10, 37, 9);
    for (int dx = 610; dx < 618; dx++) {
        write_planes(target);
        // Sequencer register 2, the map mask, is set to 0F so that the fill below reaches all four
        // planes.
        outport(0x3C4, 0x0F02);
        // Ten rows of marker bytes directly after the visible plane. Byte 80 of row 479 is the
        // first of them, so the columns past x 639 on the last visible row would overwrite it.
        pokefill(0xA000, kPlaneBytes, 0xA5, 800);
        hputimage((int16_t)-dx, -475, block.data());
        SCOPED_TRACE("drawn at " + std::to_string(dx));
        expect_screen(moved(40, 10, 37, 9, dx, 475));
        // Graphics controller register 4 selects plane 0 for the two reads that follow.
        outport(0x3CE, 0x0004);
        EXPECT_EQ(peekb(0xA000, kPlaneBytes), 0xA5);
        EXPECT_EQ(peekb(0xA000, kPlaneBytes + 799), 0xA5);
    }
    // Capture past the edges stores zeros for what is off the screen.
    write_planes(source);
    auto edge = capture(630, 478, 20, 4);
    EXPECT_EQ(word_at(edge, 6), 4); // bytes 78 to 81 of rows 478 to 481
    // Planes 3, 2 and 1 come first, each 4 rows of 4 bytes, so plane 0 starts at 8 + 48 = 56.
    const size_t plane0 = 8 + 3 * 4 * 4;
    EXPECT_EQ(edge[plane0 + 0], source[478 * 80 + 78]);
    EXPECT_EQ(edge[plane0 + 1], source[478 * 80 + 79]);
    EXPECT_EQ(edge[plane0 + 2], 0);
    EXPECT_EQ(edge[plane0 + 3], 0);
    EXPECT_EQ(edge[plane0 + 4], source[479 * 80 + 78]);
    // Rows 480 and 481 lie below the screen, so all eight bytes of them are zero.
    for (size_t i = plane0 + 8; i < plane0 + 16; i++)
        EXPECT_EQ(edge[i], 0) << i;
}

TEST_F(ImageTest, SpriteDrawsMaskedNibbles) {
    write_planes(target);
    // 3 x 2 pixels, colours 1..6, mask 101 / 011.
    const unsigned char data[3] = {0x12, 0x34, 0x56};
    const unsigned char mask[1] = {0xAC};
    EGA_hputsprite(7, 20, 3, 2, data, mask);
    Planes expected = target;
    set_pixel_of(expected, 7, 20, 1);
    set_pixel_of(expected, 9, 20, 3);
    set_pixel_of(expected, 8, 21, 5);
    set_pixel_of(expected, 9, 21, 6);
    expect_screen(expected);
    // Clipped: pixels past the clip window's right edge are skipped.
    write_planes(target);
    hsetclip(1);
    // The third column falls on x 640. Its colours 3 and 6 are dropped, but they still use up
    // their nibble and mask bit, or colour 5 would not land at 639,21.
    EGA_hputsprite(638, 20, 3, 2, data, mask);
    hsetclip(0);
    expected = target;
    set_pixel_of(expected, 638, 20, 1);
    set_pixel_of(expected, 639, 21, 5);
    expect_screen(expected);
}

} // namespace
