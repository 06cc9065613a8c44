// Scenes of the kit's own commands, played headless: pictures with a clear
// colour over a strip picture (TPI), talk frames with one (TAT), fades into a
// new picture (FSPI, FPI) and the band behind the message text (BAND). What
// the screen should show is worked out here from the files' own pixels, not
// with the player's routines.
#include <functional>

#include "tests/player/e2e_util.h"

using namespace playtest;

namespace {

// The background: a strip picture of four different strips, each pixel's
// colour from its place, so that every pixel under a picture is known.
int back_colour(int x, int y) {
    return (x / 5 + y / 3 + (y / 119) * 5) % 16;
}

void write_back(const Folder &f) {
    std::vector<Bytes> strips;
    for (int j = 0; j < 4; j++)
        strips.push_back(
            block(640, 120, [j](int x, int y) { return back_colour(x, 119 * j + y); }));
    f.write("BACK.GDF", gdf(strips));
    Palette p = default_palette();
    f.write("BACK.PAL", pal({p, p, p, p}));
}

// The colour the strips leave at screen row y: the later strip draws the row
// two strips share.
int strip_colour(int x, int y) {
    return back_colour(x, y);
}

// The screen over (x0, y0) .. (x0 + w - 1, y0 + h - 1) as the model says,
// against a snapshot: the number of pixels that differ.
int differing(const Image &shot, int x0, int y0, int w, int h,
              const std::function<int(int x, int y)> &colour) {
    const Palette p = default_palette();
    int bad = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            bad += !(shot.at(x, y) == shown(p[static_cast<size_t>(colour(x, y))]));
    return bad;
}

constexpr int kClear = 5;

// A figure of 64 x 48 with its clear colour in a ring and the corners, and
// every other colour elsewhere.
int figure_colour(int x, int y) {
    const int dx = x - 32, dy = y - 24, d2 = dx * dx + dy * dy;
    if (d2 > 22 * 22 || (d2 > 6 * 6 && d2 < 12 * 12)) return kClear;
    const int c = (x + 2 * y) % 15;
    return c >= kClear ? c + 1 : c;
}

TEST(ClearPictures, TpiLeavesThePixelsOfItsClearColourAsTheStripHadThem) {
    // At a place that is not a multiple of 8, and one that runs off the
    // screen's right edge.
    const struct { int x, y; } places[] = {{101, 50}, {8, 300}, {600, 200}};
    for (const auto &at : places) {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        Folder f;
        write_back(f);
        f.write("FIG.GDF", gdf({block(64, 48, figure_colour)}));
        f.story("S", {"SPI BACK.GDF BACK.PAL",
                      "TPI " + std::to_string(at.x) + " " + std::to_string(at.y) +
                          " FIG.GDF 0 NONE 0 " + std::to_string(kClear),
                      "PS 0"});
        Result r = play(f, "S");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_GE(r.snaps.size(), 1u);
        const Image &shot = r.snaps[0];
        EXPECT_EQ(differing(shot, 0, 0, 640, 389,
                            [&](int x, int y) {
                                const int fx = x - at.x, fy = y - at.y;
                                if (fx >= 0 && fx < 64 && fy >= 0 && fy < 48 &&
                                    figure_colour(fx, fy) != kClear)
                                    return figure_colour(fx, fy);
                                return strip_colour(x, y);
                            }),
                  0);
    }
}

// Three frames of 32 x 30, each opaque in its own band of ten rows and
// clear elsewhere: a frame left behind would show its band.
int frame_colour(int f, int, int y) {
    return y / 10 == f ? 9 + f : kClear;
}

// FACE.GDF: the three frames, for talk frames at (203, 150).
void write_face(const Folder &f) {
    f.write("FACE.GDF", gdf({block(32, 30, [](int x, int y) { return frame_colour(0, x, y); }),
                             block(32, 30, [](int x, int y) { return frame_colour(1, x, y); }),
                             block(32, 30, [](int x, int y) { return frame_colour(2, x, y); })}));
}

// How many of the frames `shot` shows at (203, 150) over the strip, with
// nothing else around them: 1 when the face is drawn right.
int frames_shown(const Image &shot) {
    int matches = 0;
    for (int k = 0; k < 3; k++)
        matches +=
            differing(shot, 195, 140, 48, 50, [k](int x, int y) {
                const int fx = x - 203, fy = y - 150;
                if (fx >= 0 && fx < 32 && fy >= 0 && fy < 30 && frame_colour(k, fx, fy) != kClear)
                    return frame_colour(k, fx, fy);
                return strip_colour(x, y);
            }) == 0;
    return matches;
}

TEST(ClearPictures, TatFramesLeaveNoPixelOfTheFrameBefore) {
    Folder f;
    write_back(f);
    write_face(f);
    // Typed for about three seconds: some fifteen steps, and the last one's
    // frame at the prompt; the second message goes on from it.
    f.story("S", {"SPI BACK.GDF BACK.PAL", "TAT 0 " + std::to_string(kClear),
                  "F 203 150 FACE.GDF 0", "F 203 150 FACE.GDF 1", "F 203 150 FACE.GDF 2", "TS 1",
                  "$0Twenty-eight letters in all.", "TS 1", "And on for another line.$0"});
    Result r = play(f, "S");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.snaps.size(), 2u);
    for (size_t s = 0; s < 2; s++) {
        SCOPED_TRACE("prompt " + std::to_string(s + 1));
        EXPECT_EQ(frames_shown(r.snaps[s]), 1)
            << "the face shows one frame over the strip, and nothing else";
    }
}

