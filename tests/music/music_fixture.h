// A freshly reset machine, the music kernel back at its load-time state, a
// folder to write song files into, and every MIDI OUT byte with its time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "music/midiker.h"
#include "pc/machine.h"
#include "smf_writer.h"

struct MidiByte {
    uint64_t time;
    uint8_t byte;
};

// The byte values of a captured stretch of MIDI OUT.
std::vector<uint8_t> valuesOf(const std::vector<MidiByte> &bytes);
// The 48 bytes of a song start: Channel Volume 127 on channels 0 to 15.
std::vector<uint8_t> startVolumes();
// The 48 bytes of All Sound Off on channels 0 to 15.
std::vector<uint8_t> allSoundOff();

class MusicTest : public ::testing::Test {
  protected:
    void SetUp() override { startMachine(pc::Config{}); }
    void TearDown() override { StopMusic(); }

    // Resets the machine (after stopping any song) with `config`.
    void startMachine(const pc::Config &config);
    // Writes `bytes` as file `name` in the test folder.
    void writeFile(const char *name, const smf::Bytes &bytes);
    // Writes the song and starts it with PlayMusic; clears the log of the
    // start-up bytes and checks that it really plays.
    void playSong(const smf::Bytes &song, const char *name = "SONG.MID");
    // The same, played through once only.
    void playOnce(const smf::Bytes &song, const char *name = "SONG.MID");
    // Lets virtual time pass through the next `n` timer interrupts.
    void interrupts(int n);
    // Lets virtual time pass until the song has stopped (or `limit` counts).
    void runUntilStopped(uint64_t limit = pc::seconds_to_counts(600));
    // Loads a file into the blocks without an interface, so nothing plays
    // (playMidiData stops at -4 with the blocks kept).
    void loadOnly(const smf::Bytes &bytes);

    std::vector<MidiByte> out;
    isr_t biosHandler = nullptr; // vector 8 after the reset
};
