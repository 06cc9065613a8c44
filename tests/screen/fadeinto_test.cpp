// Fading into a new picture over a given length, watched at every retrace:
// the colours on the DAC and whether the new picture is on the screen yet.
#include "tests/screen/screen_fixture.h"

namespace {

using Dac = std::vector<std::array<uint8_t, 3>>;

// A block of w x h pixels (w a multiple of 8) of one colour.
Bytes solid(int w, int h, int colour) {
    Bytes b = {(uint8_t)w, (uint8_t)(w >> 8), (uint8_t)h, (uint8_t)(h >> 8), 0,
               0,          (uint8_t)(w / 8),  0};
    for (int p = 3; p >= 0; p--)
        b.insert(b.end(), (size_t)(w / 8) * h, (colour >> p & 1) ? 0xFF : 0x00);
    return b;
}

// The colour of a screen pixel, read from the planes without a port.
int pixel(int x, int y) {
    int c = 0;
    for (unsigned p = 0; p < 4; p++)
        if (pc::vga::plane_byte(p, (unsigned)(y * 80 + x / 8)) & (0x80 >> (x % 8))) c |= 1 << p;
    return c;
}

bool black(const Dac &d) {
    for (const auto &e : d)
        if (e[0] || e[1] || e[2]) return false;
    return true;
}

// The steps i from 0 to n for which `d` is every entry of `full` at i / n
// (several, where small colours round alike).
std::vector<int> steps_of(const Dac &d, const Dac &full, int n) {
    std::vector<int> steps;
    for (int i = 0; i <= n; i++) {
        bool all = true;
        for (size_t j = 0; j < d.size() && all; j++)
            for (int c = 0; c < 3; c++)
                all = all && d[j][(size_t)c] == full[j][(size_t)c] * i / n;
        if (all) steps.push_back(i);
    }
    return steps;
}

class FadeIntoTest : public ScreenTest {
  protected:
    struct Frame {
        Dac dac;
        bool drawn; // the new picture on the screen
    };
    std::vector<Frame> frames;
    // Watches the pixel (x, y) for `colour`.
    void watch(int x, int y, int colour) {
        host.on_retrace = [this, x, y, colour] {
            frames.push_back({whole_dac(), pixel(x, y) == colour});
        };
    }
};

TEST_F(FadeIntoTest, BlackWhenTheNewPictureAppearsItsPaletteAtTheEndInTheLengthGiven) {
    write_file("P.PAL", palettes(3));
    Bytes strips;
    for (int j = 0; j < 4; j++) {
        Bytes r = record(solid(640, 120, 9));
        strips.insert(strips.end(), r.begin(), r.end());
    }
    write_file("S.GDF", strips);
    write_file("F.GDF", record(solid(64, 32, 11)));
    struct Case {
        const char *what;
        int16_t retraces;
        std::function<void(int16_t)> fade;
        int x, y, colour; // a pixel of the new picture
        int palette;      // whose colours end on the DAC
    } cases[] = {
        {"a strip picture, palette 1", 30, [](int16_t n) { FadeIntoStrip("S.GDF", "P.PAL", n); },
         300, 300, 9, 1},
        {"a picture, palette 2", 45,
         [](int16_t n) { FadeIntoPicture(100, 60, "F.GDF", 0, "P.PAL", 2, n); }, 120, 70, 11, 2},
        {"one retrace each way", 1,
         [](int16_t n) { FadeIntoPicture(100, 60, "F.GDF", 0, "P.PAL", 2, n); }, 120, 70, 11, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hclrscr();
        ASSERT_EQ(LoadPalette("P.PAL", 0), 0);
        const Dac before = whole_dac();
        frames.clear();
        watch(c.x, c.y, c.colour);
        c.fade(c.retraces);
        host.on_retrace = nullptr;

        // n steps out and n in, each at a retrace of its own, and the one the
        // drawing may take between them.
        const size_t n = (size_t)c.retraces;
        EXPECT_GE(frames.size(), 2 * n);
        EXPECT_LE(frames.size(), 2 * n + 1);
        const Dac after = dac_with_palette(c.palette);
        EXPECT_EQ(whole_dac(), after);
        // Before the picture is drawn the old colours, ever dimmer; once it
        // is, its own colours from black on, ever brighter.
        size_t drawn = 0;
        int last = (int)n;
        for (size_t i = 0; i < frames.size(); i++) {
            SCOPED_TRACE("retrace " + std::to_string(i));
            const Frame &f = frames[i];
            if (i > 0 && frames[i - 1].drawn) {
                EXPECT_TRUE(f.drawn);
            }
            if (f.drawn && drawn++ == 0) last = 0;
            const std::vector<int> steps = steps_of(f.dac, f.drawn ? after : before, (int)n);
            ASSERT_FALSE(steps.empty()) << "neither palette, dimmed";
            if (f.drawn) {
                EXPECT_GE(steps.back(), last) << "brighter";
                last = steps.front() > last ? steps.front() : last;
            } else {
                EXPECT_LE(steps.front(), last) << "dimmer";
                last = steps.back() < last ? steps.back() : last;
            }
        }
        EXPECT_GE(drawn, n);
        EXPECT_TRUE(black(frames[n - 1].dac)) << "black at the end of the fade-out";
        EXPECT_FALSE(frames[n - 1].drawn);
        // The tables hold the new palette: a classic FO then FI comes back to it.
        for (int j = 0; j < 256; j++)
            EXPECT_EQ((std::array<uint8_t, 3>{red[j], green[j], blue[j]}),
                      dac_with_palette(c.palette)[(size_t)j])
                << "entry " << j;
    }
}

TEST_F(FadeIntoTest, NoPaletteFadesBackToTheColoursTheScreenHad) {
    write_file("P.PAL", palettes(1));
    write_file("F.GDF", record(solid(64, 32, 11)));
    ASSERT_EQ(LoadPalette("P.PAL", 0), 0);
    const Dac before = whole_dac();
    FadeIntoPicture(0, 0, "F.GDF", 0, "NONE", 0, 10);
    EXPECT_EQ(whole_dac(), before);
    EXPECT_EQ(pixel_of(read_planes(), 5, 5), 11);
}

} // namespace
