// Failing every allocation: a run is made once to count its far-heap
// allocations, then again with the Nth allocation failing, for every N.
// Every such run must end as the program says it ends when memory runs
// short: a notice and on with the story, or "Memory Error..Menu.." and exit
// status 1, or the converters' "Memory Error" with no file written; never a
// crash, a sanitizer report, far memory left behind by a finished story, a
// timer left reprogrammed, or a half-written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "player/savefile.h"
#include "tests/robust/robust_util.h"

namespace {

using robust::Outcome;
using robust::TempDir;

const std::vector<std::string> kEveryCommand = {
    "PM A.MID\n",
    "SPI W.GDF P.PAL\n",
    "PI 10 20 P.GDF 1 P.PAL 1\n",
    "TAS 0\n",
    "F 100 100 P.GDF 0\n",
    "F 100 100 P.GDF 1\n",
    "F 100 100 P.GDF 2\n",
    "TS 1\n",
    "$0Hi \x88\x61!$0\n",
    "PS 5\n",
    "one\n",
    "two\n",
    "three\n",
    "four\n",
    "five\n",
    "M 2\n",
    "first\n",
    "second\n",
    "MN 0 1\n",
    "VW 5 1\n",
    "VR 5\n",
    "VN 1 1\n",
    "PS 1\n",
    "the first one\n",
    "TAE 0\n",
    "SM\n",
    "GT NEXT START\n",
};
// The story GT goes on with: a song again, a menu, and the end.
const std::vector<std::string> kNext = {
    "START\n", "PM A.MID\n", "M 3\n", "a\n", "b\n", "c\n", "PS 1\n", "last words\n", "END\n",
};

class AllocationFailure : public ::testing::Test {
  protected:
    TempDir dir;

    Outcome story(long fail_at, const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {"--headless", "--fail-alloc", std::to_string(fail_at)};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("S");
        return robust::run(STORYPLAY, args, dir.path());
    }
};

// The whole player: logo and farewell screens with their songs, and every
// command that takes memory (messages, menus, pictures, strip pictures, talk
// frames, songs, a jump to another story file).
TEST_F(AllocationFailure, EveryAllocationOfAStoryEndsWithItsNoticeOrExit) {
    robust::put_picture_files(dir.path(), true);
    robust::put_story(dir.path(), "S", kEveryCommand);
    robust::put_story(dir.path(), "NEXT", kNext);
    const std::vector<std::string> files = robust::names_in(dir.path());

    Outcome whole = story(0);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GT(whole.allocations, 10) << whole.err;
    EXPECT_EQ(whole.in_use, 0) << "a finished story leaves far memory in use";
    EXPECT_EQ(robust::trouble_in(whole.err), "");

    int went_on = 0, menu_fatal = 0, message_fatal = 0;
    for (long n = 1; n <= whole.allocations; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(whole.allocations) + " fails");
        Outcome r = story(n);
        EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
        ASSERT_GE(r.allocations, n) << "the run did not end through its exit handlers: " << r.err;
        if (r.status == 0) {
            went_on++;
            EXPECT_EQ(r.in_use, 0) << "memory not given back after a failed allocation";
        } else if (r.err.find("Memory Error..Menu..") != std::string::npos &&
                   r.err.find("notice \"Memory Error..Menu..") == std::string::npos) {
            menu_fatal++;
            // A menu or a notice box without memory: the message on stderr, at once.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.allocations, n) << "the program went on after the fatal message";
        } else {
            // The message area without memory: the notice box that says so
            // (its one allocation) and the end.
            message_fatal++;
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.allocations, n + 1) << r.err;
        }
        // The variable file is written whole by every run; nothing else is written.
        EXPECT_EQ(support::read_text(dir.file("QUON.SAV")).size(), 1000u);
        std::vector<std::string> now = robust::names_in(dir.path());
        now.erase(std::remove(now.begin(), now.end(), "QUON.SAV"), now.end());
        EXPECT_EQ(now, files);
    }
    // Every way out was taken.
    EXPECT_GT(went_on, 0);
    EXPECT_GT(menu_fatal, 0);
    EXPECT_GT(message_fatal, 0);
}

