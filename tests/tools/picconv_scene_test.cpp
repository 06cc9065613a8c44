// picconv's scenes: several pictures with one palette, pictures mapped onto a
// palette made before, and transparent parts turned into a colour of their
// own. The pictures are real ones (from the emscripten package the tests
// install), cut to the sizes a scene has; what picconv writes is decoded
// here from the GDF and PAL files, as the adapter would show it.
#include <ostream>
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/tools/png_file.h"
#include "tests/tools/tools_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
    int width = 0, height = 0;
    Bytes rgba; // 4 bytes a pixel
};

bool read_rgba(const std::string &path, Picture &p) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr) != 0;
}

bool write_rgba(const std::string &path, const Picture &p) {
    return write_png(path, p.width, p.height, p.rgba.data(), true);
}

Picture crop(const Picture &in, int x0, int y0, int w, int h) {
    Picture out{w, h, Bytes(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; y++)
        std::memcpy(&out.rgba[static_cast<size_t>(y) * w * 4],
                    &in.rgba[(static_cast<size_t>(y0 + y) * in.width + x0) * 4],
                    static_cast<size_t>(w) * 4);
    return out;
}

int get16(const Bytes &b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// The colour numbers of a GDF file's pictures as the player draws them: a
// strip picture's four strips at rows 0, 119, 238, 357 (477 rows), or one
// picture.
std::vector<int> colours_of(const Bytes &gdf, bool strip, int &w, int &h) {
    w = get16(gdf, 4);
    h = strip ? 477 : get16(gdf, 6);
    std::vector<int> colour(static_cast<size_t>(w) * (strip ? 480 : h), 0);
    const size_t record = 4 + static_cast<size_t>(gdf[0] | gdf[1] << 8 | gdf[2] << 16);
    for (int j = 0; j < (strip ? 4 : 1); j++) {
        const size_t at = record * j + 4;
        const int bw = get16(gdf, at), bh = get16(gdf, at + 2), rowlen = get16(gdf, at + 6);
        for (int p = 3; p >= 0; p--)
            for (int y = 0; y < bh; y++)
                for (int x = 0; x < bw; x++)
                    if (gdf[at + 8 + static_cast<size_t>((3 - p) * bh + y) * rowlen + x / 8] >>
                            (7 - x % 8) &
                        1)
                        colour[static_cast<size_t>(119 * j + y) * w + x] |= 1 << p;
    }
    colour.resize(static_cast<size_t>(w) * h);
    return colour;
}

uint8_t shown(uint8_t v) {
    const uint8_t v6 = v >> 2;
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

// The mean colour error as seen, over the pixels of `source` (cut to the
// rows shown): each pixel with its eight neighbours, as the eye blends
// dithered dots.
double seen_error(const Picture &source, const std::vector<int> &colour, const Bytes &pal, int w,
                  int h) {
    double total = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); yy++)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); xx++, n++) {
                    const size_t i = static_cast<size_t>(yy) * w + xx;
                    for (int c = 0; c < 3; c++)
                        sum[c] += source.rgba[i * 4 + c] -
                                  shown(pal[static_cast<size_t>(colour[i]) * 3 + c]);
                }
            total += std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / n;
        }
    return total / (static_cast<double>(w) * h);
}

support::Outcome run(const std::vector<std::string> &argv) {
    return support::run({.argv = argv});
}

const std::string kPicconv = PICCONV_BIN;
const std::string kPictures = "/usr/share/emscripten/tests/";

class PicconvSceneTest : public ToolsTest {};

// A background, a figure and a face, cut from three pictures. Each one's
// error against the scene's palette is held against its error with a
// palette of its own (picconv on it alone).
TEST_F(PicconvSceneTest, OnePaletteKeepsTheReservedEntriesAndEachPictureNearItsOwn) {
    work_dir();
    Picture back, figure, face;
    ASSERT_TRUE(read_rgba(kPictures + "s3tc.png", back));
    ASSERT_TRUE(read_rgba(kPictures + "gl_ps.png", figure));
    ASSERT_TRUE(read_rgba(kPictures + "screenshot-gray-purple.png", face));
    ASSERT_EQ(back.width, 640);
    ASSERT_EQ(back.height, 480);
    const struct {
        const char *name;
        Picture picture;
        std::vector<std::string> size;
    } scene[] = {
        {"BACK", back, {"--strip"}},
        {"FIG", crop(figure, 220, 150, 200, 150), {"--size", "200", "150"}},
        {"FACE", crop(face, 270, 190, 96, 96), {"--size", "96", "96"}},
    };
    std::vector<std::string> argv = {kPicconv, "--scene"};
    for (const auto &p : scene) {
        ASSERT_TRUE(write_rgba(std::string(p.name) + ".png", p.picture));
        argv.insert(argv.end(), p.size.begin(), p.size.end());
        argv.push_back(std::string(p.name) + ".png");
        argv.push_back(p.name);
    }
    support::Outcome r = run(argv);
    ASSERT_EQ(r.status, 0) << r.err;

    const Bytes one = support::read_file("BACK.PAL");
    ASSERT_EQ(one.size(), 192u);
    const Bytes palette(one.begin(), one.begin() + 48);
    for (int j = 1; j < 4; j++)
        EXPECT_TRUE(std::equal(palette.begin(), palette.end(), one.begin() + 48 * j));
    const struct {
        int entry;
        uint8_t r, g, b;
    } reserved[] = {
        {0, 0, 0, 0}, {4, 168, 0, 0}, {7, 168, 168, 168}, {8, 84, 84, 84}, {15, 252, 252, 252}};
    for (const auto &k : reserved)
        EXPECT_EQ((std::array<int, 3>{palette[k.entry * 3], palette[k.entry * 3 + 1],
                                      palette[k.entry * 3 + 2]}),
                  (std::array<int, 3>{k.r, k.g, k.b}))
            << "entry " << k.entry;

    for (const auto &p : scene) {
        SCOPED_TRACE(p.name);
        const std::string name = p.name;
        EXPECT_EQ(support::read_file(name + ".PAL"),
                  name == "BACK" ? one : palette); // the one palette, a strip's four times
        EXPECT_NE(r.out.find(name + ".GDF, " + name + ".PAL: "), std::string::npos) << r.out;
        const bool strip = name == "BACK";
        int w, h;
        const std::vector<int> scene_colours =
            colours_of(support::read_file(name + ".GDF"), strip, w, h);
        const double in_scene = seen_error(p.picture, scene_colours, palette, w, h);

        std::filesystem::create_directory("alone");
        std::vector<std::string> own = {kPicconv};
        own.insert(own.end(), p.size.begin(), p.size.end());
        own.push_back("../" + name + ".png");
        own.push_back(name);
        ASSERT_EQ(support::run({.argv = own, .dir = "alone"}).status, 0);
        const Bytes own_pal = support::read_file("alone/" + name + ".PAL");
        const std::vector<int> own_colours =
            colours_of(support::read_file("alone/" + name + ".GDF"), strip, w, h);
        const double alone = seen_error(p.picture, own_colours, own_pal, w, h);
        EXPECT_LE(in_scene, 1.5 * alone) << "own palette " << alone;
        EXPECT_GT(in_scene, 0);
    }
}

