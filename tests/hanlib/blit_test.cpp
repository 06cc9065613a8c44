// Glyph blitters against a reference painted from the glyph bits.
#include <gtest/gtest.h>
#include <ostream>

#include <cstring>
#include <random>
#include <vector>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/hanlib/hanlib_fixture.h"

namespace {

struct Geometry {
    const char *name;
    putfontfn_t fn;
    int w, h, bpr;
    bool magnified, copy;
};

const Geometry kGeometries[] = {
    {"8x16", EGA_hputfont8x16, 8, 16, 1, false, true},
    {"16x16", EGA_hputfont16x16, 16, 16, 2, false, true},
    {"12x24", EGA_hputfont12x24, 12, 24, 2, false, true},
    {"24x24", EGA_hputfont24x24, 24, 24, 3, false, true},
    {"8nx16m", EGA_hputfont8nx16m, 8, 16, 1, true, true},
    {"16nx16m", EGA_hputfont16nx16m, 16, 16, 2, true, true},
    {"OR8x16", EGA_hputORfont8x16, 8, 16, 1, false, false},
    {"OR16x16", EGA_hputORfont16x16, 16, 16, 2, false, false},
    {"OR12x24", EGA_hputORfont12x24, 12, 24, 2, false, false},
    {"OR24x24", EGA_hputORfont24x24, 24, 24, 3, false, false},
    {"OR8nx16m", EGA_hputORfont8nx16m, 8, 16, 1, true, false},
    {"OR16nx16m", EGA_hputORfont16nx16m, 16, 16, 2, true, false},
};

// The screen as colour numbers, read plane by plane through Read Map Select.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> c;
    uint8_t at(int x, int y) const { return c[y * width + x]; }
};

Pixels readscreen() {
    Pixels p;
    p.width = _pxwidth;
    p.height = _pyheight;
    p.c.assign(p.width * p.height, 0);
    std::vector<uint8_t> row(_bpsl);
    for (int plane = 0; plane < 4; plane++) {
        outport(0x3CE, (plane << 8) | 4);
        for (int y = 0; y < p.height; y++) {
            peekbytes(row.data(), _dispseg, y * _bpsl, row.size());
            for (int x = 0; x < p.width; x++)
                if (row[x >> 3] & (0x80 >> (x & 7))) p.c[y * p.width + x] |= 1 << plane;
        }
    }
    outport(0x3CE, 0x0004);
    return p;
}

// Random colours everywhere, written plane by plane through the Map Mask.
void paintnoise(std::mt19937 &rng) {
    std::vector<uint8_t> row(_bpsl * _pyheight);
    for (int plane = 0; plane < 4; plane++) {
        for (uint8_t &b : row)
            b = (uint8_t)rng();
        outport(0x3C4, ((1 << plane) << 8) | 2);
        pokebytes(_dispseg, 0, row.data(), row.size());
    }
    outport(0x3C4, 0x0F02);
}

// One colour everywhere.
void paintsolid(int colour) {
    for (int plane = 0; plane < 4; plane++) {
        outport(0x3C4, ((1 << plane) << 8) | 2);
        pokefill(_dispseg, 0, (colour >> plane) & 1 ? 0xFF : 0x00, (size_t)(_bpsl * _pyheight));
    }
    outport(0x3C4, 0x0F02);
}

// What the screen must look like: the glyph painted at (x, y), cut to the
// rectangle [l, r] x [t, b].
Pixels reference(const Pixels &before, const Geometry &g, const unsigned char *glyph, int x, int y,
                 int fore, int back, int xm, int ym, int l, int t, int r, int b) {
    Pixels p = before;
    for (int py = 0; py < p.height; py++)
        for (int px = 0; px < p.width; px++) {
            if (px < l || px > r || py < t || py > b) continue;
            int cx = px - x, cy = py - y;
            if (cx < 0 || cy < 0 || cx >= g.w * xm || cy >= g.h * ym) continue;
            int gx = cx / xm, gy = cy / ym;
            bool bit = glyph[gy * g.bpr + gx / 8] & (0x80 >> (gx % 8));
            if (bit)
                p.c[py * p.width + px] = (uint8_t)fore;
            else if (g.copy)
                p.c[py * p.width + px] = (uint8_t)back;
        }
    return p;
}