TEST(Fades, FspiAndFpiEndOnTheNewPictureInItsOwnPalette) {
    Folder f;
    write_back(f);
    std::vector<Bytes> strips(4, solid_block(640, 120, 3));
    f.write("NEW.GDF", gdf(strips));
    f.write("FIG.GDF", gdf({solid_block(64, 48, 3)}));
    Palette p0 = default_palette(), p1 = default_palette();
    p1[3] = Rgb{252, 128, 0};
    f.write("NEW.PAL", pal({p0, p1, p1, p1}));
    f.story("S", {"SPI BACK.GDF BACK.PAL", "PS 0", "FSPI NEW.GDF NEW.PAL 0.5s", "PS 0",
                  "FPI 8 16 FIG.GDF 0 NEW.PAL 0 20r", "PS 0"});
    Result r = play(f, "S");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.snaps.size(), 3u);
    EXPECT_GT(differing(r.snaps[0], 0, 0, 640, 389, [](int, int) { return 3; }), 0);
    EXPECT_EQ(r.snaps[1].at(320, 200), shown(p1[3]));
    EXPECT_EQ(r.snaps[1].count_not(0, 0, 639, 388, shown(p1[3])), 0);
    // The picture on a cleared screen (after a message, colour 7, as CLS clears), in palette 0.
    EXPECT_EQ(r.snaps[2].at(10, 20), shown(p0[3]));
    EXPECT_EQ(r.snaps[2].at(100, 100), shown(p0[7]));
}

// The band's rectangle: the four text rows and four pixels round them.
constexpr int kBandTop = 396, kBandBottom = 467, kBandLeft = 4, kBandRight = 635;

TEST(Band, LaidBehindEachPageAndPutBackWithThePicture) {
    const struct {
        const char *what;
        int mode, colour;
        std::function<int(int x, int y)> band; // the colour over the strip at (x, y)
    } cases[] = {
        {"shaded", 1, 0, [](int x, int y) { return (x + y) % 2 == 0 ? 0 : strip_colour(x, y); }},
        {"solid", 2, 1, [](int, int) { return 1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        write_back(f);
        // Five lines: a page of four and one of one; then a menu over the
        // top-left corner, with the message area as the message left it.
        f.story("S", {"SPI BACK.GDF BACK.PAL",
                      "BAND " + std::to_string(c.mode) + " " + std::to_string(c.colour), "PS 5",
                      "one", "two", "three", "four", "five", "M 1", "on"});
        Result r = play(f, "S");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_GE(r.snaps.size(), 3u);
        auto model = [&](int x, int y) {
            return x >= kBandLeft && x <= kBandRight && y >= kBandTop && y <= kBandBottom
                       ? c.band(x, y)
                       : strip_colour(x, y);
        };
        // Page one: text on all four rows; its band round the text. Page
        // two: one line, and the three rows under it the band alone,
        // nothing left of page one.
        EXPECT_GT(differing(r.snaps[0], 16, 400, 40, 64, model), 0);
        EXPECT_EQ(differing(r.snaps[0], 0, 389, 640, 11, model), 0);
        EXPECT_EQ(differing(r.snaps[1], 0, 416, 600, 61, model), 0); // the strips end at 476
        EXPECT_GT(differing(r.snaps[1], 16, 400, 40, 16, model), 0);
        // After the message: the strip as it was.
        EXPECT_EQ(differing(r.snaps[2], 0, 389, 640, 88, strip_colour), 0);
    }
}

// A save keeps the band and the talk frames' clear colour: loaded in a new
// run, the pages are as they were, face over the strip and band behind the
// text.
TEST(Band, AndClearFramesComeBackWithASave) {
    Folder f;
    write_back(f);
    write_face(f);
    f.story("S", {"SPI BACK.GDF BACK.PAL", "TAT 0 " + std::to_string(kClear),
                  "F 203 150 FACE.GDF 0", "F 203 150 FACE.GDF 1", "F 203 150 FACE.GDF 2",
                  "BAND 2 1", "TS 1", "$0Twenty-eight letters in all.", "PS 1", "And on.$0"});
    // F5 at the first page saves; the pages on. Then a new run from the save.
    Result saving = play(f, "S", keys("F5 ENTER ENTER"));
    ASSERT_EQ(saving.status, 0) << saving.err;
    Result loaded = play(f, {"--load", "1", "S"}, keys("ENTER ENTER"));
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_GE(saving.snaps.size(), 3u);
    ASSERT_GE(loaded.snaps.size(), 2u);
    EXPECT_TRUE(loaded.snaps[0] == saving.snaps[0]) << "the first page, typed again";
    EXPECT_TRUE(loaded.snaps[1] == saving.snaps[2]) << "the second page";
    // The band is there, and the face shows the strip through its clear colour.
    EXPECT_EQ(loaded.snaps[1].at(300, 430), shown(default_palette()[1]));
    EXPECT_EQ(frames_shown(loaded.snaps[1]), 1);
}

TEST(Band, NoneDrawsNothing) {
    Folder f;
    write_back(f);
    f.story("S", {"SPI BACK.GDF BACK.PAL", "BAND 1 0", "BAND 0 0", "PS 0"});
    Result r = play(f, "S");
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_EQ(differing(r.snaps[0], 0, 389, 600, 88, strip_colour), 0);
}

} // namespace
