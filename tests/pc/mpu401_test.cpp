// The MPU-401: where it answers, the reset and UART handshakes, MIDI OUT.

#include <ostream>
#include <utility>
#include <vector>

#include "machine_fixture.h"

namespace {

// Talks to the emulated MPU-401 through its two ports, data at the base and status or command at
// the base plus one. The parameterized tests put the interface at one base and probe there or
// elsewhere, which covers both an answer and silence. A command's acknowledge must be read from
// the data port, and only after the UART command do data bytes reach the sinks with their time.
// The last two tests use the default base 0x330 to show what ends UART mode and what removes
// sinks.
struct MpuCase {
    const char *what;
    // 0 means that there is no interface at all.
    unsigned base;  // Config.mpu_base
    unsigned probe; // the port pair a program tries
    bool answers;
};

void PrintTo(const MpuCase &c, std::ostream *os) {
    *os << c.what;
}

// Resets with its own Config, so it does not build on MachineTest; TearDown goes back to the
// default one for later tests.
class MpuAt : public ::testing::TestWithParam<MpuCase> {
  protected:
    void SetUp() override {
        pc::Config c;
        c.mpu_base = GetParam().base;
        pc::reset(c);
    }
    void TearDown() override { pc::reset(); }
};

TEST_P(MpuAt, ResetAndUartAreAcknowledgedOnlyWhereTheInterfaceIs) {
    const MpuCase &c = GetParam();
    const unsigned data = c.probe, status = c.probe + 1;
    if (!c.answers) {
        // A port where nothing sits reads 0xFF, and writing a command there must not change that.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(inportb(status), 0xFF);
            outportb(status, 0xFF);
            EXPECT_EQ(inportb(status), 0xFF);
            EXPECT_EQ(inportb(data), 0xFF);
        }
        return;
    }
    // Both bits are active low: 0x40 clear means ready for a byte, 0x80 clear means a byte waits
    // to be read.
    EXPECT_EQ(inportb(status) & 0xC0, 0x80) << "ready to take a byte, nothing to read";
    for (uint8_t cmd : {0xFF, 0x3F}) {
        outportb(status, cmd);
        EXPECT_EQ(inportb(status) & 0xC0, 0x00) << "the acknowledge waits";
        EXPECT_EQ(inportb(data), 0xFE);
        EXPECT_EQ(inportb(status) & 0x80, 0x80) << "read once";
    }
}

TEST_P(MpuAt, UartBytesReachEverySinkWithTheirTime) {
    const MpuCase &c = GetParam();
    std::vector<std::pair<uint64_t, uint8_t>> a, b;
    pc::add_midi_sink([&](uint64_t t, uint8_t v) { a.emplace_back(t, v); });
    pc::add_midi_sink([&](uint64_t t, uint8_t v) { b.emplace_back(t, v); });
    outportb(c.probe, 0x90); // before UART mode: not MIDI OUT
    outportb(c.probe + 1, 0xFF);
    inportb(c.probe);
    // Reset alone does not open MIDI OUT, so 0x91 must not reach the sinks either.
    outportb(c.probe, 0x91);
    outportb(c.probe + 1, 0x3F);
    inportb(c.probe);
    pc::spend(1000);
    // A port write takes one count and the byte is stamped after it: now + 1 for the first byte,
    // t1 + 1 for the one right behind it.
    uint64_t t1 = pc::now() + 1;
    outportb(c.probe, 0x90);
    outportb(c.probe, 0x3C);
    pc::spend(50000);
    uint64_t t3 = pc::now() + 1;
    outportb(c.probe, 0x64);
    if (!c.answers) {
        EXPECT_TRUE(a.empty());
        return;
    }
    std::vector<std::pair<uint64_t, uint8_t>> want{{t1, 0x90}, {t1 + 1, 0x3C}, {t3, 0x64}};
    EXPECT_EQ(a, want);
    EXPECT_EQ(b, want);
}

INSTANTIATE_TEST_SUITE_P(Ports, MpuAt,
                         ::testing::Values(MpuCase{"at330", 0x330, 0x330, true},
                                           MpuCase{"at320", 0x320, 0x320, true},
                                           MpuCase{"at330_probe320", 0x330, 0x320, false},
                                           MpuCase{"at320_probe330", 0x320, 0x330, false},
                                           MpuCase{"none_probe330", 0, 0x330, false},
                                           MpuCase{"none_probe320", 0, 0x320, false}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(MachineTest, ResetInUartModeLeavesIt) {
    int bytes = 0;
    pc::add_midi_sink([&](uint64_t, uint8_t) { ++bytes; });
    outportb(0x331, 0x3F);
    EXPECT_EQ(inportb(0x330), 0xFE);
    outportb(0x330, 0xF8);
    EXPECT_EQ(bytes, 1);
    outportb(0x331, 0x3F); // UART mode takes no other command
    // No acknowledge waits, so the repeated command was ignored.
    EXPECT_EQ(inportb(0x331) & 0x80, 0x80);
    outportb(0x331, 0xFF);
    EXPECT_EQ(inportb(0x330), 0xFE);
    outportb(0x330, 0xF8);
    // Still 1: after the reset the second 0xF8 is not sent as MIDI OUT.
    EXPECT_EQ(bytes, 1);
}

TEST_F(MachineTest, ResetClearsTheSinks) {
    int bytes = 0;
    pc::add_midi_sink([&](uint64_t, uint8_t) { ++bytes; });
    pc::reset();
    // UART mode is entered again, so that the byte would reach the old sink if it were still
    // there.
    outportb(0x331, 0x3F);
    inportb(0x330);
    outportb(0x330, 0x90);
    EXPECT_EQ(bytes, 0);
}

} // namespace
