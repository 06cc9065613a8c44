// The BIOS keyboard buffer and INT 16h, and kbhit/getch over them.

#include <ostream>
#include <vector>

#include "machine_fixture.h"

namespace {

// Puts key words into the emulated BIOS buffer with pc::push_key, as the keyboard interrupt would,
// and reads them back through INT 16h, kbhit and getch. The parameterized test sends each word
// through the standard, enhanced and C library reads; the others cover polling time, the limits of
// the buffer, its place in BIOS memory and what happens at a prompt. INT 16h calls that need only
// AX go through int16, which returns the registers as the interrupt left them, flags included.
// Each test starts from a reset machine, so the buffer is empty and virtual time is 0.
REGS int16(uint16_t ax) {
    REGS in{}, out{};
    in.x.ax = ax;
    int86(0x16, &in, &out);
    return out;
}

// The high byte of a word is the scan code, the low byte the character. 0xE0 in the low byte marks
// a gray key when a scan code comes with it: the standard read turns 0x48E0 into 0x4800, the
// enhanced read keeps it. 0x00E0 has no scan code, so it is a typed character and stays whole.
struct KeyCase {
    const char *what;
    uint16_t word;     // as the keyboard interrupt stores it
    uint16_t standard; // INT 16h AH=00h
    uint16_t enhanced; // INT 16h AH=10h
    // The results of successive calls: a key without a character takes two, 0 and then its scan
    // code.
    std::vector<int> getch;
};

void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.what;
}

class KeyTranslation : public MachineTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTranslation, StandardEnhancedAndGetch) {
    const KeyCase &c = GetParam();
    // One copy for each read that removes a key: AH=00h, AH=10h and getch. The two peeks remove
    // none.
    ASSERT_TRUE(pc::push_key(c.word));
    ASSERT_TRUE(pc::push_key(c.word));
    ASSERT_TRUE(pc::push_key(c.word));
    REGS peek1 = int16(0x0100), peek11 = int16(0x1100);
    EXPECT_EQ(peek1.x.ax, c.standard);
    EXPECT_EQ(peek11.x.ax, c.enhanced);
    EXPECT_FALSE(peek1.x.flags & FLAG_ZERO);
    EXPECT_EQ(int16(0x0000).x.ax, c.standard);
    EXPECT_EQ(int16(0x1000).x.ax, c.enhanced);
    std::vector<int> got;
    // Calls getch as often as the case expects; the kbhit after it then shows that no half of a
    // key is left over.
    for (size_t i = 0; i < c.getch.size(); ++i)
        got.push_back(getch());
    EXPECT_EQ(got, c.getch);
    EXPECT_EQ(kbhit(), 0);
}

// what becomes part of the test's name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslation,
                         ::testing::Values(KeyCase{"enter", 0x1C0D, 0x1C0D, 0x1C0D, {13}},
                                           KeyCase{"esc", 0x011B, 0x011B, 0x011B, {27}},
                                           KeyCase{"keypad_up", 0x4800, 0x4800, 0x4800, {0, 0x48}},
                                           KeyCase{"gray_up", 0x48E0, 0x4800, 0x48E0, {0, 0x48}},
                                           KeyCase{"gray_del", 0x53E0, 0x5300, 0x53E0, {0, 0x53}},
                                           KeyCase{"f1", 0x3B00, 0x3B00, 0x3B00, {0, 0x3B}},
                                           KeyCase{"alt_x", 0x2D00, 0x2D00, 0x2D00, {0, 0x2D}},
                                           KeyCase{
                                               "char_e0_typed", 0x00E0, 0x00E0, 0x00E0, {0xE0}}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(MachineTest, PeekOnEmptyBufferSetsZeroFlagAndLetsTimeSkip) {
    uint64_t t = pc::now();
    for (uint16_t ax : {0x0100, 0x1100}) {
        REGS r = int16(ax);
        EXPECT_TRUE(r.x.flags & FLAG_ZERO);
    }
    EXPECT_GT(pc::now() - t, 100u) << "an empty peek lets time skip";
    // Two polls ran, so the limit for one is doubled.
    EXPECT_LE(pc::now() - t, 2 * (pc::kPollSkipLimit + 2 * pc::kPortCost)) << "by a bounded step";
    pc::push_key(0x1C0D);
    t = pc::now();
    REGS r = int16(0x1100);
    EXPECT_FALSE(r.x.flags & FLAG_ZERO);
    EXPECT_EQ(r.x.ax, 0x1C0D);
    EXPECT_EQ(pc::keys_waiting(), 1) << "a peek leaves the key";
    EXPECT_LE(pc::now() - t, 2u);
}

TEST_F(MachineTest, EnhancedProbeChangesAxAndShiftFunctionsReportFlags) {
    // A program finds out whether the enhanced functions exist by seeing AX come back changed.
    EXPECT_NE(int16(0x1200).x.ax, 0x1200);
    pc::set_shift_state(0x23);
    EXPECT_EQ(int16(0x0200).h.al, 0x23);
    EXPECT_EQ(int16(0x1200).h.al, 0x23);
    // The same shift byte must show in BIOS memory at 40:17, for programs that read it there.
    EXPECT_EQ(peekb(0x40, 0x17), 0x23);
}

TEST_F(MachineTest, KbhitSkipsTimeOnlyWhenNothingWaits) {
    uint64_t t = pc::now();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_GT(pc::now() - t, 100u);
    EXPECT_LE(pc::now() - t, pc::kPollSkipLimit + 2 * pc::kPortCost);
    pc::push_key(0x4800);
    t = pc::now();
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kbhit(), 1) << "the scan code of the arrow still waits";
    EXPECT_EQ(getch(), 0x48);
    // Four calls with a key waiting may take four counts in all, so none of them skipped time.
    EXPECT_LE(pc::now() - t, 4u);
}

