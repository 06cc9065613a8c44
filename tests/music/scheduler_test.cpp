// The scheduler: dispatch, running status, ordering, loops, the end of a
// track, and stopping.
#include "music_fixture.h"

using smf::Bytes;
using smf::Track;

namespace {

using Scheduler = MusicTest;

// Counts of slack for a byte's time stamp: the port accesses before it in
// the same interrupt and the moment inside an interrupt the timer was
// reprogrammed. Far below any divisor used here, so a tick off shows.
constexpr double kSlack = 100;

Bytes withStop(Bytes b) {
    smf::append(b, allSoundOff());
    return b;
}

} // namespace

TEST_F(Scheduler, RunningStatusSurvivesMetaAndSystemExclusiveEvents) {
    Track t;
    t.ev(0, {0x90, 0x3C, 0x64})
        .ev(0, {0xFF, 0x01, 0x02, 'h', 'i'})
        .ev(0, {0x3E, 0x64}) // continues the Note On
        .ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08})
        .ev(0, {0xFF, 0x59, 0x02, 0x00, 0x00})
        .ev(0, {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x41})
        .ev(0, {0x40, 0x64})
        .ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .ev(0, {0x43, 0x64})
        .ev(0, {0xC2, 0x05})
        .ev(0, {0x06})
        .ev(0, {0xF7, 0x02, 0x01, 0x02})
        .ev(0, {0x07})
        .ev(0, {0xE1, 0x00, 0x40})
        .end(1);
    playOnce(smf::file(0, 96, {t}));
    runUntilStopped();
    EXPECT_EQ(valuesOf(out),
              withStop({0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64, 0x90, 0x40, 0x64, 0xF0,
                        0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 0x43, 0x64, 0xC2, 0x05,
                        0xC2, 0x06, 0xF7, 0x01, 0x02, 0xC2, 0x07, 0xE1, 0x00, 0x40}));
    // All of tick 0 went out in the first interrupt.
    EXPECT_LT(double(out[29].time - out[0].time), 6213 / 2.0);
}

TEST_F(Scheduler, SameTickEventsGoOutByTrackThenInFileOrder) {
    Track a, b, c;
    a.ev(10, {0x90, 0x01, 0x01}).ev(0, {0x90, 0x02, 0x02}).end();
    b.ev(5, {0x91, 0x03, 0x03}).ev(5, {0x91, 0x04, 0x04}).end();
    c.ev(10, {0x92, 0x05, 0x05}).end();
    playOnce(smf::file(1, 96, {a, b, c}));
    runUntilStopped();
    ASSERT_EQ(valuesOf(out), withStop({0x91, 0x03, 0x03, 0x90, 0x01, 0x01, 0x90, 0x02, 0x02, 0x91,
                                       0x04, 0x04, 0x92, 0x05, 0x05}));
    // Ticks 5 and 10 are five interrupts of 1193 * 500 / 96 counts apart.
    uint64_t gap = out[3].time - out[0].time;
    EXPECT_NEAR(double(gap), double(5u * 6213), kSlack);
}

TEST_F(Scheduler, TrackEndsAtTheEndOfItsChunkOrOfTheFile) {
    const Bytes note1{0x90, 0x3C, 0x64}, note2{0x90, 0x3E, 0x64};
    auto track = [](std::initializer_list<uint8_t> bytes) {
        Track t;
        t.data.insert(t.data.end(), bytes);
        return t;
    };
    struct Case {
        const char *what;
        Bytes file;
        Bytes expected;
    };
    std::vector<Case> cases;
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3E, 0x64});
        cases.push_back(
            {"no End of Track", smf::file(0, 96, {t}), {0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64}});
    }
    {
        // The chunk holds the first note only; the rest lies past it.
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00});
        Bytes f = smf::header(0, 1, 96);
        smf::append(f, smf::chunk("MTrk", t.data, 4));
        cases.push_back({"chunk shorter than its events", f, note1});
    }
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3E, 0x64});
        Bytes f = smf::header(0, 1, 96);
        smf::append(f, smf::chunk("MTrk", t.data, 5000));
        cases.push_back({"chunk longer than the file", f, {0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64}});
    }
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3D});
        cases.push_back({"note cut off", smf::file(0, 96, {t}), note1});
    }
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x10, 0x01, 0x02});
        cases.push_back({"exclusive longer than its track", smf::file(0, 96, {t}), note1});
    }
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x20, 'a'});
        cases.push_back({"meta longer than its track", smf::file(0, 96, {t}), note1});
    }
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF});
        cases.push_back({"meta without its type", smf::file(0, 96, {t}), note1});
    }
    {
        Track t = track({0x00, 0x90, 0x3C, 0x64, 0x8F});
        cases.push_back({"delta time cut off", smf::file(0, 96, {t}), note1});
    }
    {
        Track empty, t;
        t.ev(3, {0x90, 0x3E, 0x64}).end();
        cases.push_back({"empty chunk", smf::file(1, 96, {empty, t}), note2});
    }
    {
        Track t;
        t.ev(0, {0x90, 0x3C, 0x64}).end(20);
        Bytes f = smf::header(1, 2, 96);
        smf::append(f, smf::chunk("MTrk", t.data));
        smf::append(f, Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 100, 0x05, 0x90, 0x3E});
        cases.push_back({"second track cut by the end of the file", f, note1});
    }
    for (const Case &c : cases) {
        startMachine(pc::Config{});
        playOnce(c.file);
        runUntilStopped();
        EXPECT_EQ(flagMidiPlay, 0) << c.what;
        EXPECT_EQ(valuesOf(out), withStop(c.expected)) << c.what;
    }
}

