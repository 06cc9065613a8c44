// Whole runs of fullconv, stripconv and stripview, headless: the files they
// write byte by byte, what they show (snapshots against the same drawing done
// here), their exit status and messages, and what they refuse. One round trip
// goes through netpbm, an encoder that is not ours.
#include <ostream>
#include <png.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/netpbm.h"
#include "tests/support/process.h"
#include "tests/tools/pcx_encoder.h"
#include "tests/tools/tools_fixture.h"

namespace {

using pcxtest::Picture;
using Bytes = std::vector<uint8_t>;

using support::Outcome;

// Runs a program in the current folder; stdout is dropped.
Outcome run_tool(const std::string &bin, const std::vector<std::string> &args) {
    std::vector<std::string> argv = {bin};
    argv.insert(argv.end(), args.begin(), args.end());
    return support::run({.argv = argv, .out = support::Keep::dropped});
}

// Snapshots go beside the test's folder, so that they are not among its files.
std::string snap(const char *file) {
    // No slash goes before ".snap", so the result names a sibling: for a test folder /tmp/t it is
    // /tmp/t.snap/0001.png. That keeps snapshots out of what files_here() lists.
    return std::filesystem::current_path().string() + ".snap/" + file;
}

// Runs a tool with snapshots on, for tests that then read snap("0001.png"). {"LOGO", "320", "100"}
// becomes --headless --snap DIR LOGO 320 100; tests that need no picture call run_tool() with
// --headless themselves.
Outcome headless(const std::string &bin, std::vector<std::string> args) {
    const std::string dir = std::filesystem::current_path().string() + ".snap";
    args.insert(args.begin(), {"--headless", "--snap", dir});
    // A snapshot left by an earlier run in the same folder could otherwise pass for this run's, as
    // when one test runs a tool several times in a loop.
    std::filesystem::remove_all(dir);
    return run_tool(bin, args);
}

// Folders are listed too, which the blocked-output test relies on. A set makes the comparison
// independent of the order in which the directory is read.
std::set<std::string> files_here() {
    std::set<std::string> names;
    for (auto &e : std::filesystem::directory_iterator("."))
        names.insert(e.path().filename());
    return names;
}

// A width of 0 stands for a picture that could not be read; expect_snapshot() refuses it before it
// touches the pixels.
struct Png {
    int width = 0, height = 0;
    Bytes rgb;
};

Png read_png(const std::string &path) {
    Png p;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // Set after the header is read and before the size is taken: PNG_IMAGE_SIZE counts 3 bytes a
    // pixel from this format, and libpng converts whatever the file holds to it.
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // The buffer is already sized here, so a failed read returns a fresh, empty Png rather than
    // one half filled.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Png{};
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    return p;
}

// What the adapter shows for a palette entry: its top 6 bits, widened again.
uint8_t shown(uint8_t v) {
    // 255 gives 63 and comes back as 255; 128 gives 32 and comes back as 128 | 2 = 130; 3 gives 0.
    // Source and snapshot values therefore agree only after this step.
    uint8_t v6 = v >> 2;
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

// Compares a snapshot, rows first..last, with colour numbers in a palette.
void expect_snapshot(const Png &snap, const std::function<int(int, int)> &colour,
                     const std::array<uint8_t, 48> &pal, int first, int last, const char *what) {
    // ASSERT leaves only this function, not the calling test. It also guards the indexing below,
    // which takes rows of 640 pixels for granted.
    ASSERT_EQ(snap.width, 640) << what;
    ASSERT_EQ(snap.height, 480) << what;
    // Reporting ends after five wrong pixels, so a picture that is wrong throughout doesn't flood
    // the log. The break below counts a pixel once even if all three components differ.
    int wrong = 0;
    for (int y = first; y <= last && wrong < 5; y++)
        for (int x = 0; x < 640 && wrong < 5; x++) {
            // Must be 0 to 15, since it indexes a palette of 16 entries of 3 bytes.
            int c = colour(x, y);
            for (int k = 0; k < 3; k++) {
                uint8_t got = snap.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + k];
                if (got != shown(pal[3 * c + k])) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") component " << k
                                  << " is " << int(got) << ", colour " << c << " gives "
                                  << int(shown(pal[3 * c + k]));
                    wrong++;
                    break;
                }
            }
        }
}

int32_t get32(const Bytes &b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a value of 128 or more shifted
    // by 24 would not fit a signed int.
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
}
int get16(const Bytes &b, size_t at) {
    // Low byte first, and never negative: E8 97 reads as 38888.
    return b[at] | b[at + 1] << 8;
}

