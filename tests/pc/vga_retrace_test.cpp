// The input status registers in virtual time: vertical retrace period and
// width on the VGA (60 Hz at 480 lines, 70 Hz at 350 and 400), display enable,
// the skip of tight polling loops, and the Hercules status bit 7.

#include <ostream>
#include <vector>

#include "vga_helpers.h"

using namespace vgatest;

namespace {

constexpr uint64_t kDotHz = 25175000; // 800 dots a line
constexpr uint64_t kHercDotHz = 16000000;
constexpr uint64_t kLine = 800; // dots a line, VGA and the Hercules set-up alike

// The first count at which `dot` dots have passed since time 0.
uint64_t count_at(uint64_t dot, uint64_t hz = kDotHz) {
    return (dot * pc::kTimerHz + hz - 1) / hz;
}
uint64_t dot_at(uint64_t t, uint64_t hz) {
    return t * hz / pc::kTimerHz;
}

void wait_retrace_start(unsigned port = 0x3DA) {
    while (inportb(port) & 8) {
    }
    while (!(inportb(port) & 8)) {
    }
}
void wait_retrace_end(unsigned port = 0x3DA) {
    while (inportb(port) & 8) {
    }
}

// The moments at which the adapter told the host a retrace began.
struct RetraceLog : pc::Host {
    std::vector<uint64_t> at;
    void retrace() override { at.push_back(pc::now()); }
    void prompt() override {}
};

struct RetraceCase {
    uint8_t mode;
    double hz;
    uint64_t lines, vsync_start;
};

void PrintTo(const RetraceCase &c, std::ostream *os) {
    *os << "mode 0x" << std::hex << int(c.mode) << std::dec << ", " << c.hz << " Hz";
}

class VgaRetrace : public ::testing::TestWithParam<RetraceCase> {
  protected:
    void SetUp() override { reset_with(pc::Adapter::vga); }
    void TearDown() override { pc::reset(); }
};

TEST_P(VgaRetrace, PulsesTwoLinesOncePerFrame) {
    const RetraceCase &c = GetParam();
    set_mode(c.mode);
    EXPECT_NEAR(pc::vga::refresh_hz(), c.hz, 0.01);
    wait_retrace_start();
    uint64_t start = pc::now();
    wait_retrace_end();
    uint64_t end = pc::now();
    wait_retrace_start();
    uint64_t next = pc::now();
    EXPECT_EQ(start, count_at(c.vsync_start * kLine));
    EXPECT_EQ(end, count_at((c.vsync_start + 2) * kLine));
    EXPECT_EQ(next, count_at((c.lines + c.vsync_start) * kLine));
    // Sixty frames later the beam is where the dot clock says, to the count.
    for (int i = 0; i < 60; ++i)
        wait_retrace_start();
    EXPECT_EQ(pc::now(), count_at((61 * c.lines + c.vsync_start) * kLine));
}

TEST_P(VgaRetrace, TheHostIsToldOfEachRetraceWhenThePortShowsIt) {
    const RetraceCase &c = GetParam();
    RetraceLog log;
    pc::set_host(&log);
    set_mode(c.mode); // from the power-on raster to this mode's, at once
    std::vector<uint64_t> seen;
    for (int i = 0; i < 3; ++i) {
        wait_retrace_start();
        seen.push_back(pc::now());
    }
    pc::set_host(nullptr);
    EXPECT_EQ(log.at, seen);
    EXPECT_EQ(seen[0], count_at(c.vsync_start * kLine));
}

INSTANTIATE_TEST_SUITE_P(Modes, VgaRetrace,
                         ::testing::Values(RetraceCase{0x12, 59.94, 525, 490},
                                           RetraceCase{0x10, 70.09, 449, 387},
                                           RetraceCase{0x03, 70.09, 449, 412}));

class VgaStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_with(pc::Adapter::vga);
        set_mode(0x12);
    }
    void TearDown() override { pc::reset(); }
};

TEST_F(VgaStatus, DisplayEnableBitIsSetInHorizontalBlanking) {
    while (!(inportb(0x3DA) & 1)) {
    }
    EXPECT_EQ(pc::now(), count_at(640)) << "the displayed part of line 0 ends";
    while (inportb(0x3DA) & 1) {
    }
    EXPECT_EQ(pc::now(), count_at(kLine)) << "line 1 begins";
    // Through the vertical blanking the bit stays set, retrace or not.
    wait_retrace_start();
    EXPECT_EQ(inportb(0x3DA), 0x09);
}