// First differing pixel, for a readable failure.
::testing::AssertionResult samepixels(const Pixels &want, const Pixels &got) {
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++)
            if (want.at(x, y) != got.at(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(got.at(x, y))
                       << ", expected " << int(want.at(x, y));
    return ::testing::AssertionSuccess();
}

uint8_t gcreg(int index) {
    outportb(0x3CE, (uint8_t)index);
    return inportb(0x3CF);
}

uint8_t mapmask() {
    outportb(0x3C4, 2);
    return inportb(0x3C5);
}

// The library's default adapter state between calls. A VGA reads its
// registers back; on both adapters a plain write and read after the blit must
// behave as in the default state (write mode 0, no set/reset, all bits and
// planes, read plane 0).
::testing::AssertionResult defaultstate() {
    if (!_isega) {
        const int want[9] = {0, 0, -1, 0, 0, 0, -1, -1, 0xFF}; // -1: not the blitters' business
        for (int i = 0; i < 9; i++) {
            if (want[i] < 0) continue;
            int v = gcreg(i);
            if (i == 5) v &= 0x0B; // write and read mode
            if (v != want[i])
                return ::testing::AssertionFailure()
                       << "graphics register " << i << " reads " << v << ", expected " << want[i];
        }
        if (mapmask() != 0x0F)
            return ::testing::AssertionFailure() << "map mask " << int(mapmask());
    }
    unsigned probe = (unsigned)(_bpsl * _pyheight + 40);
    pokeb(_dispseg, probe, 0xA5);
    for (int plane = 3; plane >= 0; plane--) {
        if (plane == 0)
            outport(0x3CE, 0x0004);
        else
            outport(0x3CE, (plane << 8) | 4);
        uint8_t v = peekb(_dispseg, probe);
        if (plane == 0) {
            if (v != 0xA5) return ::testing::AssertionFailure() << "plain read gives " << int(v);
        } else if (v != 0xA5) {
            outport(0x3CE, 0x0004);
            return ::testing::AssertionFailure()
                   << "plain write gave plane " << plane << " " << int(v);
        }
    }
    return ::testing::AssertionSuccess();
}

struct Adapter {
    const char *name;
    pc::Adapter adapter;
    int16_t mode;
};

void PrintTo(const Adapter &c, std::ostream *os) {
    *os << c.name;
}

class BlitTest : public testing::TestWithParam<Adapter> {
  protected:
    void SetUp() override {
        pc::Config config;
        config.adapter = GetParam().adapter;
        pc::reset(config);
        reset_hanlib();
        linkhan(_stdhan_EGA_all_link);
        inithan(initstdhan, GetParam().mode, &_han8gd1, _ENGGD5_font);
        selecthan(_all_select, _autoselect(_hanmode));
        ASSERT_EQ(_hanmode, GetParam().mode);
        hsetclip(0);
    }
    void TearDown() override { reset_hanlib(); }
    std::vector<unsigned char> randomglyph(const Geometry &g) {
        std::vector<unsigned char> glyph(g.h * g.bpr);
        for (unsigned char &b : glyph)
            b = (unsigned char)rng_();
        return glyph;
    }
    // Draws and compares the whole screen against the reference.
    void check(const Geometry &g, const unsigned char *glyph, int x, int y, int fore, int back,
               int xm, int ym, int l, int t, int r, int b) {
        paintnoise(rng_);
        Pixels before = readscreen();
        g.fn((int16_t)x, (int16_t)y, glyph, (int16_t)fore, (int16_t)back, (int16_t)xm, (int16_t)ym);
        int exm = g.magnified ? xm : 1, eym = g.magnified ? ym : 1;
        EXPECT_TRUE(samepixels(reference(before, g, glyph, x, y, fore, back, exm, eym, l, t, r, b),
                               readscreen()));
        EXPECT_TRUE(defaultstate());
        EXPECT_TRUE(pc::interrupts_enabled());
    }
    std::mt19937 rng_{1234};
};

TEST_P(BlitTest, EveryGeometryAtEveryAlignment) {
    struct Mag {
        int xm, ym;
    };
    const Mag mags[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}};
    for (const Geometry &g : kGeometries)
        for (const Mag &m : mags) {
            if (!g.magnified && m.xm != 2) continue; // one run shows they ignore it
            for (int s = 0; s < 8; s++) {
                SCOPED_TRACE(testing::Message()
                             << g.name << " x+" << s << " mag " << m.xm << "x" << m.ym);
                std::vector<unsigned char> glyph = randomglyph(g);
                int fore = (int)(rng_() % 16), back = (fore + 1 + (int)(rng_() % 15)) % 16;
                check(g, glyph.data(), 200 + s, 40 + s, fore, back, m.xm, m.ym, 0, 0, _pxmax,
                      _pymax);
            }
        }
}