// The block at `at` holds rows y0.. of the picture, `w` pixels wide.
void expect_block(const Bytes &file, size_t at, const Picture &pic, int y0, int w, int h,
                  const char *what) {
    // The 8 header bytes (width, height, a zero word, bytes a row) have to exist before get16()
    // may read them.
    ASSERT_GE(file.size(), at + 8) << what;
    EXPECT_EQ(get16(file, at), w) << what;
    EXPECT_EQ(get16(file, at + 2), h) << what;
    EXPECT_EQ(get16(file, at + 4), 0) << what;
    // Rounded up to whole bytes: 320 pixels take 40, 1 pixel takes 1. The sizes the tests expect
    // allow w / 8 + 1 bytes a row instead, so a width divisible by 8 leaves 4 * h spare bytes at
    // the block's end; they are not compared here.
    const int rowlen = (w + 7) / 8;
    EXPECT_EQ(get16(file, at + 6), rowlen) << what;
    ASSERT_GE(file.size(), at + 8 + 4 * h * rowlen) << what;
    // Planes are stored from 3 down to 0, each with all its rows together. In a 320 x 100 block,
    // plane 2, row 5, byte 7 lies (100 + 5) * 40 + 7 = 4207 bytes after the header.
    for (int p = 3; p >= 0; p--)
        for (int y = 0; y < h; y++) {
            // The line covers the full 640 pixels, of which only the first rowlen bytes are
            // compared. The callers pass widths of 320 and 640, so no byte is shared with pixels
            // right of the block.
            Bytes line = pcxtest::plane_line(pic, y0 + y, p, 80);
            for (int x = 0; x < rowlen; x++) {
                size_t off = at + 8 + static_cast<size_t>((3 - p) * h + y) * rowlen + x;
                ASSERT_EQ(file[off], line[x])
                    << what << ": plane " << p << " row " << y0 + y << " byte " << x;
            }
        }
}

class RunsTest : public ToolsTest {
  protected:
    // A picture with colour 6 (255, 128, 3): the adapter keeps (252, 128, 0).
    Picture picture(uint32_t seed = 21) {
        Picture pic = pcxtest::pattern(640, 480, seed);
        // Entry 6 starts at byte 6 * 3 = 18. 255 and 3 both lose their low two bits, so a
        // converter that copied the palette unchanged would be caught.
        pic.palette[18] = 255, pic.palette[19] = 128, pic.palette[20] = 3;
        return pic;
    }
    // The palette as the PAL files hold it: the low two bits cleared and not filled again. 255
    // becomes 252 here, whereas shown() makes it 255 for comparison with a snapshot.
    static std::array<uint8_t, 48> kept(std::array<uint8_t, 48> pal) {
        for (auto &v : pal)
            v &= 0xFC;
        return pal;
    }
    void write_pcx(const std::string &name, const Picture &pic) {
        // A failure here ends the helper only; the test that called it carries on and fails on
        // what follows.
        ASSERT_TRUE(support::write_file(name, pcxtest::encode(pic)));
    }

    // The screen as this process's library draws it: the picture's rows
    // below `rows`, then `draw`.
    Planes drawn_here(const Picture &pic, int rows, const std::function<void()> &draw) {
        // Builds the expected screen in the test's own process, apart from the tool's run. The
        // result is colour numbers in planes; expect_snapshot() applies the palette later.
        start(pc::Adapter::vga);
        EXPECT_EQ(start_tools(3), 0);
        // Four planes one after another, 80 bytes a row. Rows from `rows` on stay zero, which is
        // colour 0.
        Planes planes(4 * kPlaneBytes, 0);
        for (int y = 0; y < rows; y++)
            for (int p = 0; p < 4; p++) {
                Bytes line = pcxtest::plane_line(pic, y, p, 80);
                std::copy(line.begin(), line.end(), planes.begin() + p * kPlaneBytes + y * 80);
            }
        // The picture must be on the screen before draw() runs, since the text goes over it, and
        // the planes are read back only after both.
        write_planes(planes);
        draw();
        return read_planes();
    }
};

