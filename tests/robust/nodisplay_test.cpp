// A graphical program run without a display and without --headless stops at
// once with one line and status 1, instead of drawing off screen and waiting
// at its first prompt for a key nobody can give. Its own arguments are
// checked before that: a wrong argument list gets its usage and status 2
// whether or not there is a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/robust/robust_util.h"

namespace {

using robust::Outcome;
using robust::TempDir;

struct NoDisplayCase {
    const char *name;
    const char *program;
    const char *exe;
    std::vector<std::string> args;
    const char *display; // DISPLAY for the run; null: unset
    int status;
    const char *message; // after "program: "
};

void PrintTo(const NoDisplayCase &c, std::ostream *os) {
    *os << c.name;
}

const char kNoDisplay[] = "no display: set DISPLAY, or use --headless";

// ":4711" names an X server that is not there.
const NoDisplayCase kCases[] = {
    {"storyplay", "storyplay", STORYPLAY, {"S"}, nullptr, 1, kNoDisplay},
    {"fullconv", "fullconv", FULLCONV, {"P", "10", "10"}, nullptr, 1, kNoDisplay},
    {"stripconv", "stripconv", STRIPCONV, {"P"}, nullptr, 1, kNoDisplay},
    {"stripview", "stripview", STRIPVIEW, {"W", "P", "0"}, nullptr, 1, kNoDisplay},
    {"stripview_server_not_there", "stripview", STRIPVIEW, {"W", "P", "0"}, ":4711", 1, kNoDisplay},
    {"storyplay_usage_first",
     "storyplay",
     STORYPLAY,
     {"NINECHARS"},
     nullptr,
     2,
     "the story name \"NINECHARS\" must have 1 to 8 characters"},
    {"storyplay_missing_story_first",
     "storyplay",
     STORYPLAY,
     {"MISS.str"},
     nullptr,
     1,
     "cannot open the story file MISS.str (give the story's name without .str"},
    {"fullconv_usage_first",
     "fullconv",
     FULLCONV,
     {"P", "10"},
     nullptr,
     2,
     "NAME, W and H are needed"},
    {"stripconv_usage_first",
     "stripconv",
     STRIPCONV,
     {"TOOLONGNAME"},
     nullptr,
     2,
     "NAME \"TOOLONGNAME\" must have 1 to 8 characters"},
    {"stripview_usage_first",
     "stripview",
     STRIPVIEW,
     {"W", "P", "256"},
     nullptr,
     2,
     "INDEX \"256\" is not a number from 0 to 255"},
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, StopsAtOnceWithTheReason) {
    const NoDisplayCase &c = GetParam();
    TempDir dir;
    robust::put_picture_files(dir.path(), true);
    robust::put_story(dir.path(), "S", {"PS 1\n", "hello\n", "END\n"});
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        unsetenv(name);
    if (c.display) setenv("DISPLAY", c.display, 1);
    // A program that waited for a key would be stopped by timeout (124).
    std::vector<std::string> args = {"10", c.exe};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = robust::run("/usr/bin/timeout", args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string want = std::string(c.program) + ": " + c.message;
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
    if (c.message != kNoDisplay) {
        EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
    }
    EXPECT_EQ(robust::trouble_in(r.err), "") << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, NoDisplay, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