TEST_F(VgaStatus, WaitingForRetraceCostsAReadPerChangeNotPerCount) {
    unsigned reads = 0;
    while (!(inportb(0x3DA) & 8))
        ++reads;
    EXPECT_EQ(pc::now(), count_at(490 * kLine));
    // Two changes of display enable a line over 480 lines, two reads a
    // change; polling every count would take over 18,000 reads.
    EXPECT_LE(reads, 4u * 490u);
}

TEST_F(VgaStatus, ReadsFarApartDoNotSkip) {
    pc::spend(count_at(481 * kLine) - pc::now()); // in the vertical blanking
    uint64_t t = pc::now();
    EXPECT_EQ(inportb(0x3DA), 0x01);
    pc::spend(100);
    EXPECT_EQ(inportb(0x3DA), 0x01);
    EXPECT_EQ(pc::now(), t + 100 + 2 * pc::kPortCost);
    // Once tight reads have found the same twice, the next waits for the change.
    EXPECT_EQ(inportb(0x3DA), 0x01);
    EXPECT_EQ(pc::now(), t + 100 + 3 * pc::kPortCost);
    EXPECT_EQ(inportb(0x3DA), 0x09);
    EXPECT_EQ(pc::now(), count_at(490 * kLine));
}

TEST_F(VgaStatus, TimerInterruptsKeepComingWhileAProgramWaitsForRetrace) {
    for (int i = 0; i < 120; ++i)
        wait_retrace_start();
    EXPECT_GT(pc::now(), 2u * pc::kTimerHz);
    EXPECT_EQ(pc::bios_ticks(), pc::now() / 65536);
}

TEST_F(VgaStatus, MonochromeStatusPortIsSilentWithAColourCrt) {
    EXPECT_EQ(inportb(0x3BA), 0xFF);
    set_mode(0x07);
    EXPECT_NE(inportb(0x3BA), 0xFF);
    EXPECT_EQ(inportb(0x3DA), 0xFF);
}

// The detection of a Hercules card: bit 7 of 0x3BA must change more than ten
// times within 32,768 reads.
bool bit7_toggles() {
    uint8_t first = inportb(0x3BA) & 0x80;
    int changes = 0;
    for (int i = 0; i < 32768; ++i)
        if ((inportb(0x3BA) & 0x80) != first && ++changes > 10) return true;
    return false;
}

TEST(HerculesStatus, BitSevenTogglesOnlyOnAHerculesCard) {
    const struct {
        pc::Adapter adapter;
        bool toggles;
    } cases[] = {{pc::Adapter::hercules, true},
                 {pc::Adapter::vga, false},
                 {pc::Adapter::ega, false},
                 {pc::Adapter::egamono, false},
                 {pc::Adapter::none, false}};
    for (const auto &c : cases) {
        reset_with(c.adapter);
        EXPECT_EQ(bit7_toggles(), c.toggles) << static_cast<int>(c.adapter);
    }
    pc::reset();
}

TEST(HerculesStatus, BitSevenIsLowDuringVerticalSyncOfTheProgrammedFrame) {
    reset_with(pc::Adapter::hercules);
    EXPECT_NEAR(pc::vga::refresh_hz(), 49.8, 0.1) << "the BIOS's text mode";
    hercules_graphics_setup(); // 800 dots a line, 422 lines, sync from line 404
    EXPECT_NEAR(pc::vga::refresh_hz(), 16e6 / (800.0 * 422.0), 1e-9);
    while (!(inportb(0x3BA) & 0x80)) {
    }
    while (inportb(0x3BA) & 0x80) {
    }
    uint64_t t = pc::now();
    EXPECT_EQ(dot_at(t, kHercDotHz) % (kLine * 422) / kLine, 404u);
    EXPECT_LT(dot_at(t - 1, kHercDotHz) % (kLine * 422), 404 * kLine);
    // The host is told of that retrace at that moment, and of the next one
    // a frame later, when the bit goes low again.
    RetraceLog log;
    pc::set_host(&log);
    while (!(inportb(0x3BA) & 0x80)) {
    }
    while (inportb(0x3BA) & 0x80) {
    }
    pc::set_host(nullptr);
    EXPECT_EQ(log.at, (std::vector<uint64_t>{pc::now()}));
    const uint64_t frame = kLine * 422;
    EXPECT_EQ(pc::now(),
              count_at((dot_at(t, kHercDotHz) / frame + 1) * frame + 404 * kLine, kHercDotHz));
    pc::reset();
}

} // namespace
