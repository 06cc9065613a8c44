// Every way out of a program leaves the timer as the BIOS had it: vector 8
// its handler and channel 0 at 65536. pc checks this once the program's exit
// handlers have run and complains on stderr ("pc: timer ...") otherwise.
// Where a song can be playing when the end comes, the story starts one, and
// the MIDI log shows that it started and was silenced (All Sound Off on every
// channel is the last thing sent), so the test cannot pass for want of music.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/robust/robust_util.h"

namespace {

using robust::Outcome;
using robust::TempDir;

// The bytes of a MIDI log ("time hex" a line).
std::vector<int> midi_bytes(const std::string &path) {
    std::vector<int> bytes;
    std::ifstream f(path);
    unsigned long long t;
    std::string hex;
    while (f >> t >> hex)
        bytes.push_back(std::stoi(hex, nullptr, 16));
    return bytes;
}

// A song starts with Channel Volume 127 on every channel, sent once its timer
// handler is about to go in.
bool song_started(const std::vector<int> &b) {
    for (size_t i = 0; i + 48 <= b.size(); i++) {
        int ch = 0;
        while (ch < 16 && b[i + 3 * (size_t)ch] == 0xB0 + ch && b[i + 3 * (size_t)ch + 1] == 0x07 &&
               b[i + 3 * (size_t)ch + 2] == 0x7F)
            ch++;
        if (ch == 16) return true;
    }
    return false;
}

bool ends_silenced(const std::vector<int> &b) {
    if (b.size() < 48) return false;
    for (int ch = 0; ch < 16; ch++) {
        size_t at = b.size() - 48 + 3 * (size_t)ch;
        if (b[at] != 0xB0 + ch || b[at + 1] != 0x78 || b[at + 2] != 0) return false;
    }
    return true;
}

struct ExitCase {
    const char *name;
    std::vector<std::string> story;   // S.str; empty: none
    std::vector<std::string> options; // platform options after --headless
    int status;
    const char *message; // on stderr; "" for none expected
    bool music;          // a song plays when the end comes
    // Allocation to fail counted from the end of a run without failures (1:
    // its last allocation); 0 for none.
    int fail_last = 0;
    std::function<void(const std::string &dir)> prepare = nullptr;
    long fsize_limit = 0;
    std::vector<std::string> args = {"S"};
};

const std::vector<std::string> kLongTalk = {
    "PM A.MID\n", "TS 1\n", "a line typed out one character at a time, slowly\n", "END\n"};

void PrintTo(const ExitCase &c, std::ostream *os) {
    *os << c.name;
}

class Exits : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Exits, TheTimerIsTheBiosOnesWhenTheProcessEnds) {
    const ExitCase &c = GetParam();
    TempDir dir;
    robust::put_picture_files(dir.path(), false);
    if (!c.story.empty()) robust::put_story(dir.path(), "S", c.story);
    if (c.prepare) c.prepare(dir.path());

    std::vector<std::string> args = {"--headless", "--midi-log", dir.file("midi.log")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.fail_last > 0) {
        std::vector<std::string> count = args;
        count.insert(count.end(), {"--fail-alloc", "0"});
        count.insert(count.end(), c.args.begin(), c.args.end());
        Outcome whole = robust::run(STORYPLAY, count, dir.path());
        ASSERT_GE(whole.allocations, c.fail_last) << whole.err;
        args.insert(args.end(),
                    {"--fail-alloc", std::to_string(whole.allocations - c.fail_last + 1)});
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = robust::run(STORYPLAY, args, dir.path(), c.fsize_limit);

    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
    if (*c.message) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    std::vector<int> midi = midi_bytes(dir.file("midi.log"));
    if (c.music) {
        EXPECT_TRUE(song_started(midi)) << "no song was playing";
        EXPECT_TRUE(ends_silenced(midi)) << "the song was not stopped";
    }
}

void make_dir(const std::string &path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Storyplay, Exits,
    ::testing::Values(
        // The story runs off its end with the song playing; the farewell
        // screen waits for it (no BYE.MID).
        ExitCase{"EndOfTheFile", {"PM A.MID\n", "PS 1\n", "text\n"}, {}, 0, "", true},
        ExitCase{"End", {"PM A.MID\n", "PS 1\n", "text\n", "END\n"}, {}, 0, "", true},
        // ESC seen between two records (it comes during the fade), then the
        // menu's third entry.
        ExitCase{"TheReadersMenu",
                 {"PM A.MID\n", "FO\n", "FI\n", "PS 1\n", "not shown\n", "END\n"},
                 {"--keys", "@0.3 ESC DOWN DOWN ENTER"},
                 0,
                 "",
                 true},
        ExitCase{"EscDuringTs", kLongTalk, {"--keys", "@1 ESC DOWN DOWN ENTER"}, 1, "", true},
        // Fatal messages.
        ExitCase{"MessageAreaWithoutMemory", {"PM A.MID\n", "PS 1\n", "x\n"}, {}, 1, "", true, 1},
        ExitCase{"MenuWithoutMemory",
                 {"PM A.MID\n", "M 2\n", "a\n", "b\n"},
                 {},
                 1,
                 "Memory Error..Menu..",
                 true,
                 1},
        ExitCase{"NoticeBoxWithoutMemory",
                 {"PM A.MID\n", "PI 0 0 NOFILE.GDF 0 NONE 0\n"},
                 {},
                 1,
                 "Memory Error..Menu..",
                 true,
                 1},
        ExitCase{"VariableFileCannotBeCreated",
                 {"PM A.MID\n", "END\n"},
                 {},
                 1,
                 "Fatal error: cannot create QUON.SAV",
                 false,
                 0,
                 [](const std::string &d) { make_dir(d + "/QUON.SAV"); }},
        ExitCase{"VariableFileCannotBeWritten",
                 {"PM A.MID\n", "VW 65000 1\n", "END\n"},
                 {},
                 1,
                 "Fatal error: cannot write QUON.SAV",
                 true,
                 0,
                 nullptr,
                 60000},
        ExitCase{"NoAdapterForTheMode",
                 {"END\n"},
                 {"--adapter", "ega"},
                 1,
                 "Fatal error: Switch not selected!",
                 false},
        ExitCase{"NoAdapterAtAll",
                 {"END\n"},
                 {"--adapter", "none"},
                 1,
                 "Fatal error: Switch not selected!",
                 false},
        ExitCase{"NoStoryFile", {}, {}, 1, "cannot open the story file S.str", false},
        ExitCase{"NoName", {}, {}, 2, "usage: storyplay", false, 0, nullptr, 0, {}},
        // The machine ends the run.
        ExitCase{"ScriptedKeysUsedUp",
                 {"PM A.MID\n", "PS 1\n", "a\n", "PS 1\n", "b\n", "END\n"},
                 {"--keys", "ENTER"},
                 3,
                 "",
                 true},
        ExitCase{"TimeLimit", kLongTalk, {"--max-time", "1.5"}, 4, "", true}),
    [](const ::testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

} // namespace
