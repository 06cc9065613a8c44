// Whole-kit runs: the real programs started in a folder of their own, and
// what they leave behind (exit status, output, PNG snapshots, QUON.SAV, the
// MIDI byte log), with the songs' own MIDI files to compare the log against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace e2e {

using Bytes = std::vector<uint8_t>;

// The programs and the demo's files under test: the build's, or those of a
// package unpacked into the folder QSK_E2E_ROOT names (tests/package).
std::string storyplay();
std::string storycomp();
std::string demo_files();

// A work folder for one test, BUILD/tests/e2e/work/NAME (or QSK_E2E_ROOT's
// sibling folder ROOT.work/NAME), emptied when made and kept afterwards so
// that a failure can be looked at.
std::string work_folder(const std::string &name);
// Copies the plain files of folder `from` into folder `to`.
void copy_files(const std::string &from, const std::string &to);
using support::read_file; // empty when missing
using support::read_text;

// Runs argv[0] with its arguments in folder `cwd`, stdin from /dev/null,
// stdout and stderr together into `output`. Variables named in `unset` are
// removed from the environment. Returns the exit status, -1 when killed.
int run(const std::vector<std::string> &argv, const std::string &cwd, std::string &output,
        const std::vector<std::string> &unset = {});

// --------------------------------------------------------------- pictures
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
Image read_png(const std::string &path); // width 0 when it cannot be read

// The name of snapshot n of a --snap folder (0001.png for 1), and how many
// snapshots a folder holds, numbered from 1 without a gap.
std::string snapshot_name(int n);
int count_snapshots(const std::string &dir);

// Where two pictures differ: the number of pixels and their bounding box.
struct Difference {
    long pixels = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool sizes_differ = false;
};
Difference compare(const Image &a, const Image &b);
std::string describe(const Difference &d);

// ------------------------------------------------------------------- MIDI
// A channel message: its status byte and data bytes, at a time in
// microseconds (of the first byte).
struct Message {
    uint64_t us = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Message &o) const { return bytes == o.bytes; }
};
std::string to_hex(const std::vector<Message> &messages);

// The --midi-log file ("MICROSECONDS HEX" a line) as channel messages;
// running status is undone.
std::vector<Message> read_midi_log(const std::string &path);

// What a song sent when it started: the player sets every channel's volume
// to 127 (control 7) first; what follows up to the song's first note-off (or
// the song's end, all sound off, when it is stopped sooner) is the start. Each element holds the
// program changes and control changes of one start, in the order they were sent.
std::vector<std::vector<Message>> song_starts(const std::vector<Message> &log);
// Whether the log ends with all sound off on each of the 16 channels.
bool ends_silenced(const std::vector<Message> &log);

// The program changes and control changes at tick 0 of every track of a
// Standard MIDI File, track after track: what the song sends at its start.
// Empty, with `error` set, when the file cannot be parsed.
std::vector<Message> smf_start(const std::string &path, std::string &error);

} // namespace e2e
