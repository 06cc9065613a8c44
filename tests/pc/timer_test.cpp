// Timer channel 0, IRQ0 through the interrupt controller to vector 8, the
// BIOS tick count and the clock.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "machine_fixture.h"
#include "pc/vga.h"

namespace {

// Programs the simulated timer through its ports, lets virtual time pass and checks which vector 8
// handlers ran, how often and when. Time is measured in timer counts, kTimerHz to a second, and
// moves on when a test spends it, skips to an event or makes platform calls such as polls and port
// accesses. Handlers are plain functions without arguments, so they report through the variables
// below, which the fixture clears before each timer test. Later tests cover the BIOS tick count,
// chaining, host pacing, scheduled events and the run's time limit.
int irq_count;
bool in_handler;
// Stays set once a nested call has been seen, so a test can check it after many interrupts.
bool reentered;
bool if_inside;

void counting_eoi_handler() {
    if (in_handler) reentered = true;
    in_handler = true;
    if_inside = pc::interrupts_enabled();
    ++irq_count;
    // The acknowledgement comes while in_handler is still set, so an IRQ delivered from inside
    // send_eoi() would be recorded as re-entry.
    send_eoi();
    in_handler = false;
}

// Leaves IRQ0 in service, so the controller holds back later requests until a test sends the EOI
// itself.
void counting_no_eoi_handler() {
    ++irq_count;
}

class TimerTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        irq_count = 0;
        in_handler = reentered = if_inside = false;
    }
};

// The two bytes go to port 0x40 low first: 0x45, 0x18 make 0x1845 = 6213. A count of 0 stands for
// 65536. The rate is kTimerHz / divisor rounded down, for example 1193182 / 6213 = 192.04, so 192.
struct RateCase {
    uint8_t low, high;
    unsigned divisor;
    int per_second; // whole periods in one second
};

void PrintTo(const RateCase &c, std::ostream *os) {
    *os << "divisor " << c.divisor;
}

class TimerRate : public TimerTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerRate, RaisesIrq0OncePerPeriodOverAVirtualSecond) {
    const RateCase c = GetParam();
    setvect(8, counting_eoi_handler);
    outportb(0x43, 0x34);
    outportb(0x40, c.low);
    outportb(0x40, c.high);
    EXPECT_EQ(pc::timer_divisor(), c.divisor);
    uint64_t start = pc::now();
    // The period runs from the write of the high byte, so the start time is taken after all three
    // port writes.
    EXPECT_EQ(pc::next_irq0(), start + c.divisor);
    pc::spend(pc::kTimerHz);
    EXPECT_EQ(irq_count, c.per_second);
    EXPECT_FALSE(reentered);
}

TEST_P(TimerRate, WaitingLoopSeesTheSameInterrupts) {
    const RateCase c = GetParam();
    setvect(8, counting_eoi_handler);
    outportb(0x43, 0x34);
    outportb(0x40, c.low);
    outportb(0x40, c.high);
    // Taken after the timer is programmed, so the window is one full second of the new rate.
    uint64_t end = pc::now() + pc::kTimerHz;
    int polls = 0;
    // Poll up to the last period; every poll lands on an event, so the loop
    // never passes the IRQ due within that period.
    while (pc::now() < end - c.divisor) {
        EXPECT_EQ(kbhit(), 0);
        ++polls;
    }
    // Must hold before the next line, where the unsigned difference would otherwise wrap to a huge
    // time.
    ASSERT_LE(pc::now(), end);
    pc::spend(end - pc::now());
    EXPECT_EQ(irq_count, c.per_second);
    // Polls skip towards each event, a bounded step at a time, instead of
    // spinning count by count.
    EXPECT_LT(polls, static_cast<int>(pc::kTimerHz / pc::kPollSkipLimit) + 3 * (c.per_second + 70));
}

INSTANTIATE_TEST_SUITE_P(Divisors, TimerRate,
                         ::testing::Values(RateCase{0x00, 0x00, 65536, 18},
                                           RateCase{0x45, 0x18, 6213, 192},
                                           RateCase{0xDA, 0x04, 1242, 960}));

TEST_F(TimerTest, NewCountStartsItsPeriodWhenTheHighByteIsWritten) {
    pc::spend(1000);
    uint64_t old_next = pc::next_irq0();
    outportb(0x43, 0x34);
    outportb(0x40, 0xDA);
    EXPECT_EQ(pc::next_irq0(), old_next) << "low byte alone changes nothing";
    EXPECT_EQ(pc::timer_divisor(), 65536u);
    outportb(0x40, 0x04);
    EXPECT_EQ(pc::timer_divisor(), 1242u);
    EXPECT_EQ(pc::next_irq0(), pc::now() + 1242);
}

