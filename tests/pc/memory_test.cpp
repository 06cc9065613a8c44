// Memory by segment:offset, the string moves, and the software interrupts.

#include <unistd.h>

#include <array>
#include <cstring>

#include "machine_fixture.h"

namespace {

// Checks memory addressed by segment and offset, where the linear byte is segment * 16 + offset,
// and then two software interrupts. The pokes and the moves write into one memory, which the peeks
// read back, and pc::now shows what an access costs. The interrupt tests pass registers in and
// judge the outcome by the carry flag and AX.
TEST_F(MachineTest, SegmentAndOffsetNameTheSameLinearByte) {
    pokeb(0x1234, 0x0010, 0x5A);
    EXPECT_EQ(peekb(0x1235, 0x0000), 0x5A);
    poke(0x2000, 0x0000, 0xBEEF);
    EXPECT_EQ(peekb(0x2000, 0), 0xEF);
    EXPECT_EQ(peekb(0x2000, 1), 0xBE);
    // 0x1FFF * 16 + 0x10 is 0x20000, the same byte as 2000:0000.
    EXPECT_EQ(peek(0x1FFF, 0x0010), 0xBEEF);
    // The BIOS data area is the machine's
    pokeb(0x0040, 0x00FF, 0x77);
    EXPECT_EQ(pc::bios_data_area()[0xFF], 0x77);
    EXPECT_EQ(peek(0x0000, 0x0413), 640) << "memory size in KB";
}

TEST_F(MachineTest, OffsetsWrapWithinTheirSegment) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    pokebytes(0x3000, 0xFFFE, bytes, 4);
    EXPECT_EQ(peekb(0x3000, 0xFFFE), 1);
    EXPECT_EQ(peekb(0x3000, 0xFFFF), 2);
    EXPECT_EQ(peekb(0x3000, 0x0000), 3);
    EXPECT_EQ(peekb(0x3000, 0x0001), 4);
    // 3000:FFFF is linear 0x3FFFF, so a carry would have put the third byte here.
    EXPECT_EQ(peekb(0x4000, 0x0000), 0) << "not carried into the next 64 KB";
    uint8_t back[4];
    peekbytes(back, 0x3000, 0xFFFE, 4);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
    poke(0x3000, 0xFFFF, 0x0A0B);
    EXPECT_EQ(peekb(0x3000, 0xFFFF), 0x0B);
    EXPECT_EQ(peekb(0x3000, 0x0000), 0x0A);
}

TEST_F(MachineTest, MovedataCopiesByteByByteUpward) {
    const uint8_t pattern[3] = {7, 8, 9};
    pokebytes(0x5000, 0, pattern, 3);
    // The fourth byte written is read from offset 3, which the first step has just filled. A move
    // that saved the source first would not repeat the pattern.
    movedata(0x5000, 0, 0x5000, 3, 9); // overlapping forward: the pattern repeats
    std::array<uint8_t, 12> got{};
    peekbytes(got.data(), 0x5000, 0, 12);
    EXPECT_EQ(got, (std::array<uint8_t, 12>{7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9}));
    movedata(0x5000, 0, 0x6000, 0, 12);
    std::array<uint8_t, 12> copy{};
    peekbytes(copy.data(), 0x6000, 0, 12);
    EXPECT_EQ(copy, got);
    pokefill(0x6000, 2, 0xEE, 3);
    EXPECT_EQ(peekb(0x6000, 1), 8);
    EXPECT_EQ(peekb(0x6000, 2), 0xEE);
    EXPECT_EQ(peekb(0x6000, 4), 0xEE);
    EXPECT_EQ(peekb(0x6000, 5), 9);
}

TEST_F(MachineTest, ConventionalMemoryCostsNothingDisplayMemoryAQuarterCountAByte) {
    uint64_t t = pc::now();
    pokefill(0x1000, 0, 0x11, 4000);
    EXPECT_EQ(pc::now(), t);
    pokefill(0xA000, 0, 0x00, 4000);
    EXPECT_EQ(pc::now() - t, 1000u);
    t = pc::now();
    for (int i = 0; i < 8; ++i)
        peekb(0xA000, i);
    // Eight single reads cost two counts, so the quarters add up across calls and are not rounded
    // for each one.
    EXPECT_EQ(pc::now() - t, 2u);
}

TEST_F(MachineTest, AboveTheVideoRomIsOpenBus) {
    pokeb(0xD000, 0, 0x12);
    EXPECT_EQ(peekb(0xD000, 0), 0xFF);
    EXPECT_EQ(peekb(0xF000, 0xFFF0), 0xFF);
}

TEST_F(MachineTest, UnknownSoftwareInterruptSetsCarryAndLeavesRegisters) {
    REGS in{}, out{};
    in.x.ax = 0x1234;
    in.x.bx = 0x5678;
    int86(0x33, &in, &out); // no mouse driver
    EXPECT_EQ(out.x.ax, 0x1234);
    EXPECT_EQ(out.x.bx, 0x5678);
    EXPECT_TRUE(out.x.cflag);
    EXPECT_TRUE(out.x.flags & FLAG_CARRY);
}

TEST_F(MachineTest, DosWriteThroughInt21) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    REGS in{}, out{};
    SREGS s{};
    char msg[] = "Memory Error";
    s.buffer = msg;
    in.h.ah = 0x40;
    // The pipe's write end serves as the DOS handle, so the bytes can be read back below.
    in.x.bx = static_cast<uint16_t>(fds[1]);
    // Six of the twelve characters, to show that CX sets the length and not the closing zero.
    in.x.cx = 6;
    int86x(0x21, &in, &out, &s);
    EXPECT_FALSE(out.x.cflag);
    EXPECT_EQ(out.x.ax, 6);
    char got[16] = {};
    EXPECT_EQ(read(fds[0], got, sizeof got), 6);
    EXPECT_STREQ(got, "Memory");
    close(fds[0]);
    close(fds[1]);
    in.x.bx = 999; // no such handle
    int86x(0x21, &in, &out, &s);
    EXPECT_TRUE(out.x.cflag);
}

} // namespace
