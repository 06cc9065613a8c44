// Every way out of a program leaves the timer as the BIOS had it: vector 8
// its handler and channel 0 at 65536. pc checks this once the program's exit
// handlers have run and complains on stderr ("pc: timer ...") otherwise.
// Where a song can be playing when the end comes, the story starts one, and
// the MIDI log shows that it started and was silenced (All Sound Off on every
// channel is the last thing sent), so the test cannot pass for want of music.
// The image tools' messages are checked the same way, against the statuses
// and texts README's bad-inputs tables give.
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
        ExitCase{"EscDuringTs", kLongTalk, {"--keys", "@1 ESC DOWN DOWN ENTER"}, 0, "", true},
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

// The image tools play no music, but they end through the same machine:
// each of their messages (as README's bad-inputs tables quote them) with its
// status, and the timer as the BIOS had it.
struct ToolCase {
    const char *name;
    const char *exe;
    std::vector<std::string> args;
    int status;
    const char *message;
    long fsize_limit = 0;
};

void PrintTo(const ToolCase &c, std::ostream *os) {
    *os << c.name;
}

class ToolExits : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolExits, EachMessageWithItsStatusAndTheTimerGivenBack) {
    const ToolCase &c = GetParam();
    TempDir dir;
    ASSERT_EQ(storytest::run_program(SEEDGEN, {dir.path()}, dir.path()).status, 0);
    robust::put_picture_files(dir.path(), false);
    storytest::write_file(dir.file("EMPTY.pcx"), "");
    storytest::write_file(dir.file("EMPTY.GDF"), "");
    storytest::write_file(dir.file("WRONG.pcx"), support::read_text(dir.file("W.GDF")));
    storytest::write_file(dir.file("CUT.GDF"),
                          support::read_text(dir.file("W.GDF")).substr(0, 300));
    make_dir(dir.file("FOLDER.pcx"));
    const std::vector<std::string> before = robust::names_in(dir.path());

    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = robust::run(c.exe, args, dir.path(), c.fsize_limit);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
    EXPECT_EQ(robust::names_in(dir.path()), before) << "a failed run left a file";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolExits,
    ::testing::Values(
        ToolCase{"FullconvWithoutArguments", FULLCONV, {}, 2, "fullconv: NAME, W and H are needed"},
        ToolCase{"FullconvNameTooLong",
                 FULLCONV,
                 {"TOOLONGNAME", "10", "10"},
                 2,
                 "fullconv: NAME \"TOOLONGNAME\" must have 1 to 8 characters (no .pcx)"},
        ToolCase{"FullconvWidthNotANumber",
                 FULLCONV,
                 {"SMALL", "x", "10"},
                 2,
                 "fullconv: W \"x\" is not a number"},
        ToolCase{"FullconvOffTheScreen",
                 FULLCONV,
                 {"SMALL", "641", "10"},
                 2,
                 "fullconv: a 641 x 10 rectangle does not fit the 640 x 480 screen"},
        ToolCase{"FullconvTooLargeAPicture",
                 FULLCONV,
                 {"SMALL", "640", "300"},
                 2,
                 "fullconv: a 640 x 300 picture takes 97208 bytes, more than the 65535 a picture "
                 "may have (at full width at most 202 rows)"},
        ToolCase{"FullconvMissing",
                 FULLCONV,
                 {"MISSING", "10", "10"},
                 1,
                 "fullconv: cannot open MISSING.pcx: No such file or directory"},
        ToolCase{"FullconvFolder",
                 FULLCONV,
                 {"FOLDER", "10", "10"},
                 1,
                 "fullconv: cannot open FOLDER.pcx: Is a directory"},
        ToolCase{"FullconvEmpty",
                 FULLCONV,
                 {"EMPTY", "10", "10"},
                 1,
                 "fullconv: EMPTY.pcx is not a 16-colour PCX picture of four planes"},
        ToolCase{"FullconvNotAPcx",
                 FULLCONV,
                 {"WRONG", "10", "10"},
                 1,
                 "fullconv: WRONG.pcx is not a 16-colour PCX picture of four planes"},
        ToolCase{"FullconvNoAdapter",
                 FULLCONV,
                 {"--adapter", "none", "SMALL", "10", "10"},
                 1,
                 "fullconv: no EGA, VGA or Hercules adapter to show SMALL.pcx on"},
        // The name found in another spelling: the adapter is still what is missing.
        ToolCase{"FullconvNoAdapterOtherSpelling",
                 FULLCONV,
                 {"--adapter", "none", "small", "10", "10"},
                 1,
                 "fullconv: no EGA, VGA or Hercules adapter to show small.pcx on"},
        ToolCase{"FullconvCannotWrite",
                 FULLCONV,
                 {"SMALL", "48", "24"},
                 1,
                 "fullconv: cannot write SMALL.GDF: File too large",
                 100},
        ToolCase{"StripconvWithoutName", STRIPCONV, {}, 2, "stripconv: NAME is needed"},
        ToolCase{"StripconvMissing",
                 STRIPCONV,
                 {"MISSING"},
                 1,
                 "stripconv: cannot open MISSING.pcx: No such file or directory"},
        ToolCase{"StripconvEmpty",
                 STRIPCONV,
                 {"EMPTY"},
                 1,
                 "stripconv: EMPTY.pcx is not a 16-colour PCX picture of four planes"},
        ToolCase{"StripconvCannotWrite",
                 STRIPCONV,
                 {"STRIP"},
                 1,
                 "stripconv: cannot write STRIP.GDF: File too large",
                 1000},
        ToolCase{"StripviewWithoutArguments",
                 STRIPVIEW,
                 {},
                 2,
                 "stripview: NAME, PALNAME and INDEX are needed"},
        ToolCase{"StripviewIndexTooLarge",
                 STRIPVIEW,
                 {"W", "P", "256"},
                 2,
                 "stripview: INDEX \"256\" is not a number from 0 to 255"},
        ToolCase{"StripviewMissingPicture",
                 STRIPVIEW,
                 {"MISSING", "P", "1"},
                 1,
                 "stripview: cannot open MISSING.GDF: No such file or directory"},
        ToolCase{"StripviewMissingPalette",
                 STRIPVIEW,
                 {"W", "MISSING", "1"},
                 1,
                 "stripview: cannot open MISSING.PAL: No such file or directory"},
        ToolCase{"StripviewNoSuchPalette",
                 STRIPVIEW,
                 {"W", "P", "2"},
                 1,
                 "stripview: P.PAL has no palette 2 (it holds 2, from 0)"},
        ToolCase{
            "StripviewEmpty", STRIPVIEW, {"EMPTY", "P", "0"}, 1, "stripview: EMPTY.GDF is empty"},
        ToolCase{"StripviewThreeStrips",
                 STRIPVIEW,
                 {"P", "P", "0"},
                 1,
                 "stripview: P.GDF ends after 3 strips; a strip picture has 4"},
        ToolCase{"StripviewCutShort",
                 STRIPVIEW,
                 {"CUT", "P", "0"},
                 1,
                 "stripview: strip 1 of CUT.GDF is cut short"}),
    [](const ::testing::TestParamInfo<ToolCase> &info) { return std::string(info.param.name); });

} // namespace