TEST_F(TimerTest, LatchedCountReadsBackLowThenHigh) {
    program_timer(6213);
    pc::spend(1000);
    uint64_t expected = pc::next_irq0() - (pc::now() + 1); // the latch write costs a count
    // Control byte 0x00 latches channel 0. The two reads then return halves of one frozen value,
    // although each read itself lets a count pass.
    outportb(0x43, 0x00);
    unsigned lo = inportb(0x40);
    unsigned hi = inportb(0x40);
    EXPECT_EQ(lo | hi << 8, expected);
}

// Eighteen periods end in the second, but the first request stays unacknowledged and the others
// merge into one latched request. The EOI releases that one; its handler does not acknowledge
// either, so three more periods add nothing.
TEST_F(TimerTest, HandlerWithoutEoiHoldsBackTheNextIrq0) {
    setvect(8, counting_no_eoi_handler);
    pc::spend(pc::kTimerHz);
    EXPECT_EQ(irq_count, 1);
    EXPECT_TRUE(pc::irq0_in_service());
    send_eoi(); // the request latched meanwhile is taken at once
    EXPECT_EQ(irq_count, 2);
    pc::spend(65536ull * 3);
    EXPECT_EQ(irq_count, 2);
}

TEST_F(TimerTest, MaskedIrq0IsNotDelivered) {
    setvect(8, counting_eoi_handler);
    // Bit 0 of the mask register blocks IRQ0. The request is still latched, and three periods
    // leave a single one to deliver when the mask is cleared.
    outportb(0x21, 0x01);
    pc::spend(65536ull * 3);
    EXPECT_EQ(irq_count, 0);
    outportb(0x21, 0x00);
    EXPECT_EQ(irq_count, 1);
}

TEST_F(TimerTest, DisabledInterruptsWaitForEnableAndCoalesce) {
    setvect(8, counting_eoi_handler);
    disable();
    pc::spend(65536ull * 5);
    EXPECT_EQ(irq_count, 0);
    enable();
    EXPECT_EQ(irq_count, 1);
}

// The first run takes three periods; the IRQs falling due meanwhile wait.
void slow_handler() {
    // This call has already sent the EOI, so during the long wait below it is the cleared
    // interrupt flag, not the controller, that holds back the next IRQ0.
    counting_eoi_handler();
    if (irq_count == 1) {
        // Set again because the counting handler cleared it on its way out; a nested call during
        // the wait would otherwise go unnoticed.
        in_handler = true;
        pc::spend(3ull * 1242);
        inportb(0x61); // a platform call inside the handler delivers nothing either
        in_handler = false;
    }
}