TEST_F(Scheduler, SongEndingAtTickZeroRestartsEveryInterruptUntilTheTenthLoop) {
    Track t;
    t.ev(0, {0x90, 0x3C, 0x64}).end();
    playSong(smf::file(0, 96, {t}));
    runUntilStopped();
    Bytes expected;
    for (int loop = 0; loop < 10; loop++)
        smf::append(expected, {0x90, 0x3C, 0x64});
    ASSERT_EQ(valuesOf(out), withStop(expected));
    for (int loop = 1; loop < 10; loop++) {
        uint64_t gap = out[3 * loop].time - out[3 * (loop - 1)].time;
        EXPECT_NEAR(double(gap), double(6213u), kSlack) << loop;
    }
    EXPECT_EQ(currentPlayMidiLoop, 11);
    EXPECT_EQ(getvect(8), biosHandler);
    EXPECT_EQ(oldTimerINT8, nullptr);
    EXPECT_EQ(pc::timer_divisor(), 65536u);
    // Stopped inside the interrupt: the blocks wait for the main line.
    EXPECT_GT(pc::heap_in_use(), 0);
    StopMusic();
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(Scheduler, RepeatedLoopStartsAtTheDefaultTempo) {
    Track t;
    t.tempo(0, 250000).ev(0, {0x90, 0x3C, 0x64}).ev(4, {0x80, 0x3C, 0x00}).end(4);
    playSong(smf::file(0, 96, {t}));
    playMidiLoopCounter = 2;
    runUntilStopped();
    ASSERT_EQ(valuesOf(out),
              withStop({0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00, 0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}));
    const uint64_t fast = 1193 * 250 / 96; // 3106
    // Loop 1: ticks 1 to 4 at the song's tempo.
    EXPECT_NEAR(double(out[3].time - out[0].time), double(4 * fast), kSlack);
    // Ticks 5 to 8 at that tempo; the restart at tick 8 sets the default
    // tempo, so loop 2's first interrupt (its ticks 0 and 1) comes 6213 later.
    EXPECT_NEAR(double(out[6].time - out[3].time), double(4 * fast + 6213), kSlack);
    // The interrupt of loop 2's tick 1 (the merged one) counts as tick 1, so
    // the note-off at tick 4 follows three interrupts later.
    EXPECT_NEAR(double(out[9].time - out[6].time), double(3 * fast), kSlack);
}

TEST_F(Scheduler, SongWithoutTracksSendsNothing) {
    playSong(smf::header(1, 0, 96));
    runUntilStopped();
    EXPECT_EQ(valuesOf(out), allSoundOff());
    EXPECT_EQ(currentPlayMidiLoop, 11);
}

TEST_F(Scheduler, StopMusicSilencesEveryChannelAndPutsTheTimerBack) {
    Track t;
    t.ev(0, {0x90, 0x3C, 0x64}).ev(0, {0x91, 0x40, 0x64}).end(1000);
    playSong(smf::file(0, 96, {t}));
    interrupts(20);
    ASSERT_EQ(valuesOf(out), (Bytes{0x90, 0x3C, 0x64, 0x91, 0x40, 0x64}));
    out.clear();
    StopMusic();
    EXPECT_EQ(valuesOf(out), allSoundOff());
    EXPECT_EQ(flagMidiPlay, 0);
    EXPECT_EQ(getvect(8), biosHandler);
    EXPECT_EQ(oldTimerINT8, nullptr);
    EXPECT_EQ(pc::timer_divisor(), 65536u);
    EXPECT_EQ(MP.timer0Divisor, 65536);
    EXPECT_EQ(oldTimerTick, 0);
    EXPECT_EQ(pc::heap_in_use(), 0);
    // Stopping again, or with nothing playing, sends nothing.
    out.clear();
    StopMusic();
    endMidiPlay();
    EXPECT_TRUE(out.empty());
    uint32_t before = pc::bios_ticks();
    pc::spend(pc::seconds_to_counts(1));
    EXPECT_GE(pc::bios_ticks() - before, 18u); // the system's own handler again
}
