// Whole runs of the kit's programs for the robustness tests: folders with
// the files a story names, and runs that report what the far heap did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/story/story_util.h"

namespace robust {

using storytest::TempDir;

// A run of a program in a folder, with the lines pc prints at exit read out.
struct Outcome {
    int status = -1; // exit status; -1 when killed by a signal (a crash)
    std::string out, err;
    long allocations = -1; // far-heap calls (--fail-alloc only)
    long in_use = -1;      // far-heap bytes still held at exit (--fail-alloc only)
    // pc's complaint about a timer not given back.
    bool timer_left() const { return err.find("pc: timer") != std::string::npos; }
};
// `fsize_limit` > 0 caps the size of every file the program writes.
Outcome run(const std::string &exe, const std::vector<std::string> &args, const std::string &dir,
            long fsize_limit = 0);

// The files the test stories name, written into `dir`: P.GDF (three
// pictures), W.GDF (a strip picture of four small strips), P.PAL (two
// palettes), A.MID (a short song), and, with `logo`, LOGO.GDF, LOGO.PAL,
// LOGO.MID and BYE.MID for the logo and farewell screens.
void put_picture_files(const std::string &dir, bool logo);

// NAME.str of `dir` holding the records (each a line with its newline).
void put_story(const std::string &dir, const std::string &name,
               const std::vector<std::string> &records);

// The names in `dir`, sorted.
std::vector<std::string> names_in(const std::string &dir);

// Messages in `text` of a run's stderr that no run may print: sanitizer
// reports and pc's complaints. Empty when there are none.
std::string trouble_in(const std::string &text);

} // namespace robust