TEST_P(BlitTest, BlankGlyphPaintsBackgroundOrNothing) {
    unsigned char blank[72] = {};
    for (const Geometry &g : kGeometries) {
        SCOPED_TRACE(g.name);
        check(g, blank, 0, 0, 14, 3, 1, 1, 0, 0, _pxmax, _pymax);
        check(g, blank, 83, 7, 14, 3, 2, 2, 0, 0, _pxmax, _pymax);
    }
}

TEST_P(BlitTest, FirstRowOfTheWorkedExample) {
    // A 16x16 glyph whose first row is 0x80 0x01, drawn at x 3 over colour 9.
    unsigned char glyph[32] = {0x80, 0x01};
    paintsolid(9);
    EGA_hputfont16x16(3, 0, glyph, 12, 5, 1, 1);
    Pixels p = readscreen();
    for (int x = 0; x < 24; x++) {
        int want = x < 3 || x > 18 ? 9 : (x == 3 || x == 18) ? 12 : 5;
        EXPECT_EQ(p.at(x, 0), want) << "x " << x;
    }
    EGA_hputORfont16x16(3, 16, glyph, 12, 5, 1, 1);
    p = readscreen();
    for (int x = 0; x < 24; x++)
        EXPECT_EQ(p.at(x, 16), (x == 3 || x == 18) ? 12 : 9) << "x " << x;
}

// Cells across the screen's edges are cut there, with clipping on (by the
// clip rectangle, the full-screen window) and off (by the screen itself).
TEST_P(BlitTest, CellsAcrossTheEdgesAreCut) {
    struct Place {
        int x, y;
    };
    const Place places[] = {{636, 100}, {-3, 100},         {300, -5},        {300, _pymax - 7},
                            {-5, -9},   {630, _pymax - 3}, {_pxmax, _pymax}, {-7, 50}};
    const Geometry *pick[] = {&kGeometries[0], &kGeometries[1], &kGeometries[3], &kGeometries[5],
                              &kGeometries[6], &kGeometries[7], &kGeometries[8], &kGeometries[11]};
    for (int clip = 0; clip < 2; clip++) {
        hsetclip((int16_t)clip);
        for (const Geometry *g : pick)
            for (const Place &pl : places) {
                SCOPED_TRACE(testing::Message()
                             << g->name << " at " << pl.x << ", " << pl.y << " clip " << clip);
                std::vector<unsigned char> glyph = randomglyph(*g);
                check(*g, glyph.data(), pl.x, pl.y, 15, 1, 2, 2, 0, 0, _pxmax, _pymax);
            }
    }
}

TEST_P(BlitTest, ClippingFollowsTheFullScreenWindow) {
    _fullscrwin.left = 100;
    _fullscrwin.top = 60;
    _fullscrwin.right = 219;
    _fullscrwin.bottom = 139;
    hsetclip(1);
    const int places[][2] = {{95, 70}, {210, 70}, {150, 50}, {150, 130}, {92, 55}, {150, 100}};
    for (const Geometry *g : {&kGeometries[1], &kGeometries[6], &kGeometries[4]})
        for (const auto &pl : places) {
            SCOPED_TRACE(testing::Message() << g->name << " at " << pl[0] << ", " << pl[1]);
            std::vector<unsigned char> glyph = randomglyph(*g);
            check(*g, glyph.data(), pl[0], pl[1], 2, 13, 2, 1, 100, 60, 219, 139);
        }
}

// An interrupt handler that uses display memory loads the latches with
// something else; the copy blitters must not let one in while the latches
// hold the cell's background.
struct IsrLog {
    int calls = 0;
    bool clobber = false; // read display memory (loads the latches)
    bool inspect = false; // VGA: read the graphics mode and bit mask
    unsigned offset = 0;  // where
    int latchphase = 0;   // VGA: ran in write mode 3 with the whole byte open
    int writemode3 = 0;   // VGA: ran in write mode 3 at all
} isr;