// The logo and farewell pictures without memory: the notice a story's
// picture would give, and the run goes on.
TEST_F(AllocationFailure, TheLogoAndFarewellPicturesWithoutMemoryShowTheirNotice) {
    robust::put_picture_files(dir.path(), true);
    robust::put_story(dir.path(), "S", {"END\n"});
    Outcome whole = story(0);
    ASSERT_EQ(whole.status, 0) << whole.err;
    int noticed = 0;
    for (long n = 1; n <= whole.allocations; n++) {
        Outcome r = story(n);
        if (r.err.find("GDF Reading Memory Error") == std::string::npos) continue;
        noticed++;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.in_use, 0) << r.err;
    }
    EXPECT_EQ(noticed, 2) << "one notice each for the logo and the farewell picture";
}

// A talking face stepping while a message is typed, and the reader ending
// the story from the ESC menu in the middle of it (exit status 1). Whatever
// allocation fails, the run ends by that menu or a fatal message (1), by the
// scripted keys running out (3), or, when the message was passed over for
// want of memory, at END with the ESC cutting the farewell tune short (0).
TEST_F(AllocationFailure, EveryAllocationOfATalkEndedFromTheMenu) {
    robust::put_picture_files(dir.path(), true);
    robust::put_story(dir.path(), "S",
                      {"PM A.MID\n", "TAS 2\n", "F 300 100 P.GDF 0\n", "F 300 100 P.GDF 1\n",
                       "F 300 100 P.GDF 2\n", "TS 1\n",
                       "$2a face that talks while this line is typed, one letter at a time$2\n",
                       "END\n"});
    const std::vector<std::string> keys = {"--keys", "@1.5 ESC DOWN DOWN ENTER"};
    Outcome whole = story(0, keys);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GT(whole.allocations, 5) << whole.err;

    for (long n = 1; n <= whole.allocations; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(whole.allocations) + " fails");
        Outcome r = story(n, keys);
        EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3) << r.status << " " << r.err;
        ASSERT_GE(r.allocations, n) << "the run did not end through its exit handlers: " << r.err;
    }
}

// Saving and loading: F5 at the first page (a talking face on, a song
// playing), F9 at the second, then both pages again. Whatever allocation
// fails, the run ends by a notice and on (0, or 3 when a notice took a key
// the pages wanted) or by a fatal message (1); the slot file is either not
// there or a whole save, and no new file is left half-written beside it.
TEST_F(AllocationFailure, EveryAllocationOfASaveAndALoad) {
    robust::put_picture_files(dir.path(), true);
    robust::put_story(dir.path(), "S",
                      {"PM A.MID\n", "TAS 1\n", "F 300 100 P.GDF 0\n", "F 300 100 P.GDF 1\n",
                       "F 300 100 P.GDF 2\n", "TS 1\n", "$1a face$1\n", "VW 1200 7\n", "PS 1\n",
                       "the second page\n", "TAE 1\n", "END\n"});
    const std::vector<std::string> keys = {"--keys", "F5 ENTER F9 ENTER ENTER"};
    Outcome whole = story(0, keys);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string slot = support::read_text(dir.file("QSLOT1.SAV"));
    ASSERT_GT(slot.size(), 1000u);
    EXPECT_EQ(whole.in_use, 0) << "a finished story leaves far memory in use";
    const std::vector<std::string> files = robust::names_in(dir.path());

    int notices = 0, fatal = 0;
    for (long n = 1; n <= whole.allocations; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(whole.allocations) + " fails");
        std::remove(dir.file("QSLOT1.SAV").c_str());
        Outcome r = story(n, keys);
        EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3) << r.status << " " << r.err;
        ASSERT_GE(r.allocations, n) << "the run did not end through its exit handlers: " << r.err;
        if (r.status == 1)
            fatal++;
        else
            notices++;
        if (r.status == 0) {
            EXPECT_EQ(r.in_use, 0) << "memory not given back";
        }
        const std::string now = support::read_text(dir.file("QSLOT1.SAV"));
        SAVEFILE_t save;
        EXPECT_TRUE(now.empty() || SaveFileRead((const uint8_t *)now.data(), (uint32_t)now.size(),
                                                &save) == SAVE_OK)
            << "a slot file that is not a whole save";
        std::vector<std::string> names = robust::names_in(dir.path());
        names.erase(std::remove(names.begin(), names.end(), "QSLOT1.SAV"), names.end());
        std::vector<std::string> expected = files;
        expected.erase(std::remove(expected.begin(), expected.end(), "QSLOT1.SAV"), expected.end());
        EXPECT_EQ(names, expected);
    }
    EXPECT_GT(notices, 0);
    EXPECT_GT(fatal, 0);
}