// What the converters cannot keep is said on stderr; the files are written.
TEST_F(RunsTest, RowsAndPixelsBeyondWhatIsDrawnAreWarnedAbout) {
    work_dir();
    write_pcx("PIC.pcx", picture());
    write_pcx("BIG.pcx", pcxtest::pattern(704, 496, 5));
    // The pair 401 and 400 brackets the limit: one row too many warns, the last drawable row does
    // not. The same holds for BIG against the 640 x 480 PIC.
    struct Case {
        const char *bin;
        std::vector<std::string> args;
        const char *says; // "" for no warning
    } cases[] = {
        {FULLCONV_BIN,
         {"PIC", "64", "401"},
         "fullconv: warning: only rows 0 to 399 of the picture are drawn; rows 400 to 400 of "
         "PIC are black"},
        {FULLCONV_BIN, {"PIC", "64", "400"}, ""},
        {STRIPCONV_BIN,
         {"BIG"},
         "stripconv: warning: BIG.pcx is 704 x 496 pixels; only its top-left 640 x 480 are kept"},
        {STRIPCONV_BIN, {"PIC"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
        Outcome r = headless(c.bin, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        // An empty text asks for the opposite: the word "warning" must not occur in stderr at all.
        if (*c.says)
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        EXPECT_FALSE(support::read_file(c.args[0] + ".GDF").empty());
    }
}

TEST_F(RunsTest, FullconvKeepsTheTopLeftRectangleAndReportsIt) {
    work_dir();
    Picture pic = picture();
    write_pcx("LOGO.pcx", pic);
    Outcome r = headless(FULLCONV_BIN, {"LOGO", "320", "100"});
    ASSERT_EQ(r.status, 0) << r.err;

    Bytes gdf = support::read_file("LOGO.GDF");
    // 4 bytes of length, 8 of header and 4 planes * 100 rows * 41 bytes: 16412. The 41 is 320 / 8
    // + 1, one more than the 40 bytes a row really takes.
    EXPECT_EQ(gdf.size(), 16412u);
    // The length field doesn't count its own 4 bytes.
    EXPECT_EQ(get32(gdf, 0), 16408);
    expect_block(gdf, 4, pic, 0, 320, 100, "LOGO.GDF");
    Bytes pal = support::read_file("LOGO.PAL");
    ASSERT_EQ(pal.size(), 48u);
    EXPECT_EQ(pal[18], 252);
    EXPECT_EQ(pal[19], 128);
    EXPECT_EQ(pal[20], 0);
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), kept(pic.palette).begin()));
    EXPECT_EQ(files_here(), (std::set<std::string>{"LOGO.GDF", "LOGO.PAL", "LOGO.pcx"}));

    // On the screen at the key: rows 0-399 of the picture and the report,
    // as the same library prints it here.
    Planes want = drawn_here(pic, 400, [] {
        hprintfxy(1, 23, "PCX NAME  : %s", "LOGO.pcx");
        hprintfxy(1, 24, "BUFFER    : %u", 16408u);
        hprintfxy(1, 25, "RGB       : ");
        hprintfxy(1, 26, "X / Y     : %d / %d", 320, 100);
        // One mark in each colour from 1 to 15, at columns 14 to 28. This comes last because
        // forecolor stays changed, and the lines above are to be printed in the colour set at the
        // start.
        for (int16_t i = 1; i < 16; i++) {
            _CW->forecolor = i;
            hprintfxy((int16_t)(i + 13), 25, "#");
        }
    });
    // The report really is there: the BUFFER line differs from the picture.
    int changed = 0;
    for (int x = 0; x < 17 * 8; x++)
        for (int y = 368; y < 384; y++)
            changed += pixel_of(want, x, y) != pic.at(x, y);
    EXPECT_GT(changed, 100);
    Png shot = read_png(snap("0001.png"));
    expect_snapshot(
        shot, [&](int x, int y) { return pixel_of(want, x, y); }, pic.palette, 0, 479,
        "the screen at the key");
}

// The sizes are kept as text because they serve both as command line arguments and as parts of the
// test's name.
struct Rect {
    const char *w, *h;
    int status;
    long gdf_size; // 0: no file
};

void PrintTo(const Rect &c, std::ostream *os) {
    *os << c.w << " x " << c.h;
}

class RectTest : public RunsTest, public ::testing::WithParamInterface<Rect> {};

TEST_P(RectTest, FullconvTakesRectanglesThatFitScreenAndRecord) {
    const Rect &c = GetParam();
    work_dir();
    write_pcx("PIC.pcx", picture());
    Outcome r = run_tool(FULLCONV_BIN, {"--headless", "PIC", c.w, c.h});
    EXPECT_EQ(r.status, c.status) << r.err;
    // Either the file exists with its exact size and a matching length field, or the run was
    // refused and the folder holds just the input.
    if (c.gdf_size) {
        Bytes gdf = support::read_file("PIC.GDF");
        EXPECT_EQ(static_cast<long>(gdf.size()), c.gdf_size);
        EXPECT_EQ(get32(gdf, 0), c.gdf_size - 4);
    } else {
        EXPECT_EQ(files_here(), std::set<std::string>{"PIC.pcx"});
        EXPECT_NE(r.err.find("fullconv: "), std::string::npos) << r.err;
    }
}

