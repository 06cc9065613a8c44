// PCX decoding to the screen: pictures land in the planes as encoded, the row
// limits per adapter, the run-length codes, narrow, shifted and padded
// pictures, the palette, and the files refused before anything is drawn.
#include "tests/support/files.h"
#include "tests/tools/pcx_encoder.h"
#include "tests/tools/tools_fixture.h"

#include "tools/pcxview.h"
#include <ostream>

namespace {

using pcxtest::Picture;

// Each test builds a PCX file with the encoder, lets pcxview decode it, and reads the result back
// from the adapter's planes, registers or memory. view() does the common steps in one call. Tests
// that must set a register, take a snapshot or link another driver between starting the library
// and decoding go through the same steps themselves, in the same order: adapter, file, library,
// pcxview.
class PcxviewTest : public ToolsTest {
  protected:
    // Writes the file and decodes it on a started library.
    int16_t view(const std::vector<uint8_t> &file, int16_t maxy, int16_t mode = 3) {
        work_dir();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(support::write_file("PIC.PCX", file));
        EXPECT_EQ(start_tools(mode), 0);
        // The file is written as PIC.PCX and opened in lower case, so every test that goes through
        // here also needs the name to be found whatever its case.
        return pcxview("pic.pcx", maxy);
    }
};

// Colour of screen pixel (x, y) is the picture's where the picture reaches
// the screen and below row `rows`, 0 elsewhere.
void expect_screen(const Planes &screen, const Picture &pic, int rows, const char *what) {
    // Stops both loops after five mismatches; a picture that is wrong throughout would otherwise
    // report up to 307200 pixels.
    int wrong = 0;
    for (int y = 0; y < 480 && wrong < 5; y++)
        for (int x = 0; x < 640 && wrong < 5; x++) {
            // The tests for height and width come before at(), which does no range check of its
            // own. Pixels outside the picture must be 0, so stray drawing fails too.
            int want = (y < rows && y < pic.height && x < pic.width) ? pic.at(x, y) : 0;
            int got = pixel_of(screen, x, y);
            if (got != want) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << got
                              << ", expected " << want;
                wrong++;
            }
        }
}