// The slot menu with a saved slot selected, its picture shown, hidden and
// shown again, and the reader's settings: whatever allocation fails, the
// run ends by a notice and on, or by a fatal message, and a run that ends
// well gives back all its memory.
TEST_F(AllocationFailure, EveryAllocationOfTheSlotsPictureAndTheSettings) {
    robust::put_picture_files(dir.path(), true);
    robust::put_story(dir.path(), "S",
                      {"PI 10 20 P.GDF 1 P.PAL 1\n", "PS 1\n", "a\n", "PS 1\n", "b\n", "END\n"});
    const std::vector<std::string> keys = {
        "--keys", "F5 ESC DOWN ENTER DOWN UP ESC ESC DOWN DOWN DOWN ENTER ENTER ESC ENTER ENTER"};
    Outcome whole = story(0, keys);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.in_use, 0) << "a finished story leaves far memory in use";
    for (long n = 1; n <= whole.allocations; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(whole.allocations) + " fails");
        std::remove(dir.file("QSLOT1.SAV").c_str());
        Outcome r = story(n, keys);
        EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3) << r.status << " " << r.err;
        ASSERT_GE(r.allocations, n) << "the run did not end through its exit handlers: " << r.err;
        if (r.status == 0) {
            EXPECT_EQ(r.in_use, 0) << "memory not given back";
        }
    }
}

// The converters and the viewer. A conversion whose buffer cannot be had
// shows "Memory Error" and writes nothing; one that got it writes both files
// exactly as the run without failures did.
struct Tool {
    const char *name;
    const char *exe;
    std::vector<std::string> args;
    std::vector<std::string> outputs;
};

void PrintTo(const Tool &t, std::ostream *os) {
    *os << t.name;
}

class ToolAllocationFailure : public ::testing::TestWithParam<Tool> {};

TEST_P(ToolAllocationFailure, EveryAllocationEndsWithAMessageOrWholeFiles) {
    const Tool &tool = GetParam();
    TempDir src, dir;
    ASSERT_EQ(storytest::run_program(SEEDGEN, {src.path()}, src.path()).status, 0);
    auto prepare = [&] {
        for (const std::string &name : robust::names_in(dir.path()))
            std::remove(dir.file(name).c_str());
        storytest::write_file(dir.file("SMALL.pcx"), support::read_text(src.file("SMALL.pcx")));
        storytest::write_file(dir.file("STRIP.pcx"), support::read_text(src.file("STRIP.pcx")));
        robust::put_picture_files(dir.path(), false);
    };
    auto with = [&](long n) {
        std::vector<std::string> args = {"--headless", "--fail-alloc", std::to_string(n)};
        args.insert(args.end(), tool.args.begin(), tool.args.end());
        return args;
    };

    prepare();
    const std::vector<std::string> before = robust::names_in(dir.path());
    Outcome whole = robust::run(tool.exe, with(0), dir.path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GE(whole.allocations, 1) << whole.err;
    std::vector<std::string> made;
    for (const std::string &o : tool.outputs)
        made.push_back(support::read_text(dir.file(o)));

    for (long n = 1; n <= whole.allocations; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(whole.allocations) + " fails");
        prepare();
        Outcome r = robust::run(tool.exe, with(n), dir.path());
        EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
        EXPECT_EQ(r.in_use, 0);
        std::vector<std::string> now = robust::names_in(dir.path());
        if (r.status == 0) {
            for (size_t i = 0; i < tool.outputs.size(); i++)
                EXPECT_EQ(support::read_text(dir.file(tool.outputs[i])), made[i])
                    << tool.outputs[i];
        } else {
            EXPECT_EQ(now, before) << "a failed conversion left files";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolAllocationFailure,
    ::testing::Values(Tool{"fullconv", FULLCONV, {"SMALL", "40", "20"}, {"SMALL.GDF", "SMALL.PAL"}},
                      Tool{"stripconv", STRIPCONV, {"STRIP"}, {"STRIP.GDF", "STRIP.PAL"}},
                      Tool{"stripview", STRIPVIEW, {"W", "P", "1"}, {}}),
    [](const ::testing::TestParamInfo<Tool> &info) { return std::string(info.param.name); });

} // namespace
