// The timer: tempo to divisor, the speed factor, the system's time of day
// while a song plays, and a whole song against its tempo map.
#include <cmath>
#include <map>

#include "music_fixture.h"

using smf::Bytes;
using smf::Track;

namespace {

using Timer = MusicTest;

// Divisor of a tempo: whole milliseconds per quarter note times the
// timer's 1193 counts a millisecond, over the ticks per quarter note.
int64_t divisorOf(int64_t usPerQuarter, int64_t ticksPerQuarter) {
    int64_t d = usPerQuarter / 1000 == 0 ? 65536 : 1193 * (usPerQuarter / 1000) / ticksPerQuarter;
    return d > 65536 ? 65536 : d;
}

} // namespace

TEST_F(Timer, TempoBecomesTheTimerDivisor) {
    struct Case {
        int32_t us;
        uint16_t ticks;
        int32_t divisor; // in force
        int32_t beforeSpeed;
    } cases[] = {
        {500000, 96, 6213, 6213}, {500000, 480, 1242, 1242},
        {250000, 96, 3106, 3106}, {1000000, 1, 65536, 1193000}, // count 0
        {999, 96, 65536, 65536},                                // under a millisecond
        {0, 96, 65536, 65536},    {16777215, 1, 65536, 20014961},
        {40000, 24576, 119, 1},   {100000, 1000, 119, 119}, // the shortest tick
        {100000, 1003, 119, 118}, {100000, 990, 120, 120},
    };
    for (const Case &c : cases) {
        MP.tickPerQNote = c.ticks;
        oldTimerTick = 1234;
        setMidiTempo(c.us);
        EXPECT_EQ(MP.timer0Divisor, c.divisor) << c.us << "/" << c.ticks;
        EXPECT_EQ(pc::timer_divisor(), static_cast<unsigned>(c.divisor)) << c.us << "/" << c.ticks;
        EXPECT_EQ(_currentDivisor, c.beforeSpeed) << c.us << "/" << c.ticks;
        EXPECT_EQ(oldTimerTick, 0);
    }
}

TEST_F(Timer, TimerIsProgrammedAsRateGeneratorLowByteFirst) {
    // A recorder in place of the timer's ports sees the bytes as written.
    std::vector<std::pair<unsigned, uint8_t>> writes;
    pc::register_ports(
        0x40, 0x43, [](unsigned) -> uint8_t { return 0; },
        [&writes](unsigned port, uint8_t v) {
            writes.push_back({port, v});
        });
    struct Case {
        int32_t us;
        uint16_t ticks;
        uint8_t low, high;
    } cases[] = {{500000, 96, 0x45, 0x18}, {500000, 480, 0xDA, 0x04}, {1000000, 1, 0x00, 0x00}};
    for (const Case &c : cases) {
        writes.clear();
        MP.tickPerQNote = c.ticks;
        setMidiTempo(c.us);
        std::vector<std::pair<unsigned, uint8_t>> expected = {
            {0x43, 0x34}, {0x40, c.low}, {0x40, c.high}};
        EXPECT_EQ(writes, expected) << c.us << "/" << c.ticks;
    }
}

TEST_F(Timer, SpeedFactorScalesEveryDivisorUntilTheClamp) {
    Track t;
    t.end(100000);
    playSong(smf::file(0, 96, {t}));
    ASSERT_EQ(pc::timer_divisor(), 6213u);
    setMidiPlaySpeed(200);
    EXPECT_EQ(pc::timer_divisor(), 12426u);
    EXPECT_EQ(_currentDivisor, 6213);
    // Later tempo events keep the speed.
    setMidiTempo(1000000);
    EXPECT_EQ(pc::timer_divisor(), 2u * 12427);
    setMidiTempo(3000000);
    EXPECT_EQ(pc::timer_divisor(), 65536u);
    EXPECT_EQ(MP.timer0Divisor, 65536);
    setMidiPlaySpeed(50);
    EXPECT_EQ(pc::timer_divisor(), 37281u / 2);
    // The interrupts follow the timer.
    uint64_t first = pc::next_irq0();
    interrupts(1);
    EXPECT_EQ(pc::next_irq0() - first, 37281u / 2);

    StopMusic();
    setMidiPlaySpeed(300); // nothing plays: no effect
    EXPECT_EQ(speedMidiPlay, 50);
    EXPECT_EQ(pc::timer_divisor(), 65536u);
    // The next song starts at speed 100 again.
    out.clear();
    playSong(smf::file(0, 96, {t}));
    EXPECT_EQ(speedMidiPlay, 100);
    EXPECT_EQ(pc::timer_divisor(), 6213u);
}

// A tempo and division asking for a tick of a count or two: the main line
// still gets the machine between the interrupts, so the story (and a time
// limit) goes on while the song plays.
TEST_F(Timer, TheProgramRunsOnBetweenTheInterruptsOfTheFastestSong) {
    Track t;
    t.tempo(0, 40000).ev(0, {0x90, 0x40, 0x40}).ev(200000, {0x80, 0x40, 0x00}).end();
    playSong(smf::file(0, 24576, {t}));
    ASSERT_EQ(pc::timer_divisor(), 119u);
    for (int call = 0; call < 1000; call++) {
        uint64_t before = pc::now();
        kbhit();
        ASSERT_LT(pc::now() - before, 2000u) << "call " << call << " waited for the interrupts";
    }
    EXPECT_EQ(flagMidiPlay, 1);
}

