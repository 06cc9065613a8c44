// picconv on pictures made here: a photo-like one and a paletted one, one
// with transparency. What it writes is read back as the player would (the
// strips' planes, the palette as the adapter keeps it) and held against the
// source: the reserved entries keep their values, the colour error (as
// picconv states it) is below netpbm's (pnmcolormap 16, pnmremap -floyd) on the same pixels, and
// the files equal what stripconv and fullconv make of the PCX picconv writes.
#include <ostream>
#include <png.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/tools/pcx_encoder.h"
#include "tests/tools/png_file.h"
#include "tests/tools/tools_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    int width = 0, height = 0;
    Bytes data; // 3 bytes a pixel
};

// A smooth picture with fine noise, the kind a photograph is.
Rgb photo(int w, int h) {
    Rgb p{w, h, Bytes(static_cast<size_t>(w) * h * 3)};
    uint32_t s = 12345;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            s = s * 1664525u + 1013904223u;
            const int noise = static_cast<int>(s >> 28) - 8;
            const double sky = 0.5 + 0.5 * std::sin(x / 53.0 + y / 97.0);
            const int v[3] = {
                static_cast<int>(40 + 150 * sky + 50.0 * y / h),
                static_cast<int>(60 + 120 * std::cos(y / 41.0) * std::cos(x / 67.0) + 60),
                static_cast<int>(200 - 140.0 * y / h + 30 * sky)};
            for (int c = 0; c < 3; c++)
                p.data[(static_cast<size_t>(y) * w + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(v[c] + noise, 0, 255));
        }
    return p;
}

bool write_rgb_png(const std::string &path, const Rgb &p) {
    return write_png(path, p.width, p.height, p.data.data(), false);
}

// A paletted PNG of 40 colours in blocks; `pixels` gets what it shows.
bool write_paletted_png(const std::string &path, int w, int h, Rgb &pixels) {
    uint8_t map[40 * 3];
    for (int i = 0; i < 40; i++) {
        map[3 * i] = static_cast<uint8_t>(i * 6);
        map[3 * i + 1] = static_cast<uint8_t>(255 - i * 5);
        map[3 * i + 2] = static_cast<uint8_t>((i * 97) % 256);
    }
    Bytes index(static_cast<size_t>(w) * h);
    pixels = Rgb{w, h, Bytes(index.size() * 3)};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t i = static_cast<size_t>(y) * w + x;
            index[i] = static_cast<uint8_t>((x / 32 + (y / 24) * 7) % 40);
            std::memcpy(&pixels.data[i * 3], &map[index[i] * 3], 3);
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 40;
    return png_image_write_to_file(&image, path.c_str(), 0, index.data(), 0, map) != 0;
}

void write_ppm(const std::string &path, const Rgb &p) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << p.width << " " << p.height << "\n255\n";
    f.write(reinterpret_cast<const char *>(p.data.data()),
            static_cast<std::streamsize>(p.data.size()));
}

Rgb read_ppm(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    f >> magic >> w >> h >> max;
    f.get();
    Rgb p{w, h, Bytes(static_cast<size_t>(w) * h * 3)};
    f.read(reinterpret_cast<char *>(p.data.data()), static_cast<std::streamsize>(p.data.size()));
    if (magic != "P6" || max != 255 || !f) return Rgb{};
    return p;
}

uint8_t shown(uint8_t v) {
    const uint8_t v6 = v >> 2;
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

// The mean colour error over rows 0 to rows-1, as picconv states it: the
// distance in RGB between the colours seen at each pixel, the pixel taken
// with its eight neighbours (so dithering counts by the colour it makes).
double error_of(const Rgb &a, const Rgb &b, int rows) {
    const int w = a.width;
    double total = 0;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < w; x++) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(rows - 1, y + 1); yy++)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); xx++, n++)
                    for (int c = 0; c < 3; c++) {
                        const size_t i = (static_cast<size_t>(yy) * w + xx) * 3 + c;
                        sum[c] += a.data[i] - b.data[i];
                    }
            total += std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / n;
        }
    return total / (static_cast<double>(w) * rows);
}