// A file takes 12 + 4 * h * (w / 8 + 1) bytes, and its record, 4 bytes less, may not pass 65535.
// 640 x 202 gives a record of 65456 and fits; 640 x 203 would need 65780, and 320 x 400 would need
// 65608. The other refusals are a side of 0 or one just beyond the screen.
INSTANTIATE_TEST_SUITE_P(Cases, RectTest,
                         ::testing::Values(Rect{"640", "202", 0, 65460}, Rect{"8", "480", 0, 3852},
                                           Rect{"1", "1", 0, 16}, Rect{"640", "203", 2, 0},
                                           Rect{"320", "400", 2, 0}, Rect{"641", "1", 2, 0},
                                           Rect{"1", "481", 2, 0}, Rect{"0", "10", 2, 0},
                                           Rect{"10", "0", 2, 0}),
                         [](const auto &info) {
                             return std::string("w") + info.param.w + "_h" + info.param.h;
                         });

TEST_F(RunsTest, StripconvWritesFourStripsAndFourPalettes) {
    work_dir();
    Picture pic = picture(5);
    write_pcx("VIEW.pcx", pic);
    Outcome r = headless(STRIPCONV_BIN, {"VIEW"});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes gdf = support::read_file("VIEW.GDF");
    ASSERT_EQ(gdf.size(), 155568u);
    for (int j = 0; j < 4; j++) {
        // Strips start 119 rows apart but hold 120, so neighbours share a row: strip 0 has rows 0
        // to 119, strip 1 rows 119 to 238, and strip 3 ends at row 476.
        size_t at = static_cast<size_t>(j) * (4 + 38888);
        EXPECT_EQ(get32(gdf, at), 38888) << "strip " << j;
        expect_block(gdf, at + 4, pic, 119 * j, 640, 120, "VIEW.GDF");
    }
    Bytes pal = support::read_file("VIEW.PAL");
    ASSERT_EQ(pal.size(), 192u);
    // One picture palette is expected four times over, so any index from 0 to 3 shows the same
    // colours.
    auto want = kept(pic.palette);
    for (int j = 0; j < 4; j++)
        EXPECT_TRUE(std::equal(want.begin(), want.end(), pal.begin() + 48 * j)) << "palette " << j;
    // It showed the whole picture.
    expect_snapshot(
        read_png(snap("0001.png")), [&](int x, int y) { return pic.at(x, y); }, pic.palette, 0, 479,
        "the screen at the key");
}

// A strip picture written here, independently of stripconv.
Bytes strip_file(const Picture &pic) {
    Bytes f;
    for (int j = 0; j < 4; j++) {
        // Pixel data fills 12 + 4 * 120 * 80 = 38412 of the 38892 bytes; the 480 left over stay
        // zero.
        Bytes rec(4 + 38888, 0);
        rec[0] = 38888 & 0xFF, rec[1] = 38888 >> 8;
        // Offsets count from the record's start, so the block header begins at 4. Height 120 and
        // row length 80 fit one byte each, and their high bytes keep the zero from the fill.
        rec[4] = 640 & 0xFF, rec[5] = 640 >> 8, rec[6] = 120, rec[10] = 80;
        for (int p = 3; p >= 0; p--)
            for (int y = 0; y < 120; y++) {
                // Row 119 * j + y repeats each strip's last row as the first of the next, the
                // layout expect_block() checks in stripconv's output.
                Bytes line = pcxtest::plane_line(pic, 119 * j + y, p, 80);
                std::copy(line.begin(), line.end(),
                          rec.begin() + 12 + static_cast<size_t>((3 - p) * 120 + y) * 80);
            }
        f.insert(f.end(), rec.begin(), rec.end());
    }
    return f;
}

// Palettes lie back to back without a header, so palette n starts at byte 48 * n.
Bytes palettes(const std::vector<std::array<uint8_t, 48>> &pals) {
    Bytes f;
    for (auto &p : pals)
        f.insert(f.end(), p.begin(), p.end());
    return f;
}

TEST_F(RunsTest, StripviewShowsThePictureInTheChosenPalette) {
    work_dir();
    Picture pic = picture(8);
    ASSERT_TRUE(support::write_file("PIC.GDF", strip_file(pic)));
    // Three different palettes, in a file not named after the picture: a viewer that ignored the
    // index or took PIC.PAL would show wrong colours. The values are multiples of 4, so they have
    // no low bits to lose; c also wraps, with c[8] = 288 & 0xFC = 32.
    std::array<uint8_t, 48> a{}, b{}, c{};
    for (int i = 0; i < 48; i++) {
        a[i] = static_cast<uint8_t>(i * 4);
        b[i] = static_cast<uint8_t>(252 - i * 4);
        c[i] = static_cast<uint8_t>((i * 36) & 0xFC);
    }
    ASSERT_TRUE(support::write_file("OTHER.PAL", palettes({a, b, c})));
    for (int index : {1, 2}) {
        Outcome r = headless(STRIPVIEW_BIN, {"PIC", "OTHER", std::to_string(index)});
        ASSERT_EQ(r.status, 0) << r.err;
        // Rows 477-479 are not part of a strip picture: colour 0 there.
        expect_snapshot(
            read_png(snap("0001.png")), [&](int x, int y) { return y < 477 ? pic.at(x, y) : 0; },
            index == 1 ? b : c, 0, 479, "the picture");
    }
}