TEST_F(Timer, TimeOfDayKeepsItsRateWhileASongPlays) {
    Track t;
    t.ev(0, {0x90, 0x3C, 0x64}).end(12000); // 12,000 ticks at 1242: 12.5 s
    playSong(smf::file(0, 480, {t}));
    ASSERT_EQ(pc::timer_divisor(), 1242u);
    uint64_t t0 = pc::now();
    uint32_t ticks0 = pc::bios_ticks();
    bool heldInService = false;
    while (pc::now() < t0 + pc::seconds_to_counts(10)) {
        interrupts(1);
        heldInService |= pc::irq0_in_service();
    }
    ASSERT_EQ(flagMidiPlay, 1);
    double seconds = pc::counts_to_seconds(pc::now() - t0);
    double rate = (pc::bios_ticks() - ticks0) / seconds;
    EXPECT_NEAR(rate, 18.2, 18.2 * 0.001);
    // Every interrupt was acknowledged, by us or by the chained handler.
    EXPECT_FALSE(heldInService);
}

TEST_F(Timer, EachInterruptIsAcknowledgedExactlyOnce) {
    struct Case {
        const char *what;
        int32_t accumulated; // timer counts since the system's handler ran
        uint32_t biosTicks;  // its ticks in this interrupt
    } cases[] = {{"chained", 65536, 1}, {"not chained", 0, 0}};
    for (const Case &c : cases) {
        startMachine(pc::Config{});
        Track t;
        t.end(1000);
        playSong(smf::file(0, 96, {t}));
        interrupts(1);
        // From here a recorder stands in for the controller's command port.
        // Nothing clears its in-service state any more, so one interrupt is all.
        std::vector<uint8_t> commands;
        pc::register_ports(
            0x20, 0x21, [](unsigned) -> uint8_t { return 0; },
            [&commands](unsigned port, uint8_t v) {
                if (port == 0x20) commands.push_back(v);
            });
        oldTimerTick = c.accumulated;
        uint32_t ticks = pc::bios_ticks();
        interrupts(1);
        EXPECT_EQ(commands, std::vector<uint8_t>{0x20}) << c.what;
        EXPECT_EQ(pc::bios_ticks() - ticks, c.biosTicks) << c.what;
        EXPECT_EQ(MP.currentTime, 2) << c.what;
    }
}

TEST_F(Timer, WholeSongMeetsItsTempoMapTickForTick) {
    const int64_t division = 96;
    struct Event {
        int32_t tick;
        int track;
        Bytes bytes;
    };
    // Tempo changes (tick, microseconds a quarter note); the song starts at
    // the default 500,000.
    const std::map<int32_t, int64_t> tempi = {{192, 250000}, {384, 1000000}};
    const std::vector<Event> notes = {
        {0, 1, {0x90, 0x3C, 0x64}},   {96, 1, {0x80, 0x3C, 0x40}},  {96, 1, {0x90, 0x3E, 0x64}},
        {192, 1, {0x90, 0x40, 0x64}}, {288, 1, {0x80, 0x40, 0x00}}, {384, 1, {0xC1, 0x05}},
        {400, 1, {0x91, 0x43, 0x50}}, {470, 1, {0xB1, 0x07, 0x64}},
    };
    const int32_t endTick = 480;

    Track tempoTrack, noteTrack;
    int32_t at = 0;
    for (const auto &[tick, us] : tempi) {
        tempoTrack.tempo(static_cast<uint32_t>(tick - at), static_cast<uint32_t>(us));
        at = tick;
    }
    tempoTrack.end(static_cast<uint32_t>(endTick - at));
    at = 0;
    for (const Event &e : notes) {
        noteTrack.ev(static_cast<uint32_t>(e.tick - at), e.bytes);
        at = e.tick;
    }
    noteTrack.end(static_cast<uint32_t>(endTick - at));
    writeFile("WHOLE.MID", smf::file(1, division, {tempoTrack, noteTrack}));

    // The interrupt of tick k comes one divisor after that of tick k-1, the
    // divisor in force after tick k-1's events.
    std::vector<int64_t> tickTime(endTick + 1, 0);
    int64_t us = 500000;
    for (int32_t k = 1; k <= endTick; k++) {
        auto change = tempi.find(k - 1);
        if (change != tempi.end()) us = change->second;
        tickTime[k] = tickTime[k - 1] + divisorOf(us, division);
    }

    WaitMusic("WHOLE.MID");
    EXPECT_EQ(flagMidiPlay, 0);
    Bytes expected = startVolumes();
    for (const Event &e : notes)
        smf::append(expected, e.bytes);
    smf::append(expected, allSoundOff());
    ASSERT_EQ(valuesOf(out), expected);

    // The first tick comes one default-tempo period after the set-up, which
    // sent the start volumes right after programming the timer.
    const double slack = 100; // port accesses within an interrupt
    size_t i = 48;
    const uint64_t first = out[i].time;
    EXPECT_NEAR(double(first - out[47].time), double(divisorOf(500000, division)), slack);
    for (const Event &e : notes) {
        EXPECT_NEAR(double(out[i].time - first), double(tickTime[e.tick]), slack)
            << "event at tick " << e.tick;
        i += e.bytes.size();
    }
    EXPECT_NEAR(double(out[i].time - first), double(tickTime[endTick]), slack) << "the stop";
    EXPECT_EQ(pc::timer_divisor(), 65536u);
}