int get16(const Bytes &b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// The colour numbers of the block at `at` into rows y0.. of `into`.
void decode_block(const Bytes &file, size_t at, int y0, std::vector<int> &into, int width) {
    const int w = get16(file, at), h = get16(file, at + 2), rowlen = get16(file, at + 6);
    for (int p = 3; p >= 0; p--)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t byte =
                    file[at + 8 + static_cast<size_t>((3 - p) * h + y) * rowlen + x / 8];
                if (byte >> (7 - x % 8) & 1)
                    into[static_cast<size_t>(y0 + y) * width + x] |= 1 << p;
            }
}

// What the player shows of a strip picture (rows 0 to 476) or a picture.
Rgb shown_gdf(const Bytes &gdf, const Bytes &pal, bool strip) {
    const int w = get16(gdf, 4), h = strip ? 477 : get16(gdf, 6);
    std::vector<int> colour(static_cast<size_t>(w) * 480, 0);
    const size_t record = 4 + static_cast<size_t>(gdf[0] | gdf[1] << 8 | gdf[2] << 16);
    for (int j = 0; j < (strip ? 4 : 1); j++)
        decode_block(gdf, record * j + 4, 119 * j, colour, w);
    Rgb p{w, h, Bytes(static_cast<size_t>(w) * h * 3)};
    for (size_t i = 0; i < static_cast<size_t>(w) * h; i++)
        for (int c = 0; c < 3; c++)
            p.data[i * 3 + c] = shown(pal[static_cast<size_t>(colour[i]) * 3 + c]);
    return p;
}

// Runs a program in the current folder, or in `dir`.
support::Outcome run(const std::vector<std::string> &argv, const std::string &dir = "") {
    return support::run({.argv = argv, .dir = dir});
}

const std::string kPicconv = PICCONV_BIN;

// The entries the player draws with, at the adapter's default values.
const struct {
    int entry;
    uint8_t r, g, b;
} kReserved[] = {
    {0, 0, 0, 0}, {4, 168, 0, 0}, {7, 168, 168, 168}, {8, 84, 84, 84}, {15, 252, 252, 252}};

class PicconvTest : public ToolsTest {};

struct Source {
    const char *name;
    bool paletted;
};

void PrintTo(const Source &c, std::ostream *os) {
    *os << c.name;
}

class PicconvSource : public PicconvTest, public ::testing::WithParamInterface<Source> {};

