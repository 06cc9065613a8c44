// Writing without counting, as an author does: the demo's and README's
// scripts in the short forms give the very story files the counted scripts
// gave, and jumps to labels land where the player lands, played headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/support.h"

namespace {

std::string lines(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &l : v)
        s += l + "\n";
    return s;
}

void write(const std::string &path, const std::string &text) {
    ASSERT_TRUE(support::write_file(path, text)) << path;
}

// The story files of the scripts as they were first written, with every
// count kept by hand, are in golden/: the scripts now without counts
// compile to them byte for byte.
TEST(ShortForms, TheDemoAndTheReadmeExampleCompileToTheirCountedBytes) {
    const std::string dir = e2e::work_folder("short_forms_bytes");
    const std::string src = SOURCE_DIR;
    for (const char *path :
         {"examples/demo/DEMO.txt", "examples/demo/NIGHT.txt", "examples/readme/HELLO.txt"}) {
        SCOPED_TRACE(path);
        std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
        name = name.substr(0, name.size() - 4);
        write(dir + "/" + name + ".txt", e2e::read_text(src + "/" + path));
        std::string output;
        ASSERT_EQ(e2e::run({e2e::storycomp(), "--quiet", name}, dir, output), 0) << output;
        e2e::Bytes want = e2e::read_file(std::string(GOLDEN_DIR) + "/" + name + ".str");
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(e2e::read_file(dir + "/" + name + ".str"), want);
    }
}

// A menu of three: "backwards" jumps back to TOP, which the second time
// jumps on to AGAIN, "forwards" to a label further down, "away" into another
// story, which comes back with a jump naming this one. The variables say
// which records ran.
const std::vector<std::string> kJumps = {
    "TOP",    "VR 3",     "VN 1 AGAIN", "VW 3 1",           "VN 0 MENU", "AGAIN",
    "VW 4 4", "MENU",     "M",          "forwards",         "backwards", "away",
    "",       "MN 0 FWD", "MN 1 TOP",   "MN 2 OTHER THERE", "VW 9 99",   "END",
    "FWD",    "VW 5 5",   "END",        "BACKHOME",         "VW 7 7",    "END"};
const std::vector<std::string> kOther = {"PS",     "elsewhere",       "",       "THERE",
                                         "VW 6 6", "MN 2 S BACKHOME", "VW 9 98"};

// The same two stories with the counts and GTs written by hand.
const std::vector<std::string> kJumpsCounted = {
    "TOP",    "VR 3",     "VN 1 1", "GT S AGAIN", "VW 3 1",   "VN 0 1",         "GT S MENU",
    "AGAIN",  "VW 4 4",   "MENU",   "M 3",        "forwards", "backwards",      "away",
    "MN 0 1", "GT S FWD", "MN 1 1", "GT S TOP",   "MN 2 1",   "GT OTHER THERE", "VW 9 99",
    "END",    "FWD",      "VW 5 5", "END",        "BACKHOME", "VW 7 7",         "END"};
const std::vector<std::string> kOtherCounted = {"PS 1",   "elsewhere",     "THERE",  "VW 6 6",
                                                "MN 2 1", "GT S BACKHOME", "VW 9 98"};

struct JumpRun {
    const char *name;
    const char *keys;
    std::vector<int> vars; // variables 3 to 9 after the run
};

void PrintTo(const JumpRun &r, std::ostream *os) {
    *os << r.name;
}

class LabelJumps : public ::testing::TestWithParam<JumpRun> {};

TEST_P(LabelJumps, LandWhereThePlayerLands) {
    const JumpRun &r = GetParam();
    std::vector<e2e::Bytes> quon;
    std::vector<e2e::Bytes> stories;
    for (bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "counted by hand" : "jumps to labels");
        const std::string dir =
            e2e::work_folder(std::string("label_jumps_") + r.name + (counted ? "_counted" : ""));
        write(dir + "/S.txt", lines(counted ? kJumpsCounted : kJumps));
        write(dir + "/OTHER.txt", lines(counted ? kOtherCounted : kOther));
        std::string output;
        for (const char *story : {"OTHER", "S"}) {
            ASSERT_EQ(e2e::run({e2e::storycomp(), "--quiet", story}, dir, output), 0) << output;
            // Only the logo's files are missing: the checker follows every jump.
            EXPECT_EQ(output.find("label"), std::string::npos) << output;
            EXPECT_EQ(output.find("skips"), std::string::npos) << output;
        }
        stories.push_back(e2e::read_file(dir + "/S.str"));
        stories.push_back(e2e::read_file(dir + "/OTHER.str"));
        ASSERT_EQ(e2e::run({e2e::storyplay(), "--headless", "--no-sound", "--keys", r.keys, "S"},
                           dir, output),
                  0)
            << output;
        quon.push_back(e2e::read_file(dir + "/QUON.SAV"));
        ASSERT_EQ(quon.back().size(), 1000u);
        for (int v = 3; v <= 9; v++)
            EXPECT_EQ(quon.back()[v], r.vars[v - 3]) << "variable " << v;
    }
    EXPECT_EQ(stories[0], stories[2]) << "S.str is the counted one";
    EXPECT_EQ(stories[1], stories[3]) << "OTHER.str is the counted one";
    EXPECT_EQ(quon[0], quon[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LabelJumps,
    ::testing::Values(
        JumpRun{"Forwards", "ENTER", {1, 0, 5, 0, 0, 0, 0}},
        JumpRun{"BackwardsThenForwards", "DOWN ENTER ENTER", {1, 4, 5, 0, 0, 0, 0}},
        JumpRun{"IntoAnotherStoryAndBack", "DOWN DOWN ENTER ENTER", {1, 0, 0, 6, 7, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