TEST_F(RunsTest, RoundTripThroughNetpbm) {
    work_dir();
    if (std::system("command -v pnmquant >/dev/null && command -v ppmtopcx >/dev/null") != 0)
        FAIL() << "netpbm is not installed (./kit deps installs it)";
    // A picture of many colours, reduced to 16 and written by netpbm.
    ASSERT_TRUE(support::netpbm_picture(
        ".", [](int x, int y) { return static_cast<uint8_t>(((x / 40 + y / 30) % 3) * 100); }));
    ASSERT_EQ(run_tool(STRIPCONV_BIN, {"--headless", "PIC"}).status, 0);
    // Palette 1 serves as well as 0, since stripconv writes the same palette four times.
    Outcome r = headless(STRIPVIEW_BIN, {"PIC", "PIC", "1"});
    ASSERT_EQ(r.status, 0) << r.err;

    Bytes q = support::read_file("q.ppm");
    const std::string magic = "P6\n640 480\n255\n";
    // Checked before the header and pixels are indexed. The header must match to the byte, as the
    // pixels are taken to start right after it.
    ASSERT_GE(q.size(), magic.size() + 640 * 480 * 3);
    ASSERT_TRUE(std::equal(magic.begin(), magic.end(), q.begin()));
    const size_t base = magic.size();
    Png shot = read_png(snap("0001.png"));
    ASSERT_EQ(shot.width, 640);
    int wrong = 0;
    // Stops after row 476, the last one a strip picture holds. The index runs over components, so
    // i / 3 is the pixel and i / 3 / 640 its row.
    for (size_t i = 0; i < 640u * 477 * 3 && wrong < 5; i++)
        if (shot.rgb[i] != shown(q[base + i])) {
            ADD_FAILURE() << "pixel (" << (i / 3) % 640 << ", " << i / 3 / 640 << ")";
            wrong++;
        }
}

struct Usage {
    const char *program;
    std::vector<std::string> args;
    const char *says;
};

void PrintTo(const Usage &c, std::ostream *os) {
    *os << c.program;
    // The quotes make an empty argument visible in the test's output.
    for (const std::string &a : c.args)
        *os << " '" << a << "'";
}

class UsageTest : public RunsTest, public ::testing::WithParamInterface<Usage> {};

TEST_P(UsageTest, BadArgumentsGiveTheUsageAndStatus2) {
    const Usage &u = GetParam();
    work_dir();
    write_pcx("PIC.pcx", picture());
    // Any name other than the first two selects stripview, so a misspelt program in the table
    // would run that one.
    std::string bin = std::string(u.program) == "fullconv"    ? FULLCONV_BIN
                      : std::string(u.program) == "stripconv" ? STRIPCONV_BIN
                                                              : STRIPVIEW_BIN;
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), u.args.begin(), u.args.end());
    Outcome r = run_tool(bin, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("usage: ") + u.program), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(u.says), std::string::npos) << r.err;
    // The input is a good picture, so only the arguments can be the cause, and a refusal must
    // leave no output behind.
    EXPECT_EQ(files_here(), std::set<std::string>{"PIC.pcx"});
}