// A picture added later, onto palette 1 of a strip's PAL: its PAL is that
// palette as it was, and every colour it shows is one of it. Its transparent
// parts are the one colour asked for, which no drawn pixel has.
TEST_F(PicconvSceneTest, MapsOntoAPaletteMadeBeforeAndTurnsAlphaIntoItsColour) {
    work_dir();
    Picture back;
    ASSERT_TRUE(read_rgba(kPictures + "s3tc.png", back));
    ASSERT_TRUE(write_rgba("back.png", back));
    ASSERT_EQ(run({kPicconv, "back.png", "BACK"}).status, 0);

    // A figure from another picture, with a round hole and clear corners.
    Picture figure;
    ASSERT_TRUE(read_rgba(kPictures + "gl_ps.png", figure));
    Picture cut = crop(figure, 200, 140, 120, 90);
    for (int y = 0; y < cut.height; y++)
        for (int x = 0; x < cut.width; x++) {
            const double dx = x - 60, dy = y - 45;
            const double d = std::sqrt(dx * dx + dy * dy);
            cut.rgba[(static_cast<size_t>(y) * cut.width + x) * 4 + 3] = d < 15 || d > 44 ? 0 : 255;
        }
    ASSERT_TRUE(write_rgba("fig.png", cut));
    support::Outcome r = run({kPicconv, "--palette", "BACK.PAL", "1", "--size", "120", "90",
                              "--clear", "6", "fig.png", "FIG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("mapped onto palette 1 of BACK.PAL"), std::string::npos) << r.out;
    const Bytes back_pal = support::read_file("BACK.PAL"), pal = support::read_file("FIG.PAL");
    EXPECT_EQ(pal, Bytes(back_pal.begin() + 48, back_pal.begin() + 96));
    int w, h;
    const std::vector<int> colour = colours_of(support::read_file("FIG.GDF"), false, w, h);
    ASSERT_EQ(w, 120);
    ASSERT_EQ(h, 90);
    long clear = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool transparent = cut.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] == 0;
            const int c = colour[static_cast<size_t>(y) * w + x];
            ASSERT_EQ(c == 6, transparent) << x << ", " << y;
            clear += transparent;
        }
    EXPECT_NE(r.out.find(std::to_string(clear) + " pixels transparent in colour 6"),
              std::string::npos)
        << r.out;
}

struct Refusal {
    const char *name;
    std::vector<std::string> args;
    const char *says;
};

void PrintTo(const Refusal &c, std::ostream *os) {
    *os << c.name;
}

class PicconvSceneRefusal : public PicconvSceneTest,
                            public ::testing::WithParamInterface<Refusal> {};

TEST_P(PicconvSceneRefusal, SaysWhyAndWritesNothing) {
    work_dir();
    Picture p{8, 8, Bytes(8 * 8 * 4, 200)};
    ASSERT_TRUE(write_rgba("in.png", p));
    std::vector<std::string> argv = {kPicconv};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    support::Outcome r = run(argv);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    for (auto &e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().extension(), ".png") << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PicconvSceneRefusal,
    ::testing::Values(
        Refusal{"two_without_scene", {"in.png", "A", "in.png", "B"}, "too many arguments"},
        Refusal{"name_twice", {"--scene", "in.png", "A", "in.png", "a"}, "is given twice"},
        Refusal{"name_missing", {"--scene", "in.png", "A", "in.png"}, "needs its NAME"},
        Refusal{"scene_and_palette",
                {"--scene", "--palette", "X.PAL", "0", "in.png", "A"},
                "give one of them"},
        Refusal{"no_palette_file", {"--palette", "X.PAL", "0", "in.png", "A"}, "cannot read X.PAL"},
        Refusal{"bad_clear", {"--clear", "16", "in.png", "A"}, "is not a number from 0 to 15"},
        Refusal{"second_png_missing",
                {"--scene", "in.png", "A", "gone.png", "B"},
                "cannot read gone.png"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