// The IRQ of period 1 starts the slow run, which lasts into period 4. Those of periods 2, 3 and 4
// merge into one call, and periods 5 to 20 give sixteen more: 1 + 1 + 16 = 18.
TEST_F(TimerTest, HandlerRunsWithInterruptsOffAndIsNeverReentered) {
    program_timer(1242);
    setvect(8, slow_handler);
    EXPECT_TRUE(pc::interrupts_enabled());
    pc::spend(1242ull * 20);
    // The IRQs raised during the long first run make one latched request.
    EXPECT_EQ(irq_count, 20 - 3 + 1);
    EXPECT_FALSE(reentered);
    EXPECT_FALSE(if_inside);
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(TimerTest, BiosHandlerCountsTicksAndClockFollows) {
    EXPECT_EQ(getvect(8), &pc::bios_timer_handler);
    EXPECT_EQ(*vector_entry(8), &pc::bios_timer_handler);
    pc::spend(10 * pc::kTimerHz);
    EXPECT_EQ(pc::bios_ticks(), 182u); // 11931820 / 65536 = 182.06
    EXPECT_EQ(peek(0x40, 0x6C), 182);
    EXPECT_EQ(dos_clock(), 182);
    EXPECT_FALSE(pc::irq0_in_service());
}

TEST_F(TimerTest, TickCountRollsOverAtMidnight) {
    uint8_t *bda = pc::bios_data_area();
    const uint32_t last = 0x1800AF; // the last tick of the day
    for (int i = 0; i < 4; ++i)
        bda[0x6C + i] = (last >> (8 * i)) & 0xFF;
    long before = dos_clock();
    // Runs exactly to the next IRQ0, so a single tick takes the count from 0x1800AF past the end
    // of the day to 0.
    pc::spend(pc::next_irq0() - pc::now());
    EXPECT_EQ(pc::bios_ticks(), 0u);
    EXPECT_EQ(bda[0x70], 1);
    EXPECT_EQ(dos_clock(), before + 1);
    // A second tick after midnight shows that the clock goes on from its old value, with the day
    // carried once.
    pc::spend(65536);
    EXPECT_EQ(dos_clock(), before + 2);
}

// The music code's chaining: every IRQ stands for `divisor` counts; the old
// handler runs once per 65536 of them and acknowledges the controller itself.
isr_t old_handler;
// Counts passed since the old handler was last due. With divisor 1242 it reaches 53 * 1242 = 65826
// after 53 IRQs; the 54th calls the old handler, keeps the remainder of 290 and adds 1242. Keeping
// the remainder is what holds the average rate.
long accumulator;
unsigned chain_divisor;

void chaining_handler() {
    ++irq_count;
    if (accumulator >= 65536) {
        old_handler();
        accumulator -= 65536;
    } else {
        send_eoi();
    }
    accumulator += chain_divisor;
}

TEST_F(TimerTest, BiosTimeKeepsItsRateUnderAChainingHandler) {
    chain_divisor = 1242;
    accumulator = 0;
    // Interrupts stay off until the old vector is saved and both handler and divisor are in place.
    // An IRQ in between would credit the accumulator with a period of the wrong length.
    disable();
    old_handler = getvect(8);
    setvect(8, chaining_handler);
    program_timer(chain_divisor);
    enable();
    uint32_t ticks0 = pc::bios_ticks();
    uint64_t t0 = pc::now();
    while (pc::now() - t0 < 20 * pc::kTimerHz)
        kbhit();
    double seconds = pc::counts_to_seconds(pc::now() - t0);
    double rate = (pc::bios_ticks() - ticks0) / seconds;
    // 1193182 / 65536 = 18.2065. One tick more or less over 20 seconds shifts the rate by 0.05,
    // which the tolerance just covers.
    EXPECT_NEAR(rate, 18.2065, 0.06);
    EXPECT_NEAR(irq_count / seconds, 960.7, 1.0);
    disable();
    setvect(8, old_handler);
    // Writes a count of 0, which means 65536 and gives the BIOS handler its normal rate back.
    program_timer(0);
    enable();
    EXPECT_EQ(pc::timer_divisor(), 65536u);
}

TEST_F(TimerTest, ClockPollThatFindsNothingNewLetsTimeSkip) {
    long c0 = dos_clock();
    int polls = 0;
    // The loop has no other call that moves time, so it ends only because reading an unchanged
    // clock does.
    while (dos_clock() == c0)
        ++polls;
    EXPECT_GE(pc::now(), 65536u);
    EXPECT_LT(polls, static_cast<int>(65536 / pc::kPollSkipLimit) + 10);
}

TEST_F(TimerTest, ASinglePollBetweenOtherWorkCostsLittleTime) {
    // The player checks for ESC once between records; with nothing due soon
    // that poll must not carry the program to the next retrace or tick.
    uint64_t t0 = pc::now();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_LE(pc::now() - t0, pc::kPollSkipLimit + 2 * pc::kPortCost);
    t0 = pc::now();
    dos_clock();
    // The second reading finds the same tick and may skip, but the pair together must stay within
    // one poll step.
    dos_clock();
    EXPECT_LE(pc::now() - t0, pc::kPollSkipLimit + 2 * pc::kPortCost);
}

// Records the retrace calls and the times the machine asks the host to wait for, without really
// waiting, so a virtual second passes at full speed.
struct RetraceCounter : pc::Host {
    int retraces = 0;
    std::vector<uint64_t> waits;
    void retrace() override { ++retraces; }
    void wait_until(uint64_t t) override { waits.push_back(t); }
    void prompt() override {}
};

TEST_F(TimerTest, RetraceCallsTheHostAtTheRefreshRate) {
    RetraceCounter host;
    pc::set_host(&host);
    pc::spend(pc::kTimerHz);
    EXPECT_NEAR(host.retraces, pc::vga::refresh_hz(), 1.0);
    ASSERT_FALSE(host.waits.empty()) << "a busy program is paced at each retrace";
    pc::set_host(nullptr);
}

TEST_F(TimerTest, ARetraceDoesNotEndASkipButIsPacedWithinIt) {
    RetraceCounter host;
    pc::set_host(&host);
    const uint64_t retrace = pc::next_retrace();
    // The skip has to end at the caller's limit; an IRQ0 due earlier would cut it short.
    ASSERT_LT(retrace + 100, pc::next_irq0());
    pc::skip_to_next_event(retrace + 100);
    EXPECT_EQ(pc::now(), retrace + 100);
    EXPECT_EQ(host.retraces, 1);
    // One wait at the retrace passed on the way and one at the end of the skip.
    EXPECT_EQ(host.waits, (std::vector<uint64_t>{retrace, retrace + 100}));
    EXPECT_GT(pc::next_retrace(), retrace + 100);
    pc::set_host(nullptr);
}

TEST_F(TimerTest, ACancelledEventDoesNotRun) {
    int runs = 0;
    pc::EventId id = pc::schedule(3000, [&] { ++runs; });
    // Adds 10 rather than 1 so that the sum tells which events ran: 11 would mean both, 1 the
    // cancelled one alone.
    pc::schedule(4000, [&] { runs += 10; });
    pc::cancel(id);
    pc::cancel(id); // twice: nothing
    pc::skip_to_next_event();
    // The skip goes straight to 4000, so a cancelled event does not even stop the clock at its old
    // time.
    EXPECT_EQ(pc::now(), 4000u);
    EXPECT_EQ(runs, 10);
}

// The earlier event is scheduled between the two at 5000, which shows that time decides first and
// that equal times keep the order of scheduling.
TEST_F(TimerTest, ScheduledEventsRunAtTheirTimeInOrder) {
    std::vector<int> order;
    uint64_t seen = 0;
    pc::schedule(5000, [&] { order.push_back(2); });
    pc::schedule(3000, [&] {
        order.push_back(1);
        seen = pc::now();
    });
    pc::schedule(5000, [&] { order.push_back(3); });
    pc::skip_to_next_event();
    EXPECT_EQ(pc::now(), 3000u);
    EXPECT_EQ(seen, 3000u);
    pc::spend(10000);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(TimerTest, SkipStopsAtTheCallersLimit) {
    pc::skip_to_next_event(100);
    EXPECT_EQ(pc::now(), 100u);
}

// The death test runs its block in a child process, so the limit set there does not reach later
// tests. The polling loop has no exit of its own; the run must be ended by the limit.
TEST_F(TimerTest, TimeLimitEndsTheRunWithStatus4OnTheMainLine) {
    EXPECT_EXIT(
        {
            pc::set_time_limit(pc::kTimerHz / 2);
            setvect(8, [] {
                // inside the handler the limit never ends the run
                for (int i = 0; i < 100; ++i)
                    inportb(0x61);
                send_eoi();
            });
            for (;;)
                kbhit();
        },
        ::testing::ExitedWithCode(4), "");
}

TEST_F(TimerTest, TimeLimitIsNotTakenInsideAHandler) {
    setvect(8, [] {
        pc::set_time_limit(pc::now()); // reached now, inside the handler
        inportb(0x61);
        std::fprintf(stderr, "handler went on\n");
        send_eoi();
    });
    // 70000 counts cover one default period of 65536, so the handler runs once. Its message proves
    // that it got past the port read, and status 8 would show that the main line had missed the
    // limit.
    EXPECT_EXIT(
        {
            pc::spend(70000);
            inportb(0x61); // the first platform call of the main line
            std::exit(8);
        },
        ::testing::ExitedWithCode(4), "handler went on");
}

class UnclaimedPort : public MachineTest, public ::testing::WithParamInterface<unsigned> {};
TEST_P(UnclaimedPort, ReadsFF) {
    EXPECT_EQ(inportb(GetParam()), 0xFF);
}
INSTANTIATE_TEST_SUITE_P(Ports, UnclaimedPort,
                         ::testing::Values(0x61u, 0x201u, 0x378u, 0x320u, 0xFFFFu));

TEST_F(MachineTest, EveryPortAccessCostsACount) {
    uint64_t t = pc::now();
    inportb(0x61);
    outportb(0x61, 0);
    outport(0x3C4, 0x0F02);
    // The byte read and the byte write cost one count each; the word write costs two, as two byte
    // accesses.
    EXPECT_EQ(pc::now() - t, 4u);
}

TEST_F(MachineTest, VectorsAreOneTable) {
    isr_t h = [] {};
    setvect(0x1C, h);
    EXPECT_EQ(getvect(0x1C), h);
    EXPECT_EQ(*vector_entry(0x1C), h);
    *vector_entry(0x60) = h;
    EXPECT_EQ(getvect(0x60), h);
    // A reset also rebuilds the vector table, so handlers installed by one test do not carry over.
    pc::reset();
    EXPECT_NE(getvect(0x1C), h);
    EXPECT_EQ(getvect(8), &pc::bios_timer_handler);
}

TEST_F(MachineTest, BiosTimerCallsTheUserTickHook) {
    // Static so that the lambda needs no capture and still converts to a plain handler pointer. It
    // is cleared by hand because a static keeps its value when the test is repeated.
    static int hooks;
    hooks = 0;
    setvect(0x1C, [] { ++hooks; });
    pc::spend(65536ull * 4);
    EXPECT_EQ(hooks, 4);
}

} // namespace