// Three rounds of 15 keys move the pointers 45 places. With room for 16 words, one kept free to
// tell full from empty, the second and third rounds cross the end of the buffer.
TEST_F(MachineTest, BufferHoldsFifteenKeysInOrderAcrossTheWrap) {
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i)
            EXPECT_TRUE(pc::push_key(static_cast<uint16_t>(0x1E00 + round * 16 + i)));
        EXPECT_FALSE(pc::push_key(0x1C0D)) << "full";
        EXPECT_EQ(pc::keys_waiting(), 15);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(int16(0x1000).x.ax, 0x1E00 + round * 16 + i);
        EXPECT_EQ(pc::keys_waiting(), 0);
    }
}

TEST_F(MachineTest, BufferPointersLiveInTheBiosDataArea) {
    uint16_t head = peek(0x40, 0x1A), tail = peek(0x40, 0x1C);
    EXPECT_EQ(head, tail);
    pc::push_key(0x1C0D);
    // The key goes in at the old tail, which then moves on by one word of two bytes.
    EXPECT_EQ(peek(0x40, 0x1C), tail + 2);
    EXPECT_EQ(peek(0x40, tail), 0x1C0D);
    REGS in{}, out{};
    in.h.ah = 0x05;
    in.x.cx = 0x011B; // store a key the way a program may
    int86(0x16, &in, &out);
    EXPECT_EQ(out.h.al, 0);
    // Keys from push_key and from INT 16h AH=05h share one buffer and come out in the order they
    // were stored.
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(getch(), 27);
}

// A prompt host that answers each prompt with the next key of a list.
struct AnsweringHost : pc::Host {
    std::vector<uint16_t> keys;
    int prompts = 0;
    void prompt() override {
        ++prompts;
        // prompts is already counted up, so prompt 1 gives keys[0]. Once the list is used up, time
        // moves on to the next event instead.
        if (static_cast<size_t>(prompts) <= keys.size())
            pc::push_key(keys[prompts - 1]);
        else
            pc::skip_to_next_event();
    }
};

TEST_F(MachineTest, GetchOnEmptyBufferWaitsAtThePrompt) {
    AnsweringHost host;
    host.keys = {0x3920, 0x50E0};
    pc::set_host(&host);
    EXPECT_EQ(getch(), ' ');
    EXPECT_EQ(host.prompts, 1);
    EXPECT_EQ(int16(0x1000).x.ax, 0x50E0) << "INT 16h read waits at the prompt too";
    EXPECT_EQ(host.prompts, 2);
    pc::push_key(0x1C0D);
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(host.prompts, 2) << "a key already waiting is no prompt";
    // The host is a local and ends before TearDown resets the machine, so it is taken out here.
    pc::set_host(nullptr);
}

TEST_F(MachineTest, WithoutAHostAPromptLetsTimePass) {
    pc::schedule(pc::kTimerHz, [] { pc::push_key(0x011B); });
    EXPECT_EQ(getch(), 27);
    // Exact equality: the wait jumps to the scheduled event and adds no time of its own.
    EXPECT_EQ(pc::now(), pc::kTimerHz);
}

} // namespace
