// The player's calls: PlayMusic, WaitMusic (with and without ESC), StopMusic.
#include "music_fixture.h"

using smf::Bytes;
using smf::Track;

namespace {

using PlayerMusic = MusicTest;

constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kLetterA = 0x1E61;

// A note every 10 ticks, 20 ticks long in all.
Bytes twoNotes(uint8_t note) {
    Track t;
    t.ev(0, {0x90, note, 0x64}).ev(10, {0x80, note, 0x00}).end(10);
    return smf::file(0, 96, {t});
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        smf::append(all, p);
    return all;
}

} // namespace

TEST_F(PlayerMusic, PlayMusicOfAMissingFileLeavesTheSongPlaying) {
    playSong(twoNotes(0x3C));
    playMidiLoopCounter = 2;
    interrupts(1);
    ASSERT_EQ(valuesOf(out), (Bytes{0x90, 0x3C, 0x64}));
    PlayMusic("NOSUCH.MID");
    EXPECT_EQ(flagMidiPlay, 1);
    EXPECT_EQ(getvect(8), &timerTickStamp);
    EXPECT_EQ(playMidiLoopCounter, 10);
    // The song goes on where it was, now for ten loops.
    interrupts(10);
    EXPECT_EQ(valuesOf(out), (Bytes{0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}));
    runUntilStopped();
    EXPECT_EQ(currentPlayMidiLoop, 11);
}

TEST_F(PlayerMusic, PlayMusicStopsTheSongBeforeStartingTheNext) {
    playSong(twoNotes(0x3C));
    interrupts(1);
    writeFile("NEXT.MID", twoNotes(0x40));
    PlayMusic("NEXT.MID");
    interrupts(1);
    EXPECT_EQ(valuesOf(out),
              concat({{0x90, 0x3C, 0x64}, allSoundOff(), startVolumes(), {0x90, 0x40, 0x64}}));
}

TEST_F(PlayerMusic, WaitMusicReturnsAfterOnePlayThrough) {
    writeFile("ONCE.MID", twoNotes(0x3C));
    WaitMusic("ONCE.MID");
    EXPECT_EQ(valuesOf(out),
              concat({startVolumes(), {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}, allSoundOff()}));
    // From the set-up (the last start volume) to the end of tick 20: 21
    // interrupts of 6213 counts.
    EXPECT_NEAR(double(pc::now() - out[47].time), 21.0 * 6213, 200);
    EXPECT_EQ(flagMidiPlay, 0);
    EXPECT_EQ(getvect(8), biosHandler);
    // The song ended in the interrupt; WaitMusic gave its blocks back.
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(PlayerMusic, WaitMusicLeavesOnEscAndSwallowsOtherKeys) {
    writeFile("LONG.MID", twoNotes(0x3C));
    // Keys waiting before the call: the letter is read and dropped, ESC ends
    // the wait before the first tick.
    pc::push_key(kLetterA);
    pc::push_key(kEsc);
    WaitMusic("LONG.MID");
    EXPECT_EQ(valuesOf(out), concat({startVolumes(), allSoundOff()}));
    EXPECT_EQ(pc::keys_waiting(), 0);
    EXPECT_EQ(flagMidiPlay, 0);
    EXPECT_EQ(pc::heap_in_use(), 0);

    // Keys while it plays: a letter at 50 ms of virtual time, ESC as the
    // second note goes out. The letter changes nothing; ESC stops at once.
    startMachine(pc::Config{});
    Track t;
    t.ev(0, {0x90, 0x3C, 0x64}).ev(10, {0x90, 0x3E, 0x64}).ev(10, {0x90, 0x40, 0x64}).end(10);
    writeFile("LONG.MID", smf::file(0, 96, {t}));
    pc::schedule(pc::now() + pc::seconds_to_counts(0.05), [] { pc::push_key(kLetterA); });
    uint64_t escAt = 0;
    pc::add_midi_sink([&escAt](uint64_t time, uint8_t byte) {
        if (byte == 0x3E) {
            pc::push_key(kEsc);
            escAt = time;
        }
    });
    WaitMusic("LONG.MID");
    EXPECT_EQ(valuesOf(out),
              concat({startVolumes(), {0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64}, allSoundOff()}));
    EXPECT_LT(out.back().time - escAt, 6213u);
    EXPECT_EQ(pc::keys_waiting(), 0);
}

TEST_F(PlayerMusic, WaitMusicOfAMissingFileWaitsForThePlayingLoop) {
    playSong(twoNotes(0x3C));
    interrupts(5);
    WaitMusic("NOSUCH.MID");
    // The loop count is 1 now: the song ends with its current loop.
    EXPECT_EQ(valuesOf(out), concat({{0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}, allSoundOff()}));
    EXPECT_EQ(currentPlayMidiLoop, 2);
    EXPECT_EQ(flagMidiPlay, 0);
}

TEST_F(PlayerMusic, WaitMusicWithNothingToPlayReturnsAtOnce) {
    uint64_t t0 = pc::now();
    WaitMusic("NOSUCH.MID");
    EXPECT_TRUE(out.empty());
    EXPECT_LT(pc::now() - t0, 6213u);
}