TEST_P(PicconvSource, StripKeepsTheReservedColoursBeatsNetpbmAndEqualsStripconv) {
    work_dir();
    Rgb source;
    if (GetParam().paletted)
        ASSERT_TRUE(write_paletted_png("in.png", 640, 480, source));
    else
        ASSERT_TRUE(write_rgb_png("in.png", source = photo(640, 480)));

    support::Outcome r = run({kPicconv, "--pcx", "in.png", "PIC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("PIC.GDF, PIC.PAL, PIC.PCX: 640 x 480 strip picture from in.png (640 x "
                         "480)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("mean colour error"), std::string::npos) << r.out;

    const Bytes gdf = support::read_file("PIC.GDF"), pal = support::read_file("PIC.PAL");
    ASSERT_EQ(gdf.size(), 155568u);
    ASSERT_EQ(pal.size(), 192u);
    for (int j = 1; j < 4; j++)
        EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 48, pal.begin() + 48 * j)) << j;
    for (const auto &k : kReserved) {
        EXPECT_EQ(pal[k.entry * 3], k.r) << "entry " << k.entry;
        EXPECT_EQ(pal[k.entry * 3 + 1], k.g) << "entry " << k.entry;
        EXPECT_EQ(pal[k.entry * 3 + 2], k.b) << "entry " << k.entry;
    }
    for (uint8_t v : pal)
        EXPECT_EQ(v % 4, 0);
    std::string listed = "palette:";
    for (int i = 0; i < 48; i += 3) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02x%02x%02x", pal[i], pal[i + 1], pal[i + 2]);
        listed += hex;
    }
    EXPECT_NE(r.out.find(listed + "\n"), std::string::npos) << r.out;

    // netpbm's 16 colours on the same pixels, as the screen would show them.
    write_ppm("in.ppm", source);
    // Each program's output is a file the next one reads.
    auto netpbm_to = [](const char *writes, const std::vector<std::string> &argv) {
        const support::Outcome r = support::run({.argv = argv, .err = support::Keep::dropped});
        return r.status == 0 && support::write_file(writes, r.out);
    };
    ASSERT_TRUE(netpbm_to("map.ppm", {"pnmcolormap", "16", "in.ppm"}) &&
                netpbm_to("netpbm.ppm", {"pnmremap", "-floyd", "-mapfile=map.ppm", "in.ppm"}))
        << "netpbm is not installed (./kit deps installs it)";
    Rgb netpbm = read_ppm("netpbm.ppm");
    ASSERT_EQ(netpbm.width, 640);
    for (auto &v : netpbm.data)
        v = shown(v);
    const double ours = error_of(source, shown_gdf(gdf, pal, true), 477),
                 theirs = error_of(source, netpbm, 477);
    EXPECT_LT(ours, theirs);
    RecordProperty("picconv_error", std::to_string(ours));
    RecordProperty("netpbm_error", std::to_string(theirs));

    // stripconv on the PCX picconv wrote makes the same two files.
    std::filesystem::create_directory("again");
    std::filesystem::copy_file("PIC.PCX", "again/PIC.PCX");
    ASSERT_EQ(run({STRIPCONV_BIN, "--headless", "PIC"}, "again").status, 0);
    EXPECT_EQ(support::read_file("again/PIC.GDF"), gdf);
    EXPECT_EQ(support::read_file("again/PIC.PAL"), pal);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicconvSource,
                         ::testing::Values(Source{"photo", false}, Source{"paletted", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A picture with a transparent half and another shape than the screen's:
// scaled to fit, the rest and the transparent part in the background colour;
// the entries freed with --keep none are the quantizer's to choose.
TEST_F(PicconvTest, SizedPictureFitsLaysAlphaOnTheBackgroundAndEqualsFullconv) {
    work_dir();
    const int w = 400, h = 100;
    Bytes rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / w), p[1] = 200, p[2] = 40;
            p[3] = x < w / 2 ? 255 : 0;
        }
    ASSERT_TRUE(write_png("in.png", w, h, rgba.data(), true));

    // 400 x 100 into 200 x 100: 200 x 50, rows 25 to 74.
    support::Outcome r = run({kPicconv, "--size", "200", "100", "--keep", "none", "--background",
                              "0000fc", "--pcx", "in.png", "FACE"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes gdf = support::read_file("FACE.GDF"), pal = support::read_file("FACE.PAL");
    ASSERT_EQ(gdf.size(), 4u + 8 + 4 * 100 * 26);
    ASSERT_EQ(pal.size(), 48u);
    EXPECT_EQ(get16(gdf, 4), 200);
    EXPECT_EQ(get16(gdf, 6), 100);
    const Rgb shown_picture = shown_gdf(gdf, pal, false);
    auto at = [&](int x, int y) {
        const uint8_t *p = &shown_picture.data[(static_cast<size_t>(y) * 200 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Background above, below and in the transparent half; the picture's
    // green on the left.
    for (auto xy : {std::pair{10, 5}, {190, 95}, {150, 50}})
        EXPECT_EQ(at(xy.first, xy.second), (std::array<int, 3>{0, 0, 255}))
            << xy.first << ", " << xy.second;
    const auto left = at(50, 50);
    EXPECT_NEAR(left[1], 200, 12);
    EXPECT_LT(left[2], 80);

    std::filesystem::create_directory("again");
    std::filesystem::copy_file("FACE.PCX", "again/FACE.PCX");
    ASSERT_EQ(run({FULLCONV_BIN, "--headless", "FACE", "200", "100"}, "again").status, 0);
    EXPECT_EQ(support::read_file("again/FACE.GDF"), gdf);
    EXPECT_EQ(support::read_file("again/FACE.PAL"), pal);
}

struct Refusal {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *says;
};

void PrintTo(const Refusal &c, std::ostream *os) {
    *os << c.name;
}

class PicconvRefusal : public PicconvTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PicconvRefusal, SaysWhyAndWritesNothing) {
    work_dir();
    ASSERT_TRUE(write_rgb_png("in.png", photo(64, 48)));
    { std::ofstream("text.png") << "not a picture\n"; }
    ASSERT_EQ(mkfifo("fifo.png", 0600), 0); // nobody writes it: an open that waits hangs
    std::vector<std::string> argv = {kPicconv};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    // A refusal is at once; a run that waits (on the FIFO) is ended.
    support::Outcome r = support::run({.argv = argv, .time_limit = 30});
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    for (auto &e : std::filesystem::directory_iterator("."))
        EXPECT_TRUE(e.path().extension() == ".png" || e.path().extension() == ".txt") << e.path();
}

// A PNG of 44 bytes whose text chunk claims 2 GB: refused as damaged, and its
// claim never held in memory (the peak is that of any small picture).
TEST_F(PicconvTest, ATextChunkThatClaimsGigabytesTakesNoMemory) {
    work_dir();
    auto chunk = [](const char *type, const std::string &data, uint32_t length) {
        std::string c;
        for (int shift = 24; shift >= 0; shift -= 8)
            c += static_cast<char>(length >> shift & 0xFF);
        c += type;
        c += data;
        return c;
    };
    const std::string ihdr("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13);
    std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr, 13) + "\x90\x77\x53\xde";
    png += chunk("tEXt", std::string("k\0v", 3), 0x7FFFFF00u);
    ASSERT_EQ(png.size(), 44u);
    support::write_file("bomb.png", png);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(kPicconv.c_str(), "picconv", "bomb.png", "B", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage used {};
    ASSERT_EQ(wait4(pid, &status, 0, &used), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(used.ru_maxrss, 64 * 1024) << "peak resident memory in KB";
    EXPECT_FALSE(std::filesystem::exists("B.GDF"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PicconvRefusal,
    ::testing::Values(
        Refusal{"no_name", {"in.png"}, 2, "picconv: IN.png and NAME are needed"},
        Refusal{"long_name", {"in.png", "PICTURE12"}, 2, "NAME \"PICTURE12\" must have 1 to 8"},
        Refusal{"too_wide",
                {"--size", "641", "10", "in.png", "P"},
                2,
                "W \"641\" is not a number from 0 to 640"},
        Refusal{"too_large",
                {"--size", "640", "300", "in.png", "P"},
                2,
                "takes 97208 bytes, more than the 65535"},
        Refusal{"strip_and_size",
                {"--strip", "--size", "10", "10", "in.png", "P"},
                2,
                "--strip and --size exclude each other"},
        Refusal{"at_without_size", {"--at", "0", "0", "in.png", "P"}, 2, "--at goes with --size"},
        Refusal{"off_the_screen",
                {"--size", "100", "100", "--at", "600", "0", "in.png", "P"},
                2,
                "a 100 x 100 picture at (600, 0) goes beyond the 640 x 480 screen"},
        Refusal{
            "bad_keep", {"--keep", "0,16", "in.png", "P"}, 2, "--keep takes entries from 0 to 15"},
        Refusal{"bad_dither", {"--dither", "maybe", "in.png", "P"}, 2, "--dither takes on or off"},
        Refusal{"bad_background",
                {"--background", "12345", "in.png", "P"},
                2,
                "--background takes a colour"},
        Refusal{
            "unknown_option", {"--colours", "8", "in.png", "P"}, 2, "unknown option '--colours'"},
        Refusal{"missing_png", {"none.png", "P"}, 1, "picconv: cannot read none.png:"},
        Refusal{"not_a_png", {"text.png", "P"}, 1, "picconv: cannot read text.png:"},
        Refusal{"a_fifo", {"fifo.png", "P"}, 1, "cannot read fifo.png: not a regular file"},
        Refusal{"a_fifo_as_the_palette",
                {"--palette", "fifo.png", "0", "in.png", "P"},
                1,
                "cannot read fifo.png"},
        Refusal{"a_folder", {".", "P"}, 1, "cannot read .: Is a directory"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