struct Limit {
    pc::Adapter adapter;
    int16_t mode, maxy;
    // The number of rows expected on the screen, counted from row 0.
    int rows;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// place of a dump of its bytes.
void PrintTo(const Limit &c, std::ostream *os) {
    *os << adapter_name(c.adapter) << " mode " << c.mode << ", rows to " << c.maxy;
}

class RowLimitTest : public PcxviewTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(RowLimitTest, DrawsTheRowsTheCallerAndTheAdapterAllow) {
    const Limit &l = GetParam();
    // The adapter is chosen before view(), which starts the library on it.
    start(l.adapter);
    // The picture fills 640 by 480 in every case, so a smaller count of rows comes from the limit
    // and not from the picture.
    Picture pic = pcxtest::pattern(640, 480, 7);
    ASSERT_EQ(view(pcxtest::encode(pic), l.maxy, l.mode), 1);
    expect_screen(read_planes(), pic, l.rows, "screen");
    // The library's drawing finds all planes open to writes again.
    EXPECT_EQ(pc::vga::sequencer_register(2), 0x0F);
}

// A maxy of 1000 still gives 480 rows, and on the EGA 480 gives 350. With -5 nothing is drawn, yet
// pcxview must still return 1.
INSTANTIATE_TEST_SUITE_P(Cases, RowLimitTest,
                         ::testing::Values(Limit{pc::Adapter::vga, 3, 480, 480},
                                           Limit{pc::Adapter::vga, 3, 400, 400},
                                           Limit{pc::Adapter::vga, 3, 1000, 480},
                                           Limit{pc::Adapter::vga, 3, -5, 0},
                                           Limit{pc::Adapter::ega, 2, 480, 350}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so -5
                             // becomes "minus5". The adapter's name keeps the two cases with maxy
                             // 480 apart.
                             int m = info.param.maxy;
                             return std::string(adapter_name(info.param.adapter)) + "_maxy" +
                                    (m < 0 ? "minus" + std::to_string(-m) : std::to_string(m));
                         });

// One row of a picture 64 pixels wide: four plane lines of 8 bytes.
struct Stream {
    const char *what;
    std::vector<uint8_t> data;
    // Plane p's byte x is at p * 8 + x, so byte 3 of plane 1 is entry 11.
    std::vector<uint8_t> planes; // the 32 bytes of planes 0 to 3 as they land
};

void PrintTo(const Stream &c, std::ostream *os) {
    *os << c.what;
}

using Bytes = std::vector<uint8_t>;

// Codes for plane 0, then 0x11, 0x22, 0x33 throughout planes 1 to 3.
Bytes with_rest(Bytes plane0) {
    for (uint8_t b : {0x11, 0x22, 0x33}) {
        // 0xC8 is 0xC0 | 8, a run of eight bytes and so one whole plane line. The codes given for
        // plane 0 must therefore decode to exactly eight bytes, or the three runs land shifted.
        plane0.push_back(0xC8);
        plane0.push_back(b);
    }
    return plane0;
}

// The decoded counterpart of with_rest(): both arguments must hold eight bytes for the result to
// have the 32 that the test indexes. Plane 1 can be given because a run may spill into it.
Bytes lines(Bytes plane0, Bytes plane1 = Bytes(8, 0x11)) {
    plane0.insert(plane0.end(), plane1.begin(), plane1.end());
    for (uint8_t b : {0x22, 0x33})
        plane0.insert(plane0.end(), 8, b);
    return plane0;
}

class RunLengthTest : public PcxviewTest, public ::testing::WithParamInterface<Stream> {};

TEST_P(RunLengthTest, CodesPlaceTheirBytes) {
    const Stream &s = GetParam();
    std::array<uint8_t, 48> pal{};
    // With the default header, 64 pixels give (64 + 7) / 8 = 8 bytes a plane line, which the
    // streams below count on.
    Bytes file = pcxtest::header_bytes(64, 1, pal, {});
    file.insert(file.end(), s.data.begin(), s.data.end());
    ASSERT_EQ(view(file, 480), 1);
    for (int p = 0; p < 4; p++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(pc::vga::plane_byte(p, x), s.planes[p * 8 + x])
                << s.what << ": plane " << p << " byte " << x;
}

// Each stream decodes to 32 bytes in all. In the last one 0xCA is a run of ten: eight bytes of
// 0x5A fill plane 0, two begin plane 1, and 0xC6 0x11 supplies the six still wanted there.
INSTANTIATE_TEST_SUITE_P(
    Codes, RunLengthTest,
    ::testing::Values(
        Stream{"0xC5 0x0F is five times 0x0F", with_rest({0xC5, 0x0F, 0x01, 0x02, 0x03}),
               lines({0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x01, 0x02, 0x03})},
        Stream{"0xC0 places nothing and takes the byte after it",
               with_rest({0xC0, 0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}),
               lines({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})},
        Stream{"0x3F alone is itself once", with_rest({0x3F, 0xC7, 0x00}),
               lines({0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        Stream{"0xC1 0xC5 is the byte 0xC5 once", with_rest({0xC1, 0xC5, 0xC1, 0xFF, 0xC6, 0x80}),
               lines({0xC5, 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80})},
        Stream{"a run goes on into the next plane line",
               {0xCA, 0x5A, 0xC6, 0x11, 0xC8, 0x22, 0xC8, 0x33},
               lines(Bytes(8, 0x5A), {0x5A, 0x5A, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11})}),
    [](const auto &info) { return name_of(info.param.what); });

struct Shape {
    const char *what;
    int width;
    pcxtest::Header header;
};

void PrintTo(const Shape &c, std::ostream *os) {
    *os << c.what;
}

class ShapeTest : public PcxviewTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(ShapeTest, PixelsLandFromColumn0AndPaddingIsSkipped) {
    const Shape &s = GetParam();
    Picture pic = pcxtest::pattern(s.width, 30, 3);
    ASSERT_EQ(view(pcxtest::encode(pic, s.header), 480), 1);
    Planes screen = read_planes();
    expect_screen(screen, pic, 30, s.what);
    // Nothing beside the picture's own bytes, in any plane.
    const int need = (s.width + 7) / 8;
    // Catches padding copied to the screen: a picture 100 wide needs 13 bytes a line, so with
    // lines of 14 the byte at index 13 holds 0xA5 in the file and must stay 0 here. Row 30, just
    // below the picture, is checked as well.
    for (int p = 0; p < 4; p++)
        for (int y = 0; y < 31; y++)
            for (int x = need; x < 80; x++)
                ASSERT_EQ(screen[p * kPlaneBytes + y * 80 + x], 0)
                    << s.what << ": plane " << p << " row " << y << " byte " << x;
}

pcxtest::Header header_with(int16_t x1, int bplin) {
    pcxtest::Header h;
    h.x1 = x1;
    h.bplin = bplin;
    // Not zero, so that a padding byte drawn by mistake shows up. It has no effect where bplin is
    // 0, as the lines then have no spare bytes.
    h.padding = 0xA5;
    return h;
}

// 320 pixels need 40 bytes, so lines of 44 carry four of padding; 99 pixels need 13, so lines of
// 16 carry three. An x1 of 3 with width 99 makes x2 101, but the picture is still expected from
// column 0.
INSTANTIATE_TEST_SUITE_P(Pictures, ShapeTest,
                         ::testing::Values(Shape{"320 wide", 320, header_with(0, 0)},
                                           Shape{"100 wide, even lines", 100, header_with(0, 14)},
                                           Shape{"320 wide, padded lines", 320, header_with(0, 44)},
                                           Shape{"starting at x 16", 320, header_with(16, 0)},
                                           Shape{"starting at x 3, padded", 99,
                                                 header_with(3, 16)}),
                         [](const auto &info) { return name_of(info.param.what); });

TEST_F(PcxviewTest, RowsStartAtTheHeadersFirstRow) {
    pcxtest::Header h;
    h.y1 = 10;
    Picture pic = pcxtest::pattern(64, 5, 11);
    ASSERT_EQ(view(pcxtest::encode(pic, h), 480), 1);
    Planes screen = read_planes();
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 64; x++) {
            // y1 10 and five rows make y2 14, so screen row 10 shows picture row 0 and row 14
            // shows row 4.
            int want = (y >= 10 && y < 15) ? pic.at(x, y - 10) : 0;
            ASSERT_EQ(pixel_of(screen, x, y), want) << x << ", " << y;
        }
}

TEST_F(PcxviewTest, TheHeaderPaletteGoesIntoTheColoursRegisters) {
    Picture pic = pcxtest::pattern(16, 1, 1);
    // Values that six bits a component cannot all hold: 255 becomes 63 and reads back as 252, 128
    // becomes 32 and reads back as 128, and 3 becomes 0.
    pic.palette[3 * 6] = 255;
    pic.palette[3 * 6 + 1] = 128;
    pic.palette[3 * 6 + 2] = 3;
    work_dir();
    ASSERT_TRUE(support::write_file("PIC.PCX", pcxtest::encode(pic)));
    ASSERT_EQ(start_tools(3), 0);
    union REGS r = {};
    // Video BIOS function 0x10, subfunction 0: BL names the palette register, here 1, and BH is
    // its new value, 0x2A.
    r.x.ax = 0x1000; // palette register 1 away from its default
    r.x.bx = 0x2A01;
    int86(0x10, &r, &r);

    ASSERT_EQ(pcxview("PIC.PCX", 480), 1);
    EXPECT_EQ(pc::vga::attribute_register(1), 1) << "palette registers back at their defaults";
    EXPECT_EQ(pc::vga::attribute_register(6), 0x14);
    for (int16_t i = 0; i < 16; i++) {
        // Starts at 1, which no expected component equals, so a call that fills in nothing cannot
        // pass.
        rgbpalette_t rgb = {1, 1, 1};
        hgetrgbpalette(hgetpalette(i), &rgb);
        if (i == 6) {
            EXPECT_EQ(rgb.red, 252);
            EXPECT_EQ(rgb.green, 128);
            EXPECT_EQ(rgb.blue, 0);
        } else {
            EXPECT_EQ(rgb.red, pic.palette[3 * i] & 0xFC) << i;
            EXPECT_EQ(rgb.green, pic.palette[3 * i + 1] & 0xFC) << i;
            EXPECT_EQ(rgb.blue, pic.palette[3 * i + 2] & 0xFC) << i;
        }
    }
    // Colour 6 is shown through DAC entry 20, since palette register 6 holds 0x14.
    auto dac = pc::vga::dac_entry(20);
    EXPECT_EQ(dac[0], 63);
    EXPECT_EQ(dac[1], 32);
    EXPECT_EQ(dac[2], 0);
}

TEST_F(PcxviewTest, AShortFileKeepsTheRowsDecodedSoFar) {
    Picture pic = pcxtest::pattern(640, 100, 5);
    // The encoding of the first 40 rows, and a little of the 41st.
    std::vector<uint8_t> head = pcxtest::header_bytes(640, 100, pic.palette, {});
    // The same order as encode(): four plane lines for each row, 80 bytes each for 640 pixels.
    for (int y = 0; y < 40; y++)
        for (int p = 0; p < 4; p++)
            pcxtest::encode_run(head, pcxtest::plane_line(pic, y, p, 80));
    head.push_back(0xC5); // a run whose byte is missing
    // A file that ends early still counts as shown, so the result is 1 and not an error.
    ASSERT_EQ(view(head, 480), 1);
    expect_screen(read_planes(), pic, 40, "cut after 40 rows");
    EXPECT_EQ(pc::vga::sequencer_register(2), 0x0F);
}

struct Bad {
    const char *what;
    // Changes one header field before encoding; a plain function pointer is enough because the
    // lambdas capture nothing.
    void (*bend)(pcxtest::Header &);
};

void PrintTo(const Bad &c, std::ostream *os) {
    *os << c.what;
}

class RefusedTest : public PcxviewTest, public ::testing::WithParamInterface<Bad> {};

TEST_P(RefusedTest, NothingIsDrawnAndNoColourChanges) {
    pcxtest::Header h;
    GetParam().bend(h);
    Picture pic = pcxtest::pattern(64, 8, 2);
    std::vector<uint8_t> file = pcxtest::encode(pic, h);
    // This case is known by its text, which must match the entry in the list below. Its header
    // stays valid but is cut to 100 of its 128 bytes.
    if (std::string(GetParam().what) == "short header") file.resize(100);
    work_dir();
    ASSERT_TRUE(support::write_file("PIC.PCX", file));
    ASSERT_EQ(start_tools(3), 0);
    // Taken after the library has started, so that only what pcxview itself does can make a
    // difference.
    Planes before = read_planes();
    // The pattern's colour 1 is 28, 240, 48, so loading its palette would put 7, 60, 12 into this
    // entry.
    auto dac = pc::vga::dac_entry(1);
    EXPECT_EQ(pcxview("PIC.PCX", 480), PCX_NOTPCX) << GetParam().what;
    EXPECT_EQ(first_difference(read_planes(), before), "none");
    EXPECT_EQ(pc::vga::dac_entry(1), dac);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RefusedTest,
    ::testing::Values(Bad{"manufacturer 5", [](pcxtest::Header &h) { h.manuf = 5; }},
                      Bad{"no run-length encoding", [](pcxtest::Header &h) { h.encod = 0; }},
                      Bad{"8 bits per pixel", [](pcxtest::Header &h) { h.bitpx = 8; }},
                      Bad{"one plane", [](pcxtest::Header &h) { h.nplanes = 1; }},
                      Bad{"three planes", [](pcxtest::Header &h) { h.nplanes = 3; }},
                      Bad{"first row above the screen", [](pcxtest::Header &h) { h.y1 = -2; }},
                      Bad{"short header", [](pcxtest::Header &) {}}),
    [](const auto &info) { return name_of(info.param.what); });

TEST_F(PcxviewTest, AnInvertedExtentIsRefused) {
    std::array<uint8_t, 48> pal{};
    std::vector<uint8_t> file = pcxtest::header_bytes(64, 8, pal, {});
    pcxtest::put16(file, 8, 0);  // x2 0 with x1 0: fine
    pcxtest::put16(file, 4, 10); // x1 10 > x2
    pcxheader_t h;
    pcxheader(file.data(), &h);
    EXPECT_EQ(pcxsupported(&h), 0);
    // x1 goes back to 0, which leaves the rows as the only thing wrong with the header.
    pcxtest::put16(file, 4, 0);
    pcxtest::put16(file, 6, 9); // y1 9 > y2 7
    pcxheader(file.data(), &h);
    EXPECT_EQ(pcxsupported(&h), 0);
}

TEST_F(PcxviewTest, MissingNamesAndFiles) {
    work_dir();
    ASSERT_EQ(start_tools(3), 0);
    EXPECT_EQ(pcxview(nullptr, 480), PCX_NOFILE);
    EXPECT_EQ(pcxview("NONE.PCX", 480), PCX_NOFILE);
}

// On the Hercules card all four plane lines of a row land on the same bytes,
// rows interleaved in four banks; at most 400 rows.
TEST_F(PcxviewTest, HerculesRowsAreInterleavedAndKeepTheLastPlane) {
    start(pc::Adapter::hercules);
    work_dir();
    Picture pic = pcxtest::pattern(640, 480, 9);
    ASSERT_TRUE(support::write_file("PIC.PCX", pcxtest::encode(pic)));
    // The tools have no Hercules driver: set the card up as the player's
    // library does and let the scroll at the start do nothing.
    linkhan(_stdhan_EGA_all_link);
    ASSERT_EQ(initstdhan(1), 0);
    static int scrolls = 0;
    // The lambda below can count without a capture because scrolls is static. A static also keeps
    // its value when the test is repeated in one process, hence the reset.
    scrolls = 0;
    _hscroll = [](int16_t, int16_t, int16_t, int16_t, int16_t) { scrolls++; };
    _hclrscr = [](int16_t, int16_t, int16_t, int16_t, int16_t) {};

    ASSERT_EQ(pcxview("PIC.PCX", 480), 1);
    EXPECT_EQ(scrolls, 1);
    int wrong = 0;
    for (int y = 0; y < 400 && wrong < 5; y++)
        for (int x = 0; x < 80 && wrong < 5; x++) {
            // Plane 3 is written last and overwrites the other three, so its line is what remains.
            uint8_t want = pcxtest::plane_line(pic, y, 3, 80)[x];
            // Row y is line y / 4 of bank y % 4, and the banks are 0x2000 bytes apart: row 5
            // starts at 80 + 0x2000 = 8272.
            uint8_t got = peekb(0xB000, (y / 4) * 80 + (y % 4) * 0x2000 + x);
            if (got != want) {
                ADD_FAILURE() << "row " << y << " byte " << x;
                wrong++;
            }
        }
    // Row 400 would start bank 0 at 100 * 80: untouched.
    for (int x = 0; x < 80; x++)
        EXPECT_EQ(peekb(0xB000, 8000 + x), 0);
}

} // namespace