// Numbers must be numbers to their last character, which is why "1e2" is refused. "TREE.pcx" has
// exactly 8 characters, so there it is the dot and not the length that is wrong. The index in the
// test names keeps the many cases of one program apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(Usage{"fullconv", {}, "NAME, W and H are needed"},
                      Usage{"fullconv", {"PIC", "10"}, "NAME, W and H are needed"},
                      Usage{"fullconv", {"PIC", "10", "10", "10"}, "too many"},
                      Usage{"fullconv", {"PIC", "ten", "10"}, "W \"ten\" is not a number"},
                      Usage{"fullconv", {"PIC", "10", "-5"}, "H \"-5\" is not a number"},
                      Usage{"fullconv", {"PIC", "10", "1e2"}, "H \"1e2\""},
                      Usage{"fullconv", {"NINECHARS", "10", "10"}, "1 to 8 characters"},
                      Usage{"fullconv", {"", "10", "10"}, "1 to 8 characters"},
                      Usage{"fullconv", {"TREE.pcx", "10", "10"}, "NAME \"TREE.pcx\" must have"},
                      Usage{"stripconv", {"PIC.pcx"}, "NAME \"PIC.pcx\" must have"},
                      Usage{"stripview", {"S.GDF", "PIC", "1"}, "NAME \"S.GDF\""},
                      Usage{"stripview", {"PIC", "P.PAL", "1"}, "PALNAME \"P.PAL\""},
                      Usage{"fullconv", {"sub/PIC", "10", "10"}, "NAME \"sub/PIC\""},
                      Usage{"stripconv", {}, "NAME is needed"},
                      Usage{"stripconv", {"PIC", "PIC"}, "too many"},
                      Usage{"stripconv", {"NINECHARS"}, "1 to 8 characters"},
                      Usage{"stripview", {"PIC", "PIC"}, "INDEX are needed"},
                      Usage{"stripview", {"PIC", "PIC", "one"}, "INDEX \"one\""},
                      Usage{"stripview", {"PIC", "PIC", "256"}, "0 to 255"},
                      Usage{"stripview", {"NINECHARS", "PIC", "1"}, "NAME \"NINECHARS\""},
                      Usage{"stripview", {"PIC", "NINECHARS", "1"}, "PALNAME \"NINECHARS\""}),
    [](const auto &info) { return std::string(info.param.program) + std::to_string(info.index); });

struct BadInput {
    const char *what;
    // Puts the input into the current folder, so it may run only after work_dir(); it is called
    // once for each converter.
    std::function<void()> make;
    const char *says;
};

void PrintTo(const BadInput &c, std::ostream *os) {
    *os << c.what;
}

class BadInputTest : public RunsTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, ConvertersWriteNothingAndSayWhy) {
    const BadInput &b = GetParam();
    for (auto bin : {FULLCONV_BIN, STRIPCONV_BIN}) {
        work_dir();
        b.make();
        // Recorded rather than written out, because the cases differ in their input: no file, or
        // one spelled pic.pcx, PIC.PCX or PIC.pcx.
        std::set<std::string> before = files_here();
        std::vector<std::string> args = {"--headless", "PIC"};
        // Comparing with a std::string compares the text; two plain char pointers would be
        // compared by address.
        if (bin == std::string(FULLCONV_BIN)) args.insert(args.end(), {"64", "64"});
        Outcome r = run_tool(bin, args);
        EXPECT_EQ(r.status, 1) << bin;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << bin << ": " << r.err;
        EXPECT_EQ(files_here(), before) << bin;
    }
}

// The inputs pic.pcx and PIC.PCX also show that the name is found in another spelling: the error
// is about the format, not a missing file. The 300 bytes of 'x' are longer than a PCX header of
// 128, so their contents are at fault, while the empty file covers a header that can't be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(BadInput{"no PCX", [] {}, "cannot open PIC.pcx: No such file"},
                      BadInput{"a 256-colour PCX",
                               [] {
                                   pcxtest::Header h;
                                   h.bitpx = 8;
                                   h.nplanes = 1;
                                   support::write_file(
                                       "pic.pcx", pcxtest::encode(pcxtest::pattern(64, 64, 1), h));
                               },
                               "PIC.pcx is not a 16-colour PCX picture of four planes"},
                      BadInput{"not a PCX at all",
                               [] { support::write_file("PIC.PCX", Bytes(300, 'x')); },
                               "is not a 16-colour PCX"},
                      BadInput{"an empty file", [] { support::write_file("PIC.pcx", Bytes{}); },
                               "is not a 16-colour"}),
    [](const auto &info) { return name_of(info.param.what); });

struct Unwritable {
    const char *program;
    const char *blocked;
};

void PrintTo(const Unwritable &c, std::ostream *os) {
    *os << c.program << ", " << c.blocked << " blocked";
}

class UnwritableTest : public RunsTest, public ::testing::WithParamInterface<Unwritable> {};

// One output's name is taken by a folder: found before anything is written,
// and the other output's old file stays as it was.
TEST_P(UnwritableTest, OutputThatCannotBeWrittenLeavesTheOldFiles) {
    const Unwritable &u = GetParam();
    work_dir();
    write_pcx("PIC.pcx", picture());
    std::filesystem::create_directory(u.blocked);
    // The output that is not blocked gets old contents, so a converter that replaced one file
    // before finding the other blocked would show.
    const std::string other = std::string(u.blocked) == "PIC.GDF" ? "PIC.PAL" : "PIC.GDF";
    const Bytes old = {'o', 'l', 'd'};
    support::write_file(other, old);
    bool full = std::string(u.program) == "fullconv";
    std::vector<std::string> args = {"--headless", "PIC"};
    if (full) args.insert(args.end(), {"64", "64"});
    Outcome r = run_tool(full ? FULLCONV_BIN : STRIPCONV_BIN, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("cannot create ") + u.blocked + ": Is a directory"),
              std::string::npos)
        << r.err;
    // Comparing the whole listing also catches a temporary file left behind.
    EXPECT_EQ(files_here(), (std::set<std::string>{"PIC.pcx", u.blocked, other}));
    EXPECT_EQ(support::read_file(other), old);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableTest,
    ::testing::Values(Unwritable{"fullconv", "PIC.GDF"}, Unwritable{"fullconv", "PIC.PAL"},
                      Unwritable{"stripconv", "PIC.GDF"}, Unwritable{"stripconv", "PIC.PAL"}),
    [](const auto &info) {
        return std::string(info.param.program) + "_" + name_of(info.param.blocked);
    });