void testisr() {
    isr.calls++;
    if (isr.inspect) {
        uint8_t mode = gcreg(5) & 3, mask = gcreg(8);
        if (mode == 3) isr.writemode3++;
        if (mode == 3 && mask == 0xFF) isr.latchphase++;
    }
    if (isr.clobber) (void)peekb(_dispseg, isr.offset);
    outportb(0x20, 0x20);
}

class FastTimer {
  public:
    explicit FastTimer(uint8_t divisor) : old_(getvect(8)) {
        setvect(8, testisr);
        outportb(0x43, 0x34);
        outportb(0x40, divisor);
        outportb(0x40, 0);
    }
    ~FastTimer() {
        outportb(0x43, 0x34);
        outportb(0x40, 0);
        outportb(0x40, 0);
        setvect(8, old_);
    }

  private:
    isr_t old_;
};

TEST_P(BlitTest, LatchedBackgroundSurvivesAnInterruptHandlerThatReadsTheScreen) {
    // A byte of colour 6 off the visible screen for the handler to read.
    isr = IsrLog{};
    isr.clobber = true;
    isr.offset = (unsigned)(_bpsl * _pyheight + 16);
    outport(0x3C4, 0x0602);
    pokeb(_dispseg, isr.offset, 0xFF);
    outport(0x3C4, 0x0902);
    pokeb(_dispseg, isr.offset, 0x00);
    outport(0x3C4, 0x0F02);

    // Cells without partial bytes: every byte depends on the latches.
    struct Case {
        int geometry, xm, ym;
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {4, 2, 2}, {5, 3, 1}};
    FastTimer timer(4); // the handler takes about one count
    for (const Case &c : cases) {
        const Geometry &g = kGeometries[c.geometry];
        SCOPED_TRACE(g.name);
        std::vector<unsigned char> glyph = randomglyph(g);
        check(g, glyph.data(), 320, 200, 10, 1, c.xm, c.ym, 0, 0, _pxmax, _pymax);
    }
    EXPECT_GT(isr.calls, 0);
}

TEST_P(BlitTest, InterruptsAreOffExactlyWhileTheLatchesHoldTheBackground) {
    if (_isega) GTEST_SKIP() << "the EGA's registers cannot be read back";
    isr = IsrLog{};
    isr.inspect = true;
    FastTimer timer(9); // the handler takes about five counts
    for (const Geometry &g : kGeometries) {
        if (!g.copy) continue;
        for (int s = 0; s < 8; s++) {
            std::vector<unsigned char> glyph = randomglyph(g);
            g.fn((int16_t)(64 + s), 64, glyph.data(), 7, 8, 2, 2);
        }
    }
    EXPECT_GT(isr.calls, 0);
    EXPECT_GT(isr.writemode3, 0); // taken while the edge bytes are drawn
    EXPECT_EQ(isr.latchphase, 0);

    // The OR blitters never turn interrupts off.
    isr = IsrLog{};
    isr.inspect = true;
    for (const Geometry &g : kGeometries) {
        if (g.copy) continue;
        std::vector<unsigned char> glyph = randomglyph(g);
        g.fn(64, 64, glyph.data(), 7, 8, 2, 2);
    }
    EXPECT_GT(isr.writemode3, 0);
    EXPECT_TRUE(pc::interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(Adapters, BlitTest,
                         testing::Values(Adapter{"vga", pc::Adapter::vga, 3},
                                         Adapter{"ega", pc::Adapter::ega, 2}),
                         [](const testing::TestParamInfo<Adapter> &info) {
                             return std::string(info.param.name);
                         });

TEST(BlitDetect, EgaTakesTheBitMaskPath) {
    pc::Config config;
    config.adapter = pc::Adapter::ega;
    pc::reset(config);
    reset_hanlib();
    inithan(initstdhan, 2, &_han8gd1, _ENGGD5_font);
    EXPECT_EQ(_isega, 1);
    config.adapter = pc::Adapter::vga;
    pc::reset(config);
    reset_hanlib();
    inithan(initstdhan, 3, &_han8gd1, _ENGGD5_font);
    EXPECT_EQ(_isega, 0);
    reset_hanlib();
}

} // namespace