TEST_F(RunsTest, AnOldFileOfAnotherSpellingIsReplaced) {
    work_dir();
    write_pcx("PIC.pcx", picture());
    support::write_file("pic.gdf", Bytes(10, 1));
    support::write_file("Pic.Pal", Bytes(10, 1));
    ASSERT_EQ(run_tool(FULLCONV_BIN, {"--headless", "PIC", "64", "64"}).status, 0);
    // The old spellings remain and no PIC.GDF or PIC.PAL appears beside them, so the converter has
    // to look for a matching name before it creates one.
    EXPECT_EQ(files_here(), (std::set<std::string>{"PIC.pcx", "pic.gdf", "Pic.Pal"}));
    // 12 + 4 * 64 * 9 = 2316 bytes against the old 10, which proves that the contents were
    // replaced.
    EXPECT_EQ(support::read_file("pic.gdf").size(), 4u + 8 + 4 * 64 * 9);
    EXPECT_EQ(support::read_file("Pic.Pal").size(), 48u);
}

TEST_F(RunsTest, WithoutMemoryForTheBlockNothingIsWritten) {
    const struct {
        const char *bin;
        std::vector<std::string> args;
        // Prints the message as the tool is expected to; drawn_here() calls it once the picture is
        // in place.
        std::function<void()> text;
    } cases[] = {
        {FULLCONV_BIN, {"PIC", "320", "100"}, [] { hprintfxy(1, 23, "Memory Error"); }},
        {STRIPCONV_BIN,
         {"PIC"},
         [] {
             // Output mode and colour are set as the expected screen needs them; the comparison is
             // pixel by pixel, so matching words alone would not do.
             hsetoutputmode(&_putORfont16);
             _CW->forecolor = _colormap[0];
             hprintfxy(1, 24, "Memory Error");
         }},
    };
    for (const auto &c : cases) {
        work_dir();
        Picture pic = picture();
        write_pcx("PIC.pcx", pic);
        // 1000 bytes can't hold either block: fullconv needs 16408 for 320 x 100, stripconv 38888
        // for a strip.
        std::vector<std::string> args = {"--heap", "1000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = headless(c.bin, args);
        EXPECT_EQ(r.status, 1) << c.bin;
        EXPECT_EQ(files_here(), std::set<std::string>{"PIC.pcx"}) << c.bin;
        // fullconv draws rows 0 to 399 only, stripconv all 480; the message then lies over that
        // picture.
        int rows = c.bin == std::string(FULLCONV_BIN) ? 400 : 480;
        Planes want = drawn_here(pic, rows, c.text);
        expect_snapshot(
            read_png(snap("0001.png")), [&](int x, int y) { return pixel_of(want, x, y); },
            pic.palette, 0, 479, c.bin);
    }
}

TEST_F(RunsTest, WithoutTheVgaModeTheFirstDrawingStopsTheProgram) {
    work_dir();
    write_pcx("PIC.pcx", picture());
    // The arguments and the picture are good, so the adapter alone causes the stop, and it must
    // come before any output exists.
    Outcome r = run_tool(FULLCONV_BIN, {"--headless", "--adapter", "ega", "PIC", "64", "64"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Fatal error: Switch not selected!"), std::string::npos) << r.err;
    EXPECT_EQ(files_here(), std::set<std::string>{"PIC.pcx"});
}

struct BadStrip {
    const char *what;
    // Damages a good GDF and PAL in memory before they are written. Emptying either one means the
    // file is not written, with one exception made in the test.
    std::function<void(Bytes &gdf, Bytes &pal)> bend;
    std::vector<std::string> args;
    const char *says;
    // n whole strips cover 119 * n + 1 rows, because neighbours share one: 120 for one strip, 239
    // for two, 358 for three.
    int rows;         // rows drawn before the stop
    bool palette_set; // the palette was loaded before the stop
};

void PrintTo(const BadStrip &c, std::ostream *os) {
    *os << c.what;
}

class BadStripTest : public RunsTest, public ::testing::WithParamInterface<BadStrip> {};

TEST_P(BadStripTest, StripviewDrawsOnlyStripsReadWhole) {
    const BadStrip &b = GetParam();
    work_dir();
    Picture pic = picture(13);
    Bytes gdf = strip_file(pic),
          pal = palettes({pic.palette, pic.palette, pic.palette, pic.palette});
    b.bend(gdf, pal);
    // An emptied GDF normally means no file at all. The case called "an empty GDF" is recognised
    // by that text and gets a file of 0 bytes, so renaming it would change what it tests.
    if (!gdf.empty() || std::string(b.what) == "an empty GDF") support::write_file("PIC.GDF", gdf);
    if (!pal.empty()) support::write_file("PIC.PAL", pal);
    Outcome r = headless(STRIPVIEW_BIN, b.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    // The default colour 0 is black.
    std::array<uint8_t, 48> black{};
    // Rows that were not reached must show colour 0, so a strip drawn before it was found to be
    // bad fails here. Where the palette was never loaded, the screen must be black throughout.
    expect_snapshot(
        read_png(snap("0001.png")), [&](int x, int y) { return y < b.rows ? pic.at(x, y) : 0; },
        b.palette_set ? pic.palette : black, 0, 479, b.what);
}

void set32(Bytes &b, size_t at, uint32_t v) {
    // Low byte first, as get32() reads it: 38000 is written as 70 94 00 00.
    for (int k = 0; k < 4; k++)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
// Length field and block together, so strip j starts at j * kRecord and its block header 4 bytes
// later.
constexpr size_t kRecord = 4 + 38888;
const std::vector<std::string> kArgs = {"PIC", "PIC", "1"};

// The palette file cut at byte 90 keeps palette 0 whole but only 42 of the 48 bytes of palette 1.
// The 100 bytes cut from strip 3 are spare ones behind its pixels, yet the strip must be refused
// for its length. A row length of 200 in strip 1 would need 4 * 120 * 200 = 96000 bytes, far more
// than the record's 38888.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStripTest,
    ::testing::Values(
        BadStrip{"no GDF", [](Bytes &g, Bytes &) { g.clear(); }, kArgs, "cannot open PIC.GDF", 0,
                 true},
        BadStrip{"no PAL",
                 [](Bytes &, Bytes &) {},
                 {"PIC", "NONE", "0"},
                 "cannot open NONE.PAL",
                 0,
                 false},
        BadStrip{"a palette past the end",
                 [](Bytes &, Bytes &) {},
                 {"PIC", "PIC", "4"},
                 "PIC.PAL has no palette 4",
                 0,
                 false},
        BadStrip{"a palette cut short", [](Bytes &, Bytes &p) { p.erase(p.begin() + 90, p.end()); },
                 kArgs, "PIC.PAL has no palette 1", 0, false},
        BadStrip{"an empty GDF", [](Bytes &g, Bytes &) { g.clear(); }, kArgs, "PIC.GDF is empty", 0,
                 true},
        BadStrip{"a first record beyond 65535", [](Bytes &g, Bytes &) { set32(g, 0, 70000); },
                 kArgs, "not a strip picture", 0, true},
        BadStrip{"strip 2 of another length",
                 [](Bytes &g, Bytes &) { set32(g, 2 * kRecord, 38000); }, kArgs,
                 "strip 2 of PIC.GDF is 38000 bytes long", 239, true},
        BadStrip{"cut short in strip 3", [](Bytes &g, Bytes &) { g.erase(g.end() - 100, g.end()); },
                 kArgs, "strip 3 of PIC.GDF is cut short", 358, true},
        BadStrip{"two strips only",
                 [](Bytes &g, Bytes &) { g.erase(g.begin() + 2 * kRecord, g.end()); }, kArgs,
                 "ends after 2 strips", 239, true},
        BadStrip{"a block larger than its record",
                 [](Bytes &g, Bytes &) { g[kRecord + 4 + 6] = 200; }, kArgs,
                 "strip 1 of PIC.GDF is damaged", 120, true},
        // 4 planes x 32767 rows x 32767 bytes a row is past 32 bits.
        BadStrip{"a block of 32767 rows of 32767 bytes",
                 [](Bytes &g, Bytes &) {
                     // Height and row length of strip 0, each set to 0x7FFF. Their product with 4
                     // planes is 4294705156, above 2147483647, so a size worked out in a signed
                     // 32-bit int could seem small enough to fit.
                     for (size_t k : {4 + 2, 4 + 6}) {
                         g[k] = 0xFF;
                         g[k + 1] = 0x7F;
                     }
                 },
                 kArgs, "strip 0 of PIC.GDF is damaged", 0, true}),
    [](const auto &info) { return name_of(info.param.what); });

} // namespace
