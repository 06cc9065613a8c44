// Trying a scene: storyplay --at starts the demo after a label or at a line of
// its script, past the logo screen, and its first snapshot is the one a run
// played from the start shows there; --set gives a scene the variables it
// branches on; a start that is not in the story, or a bad --set, stops
// before the screen changes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support.h"

namespace {

// The line numbers (from 1) of `text`'s lines equal to `line`.
long line_of(const std::string &text, const std::string &line) {
    std::istringstream in(text);
    std::string l;
    for (long n = 1; std::getline(in, l); n++)
        if (l == line) return n;
    return -1;
}

// Line `n` (from 1) of `text`.
std::string line_at(const std::string &text, long n) {
    std::istringstream in(text);
    std::string l;
    for (long k = 1; std::getline(in, l); k++)
        if (k == n) return l;
    return "";
}

// The pages and menus of a --text-log in order, each by its first line: the
// prompts a run waited at, so the n-th is snapshot n.
std::vector<std::string> prompts(const std::string &log) {
    std::vector<std::string> v;
    std::istringstream in(log);
    std::string l;
    bool take = false;
    while (std::getline(in, l)) {
        if (take && l.rfind("| ", 0) == 0) v.push_back(l.substr(2));
        take = l.size() > 5 &&
               (l.compare(l.size() - 5, 5, " page") == 0 || l.find(" list ") != std::string::npos);
    }
    return v;
}

struct Played {
    std::string dir;
    std::vector<std::string> prompts;
};

Played play(const std::string &name, std::vector<std::string> args) {
    Played p{e2e::work_folder("trying_" + name), {}};
    e2e::copy_files(e2e::demo_files(), p.dir);
    std::vector<std::string> argv = {e2e::storyplay(), "--headless", "--no-sound",       "--snap",
                                     p.dir + "/snap",  "--text-log", p.dir + "/text.log"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    EXPECT_EQ(e2e::run(argv, p.dir, output), 0) << output;
    p.prompts = prompts(e2e::read_text(p.dir + "/text.log"));
    return p;
}

// The scene after the label RETURN draws its whole screen: a run started
// there shows at its first prompt what the run from the start shows there.
TEST(TryingAScene, AtALabelOrALineTheFirstSnapshotIsTheScenes) {
    const std::string script = e2e::read_text(e2e::demo_files() + "/DEMO.txt");
    const long label = line_of(script, "RETURN");
    ASSERT_GT(label, 0);
    ASSERT_EQ(line_at(script, label + 3), "PS"); // the scene's message, a block
    Played full = play("full", {"DEMO"});
    const std::string first = line_at(script, label + 4);
    size_t at = 0;
    while (at < full.prompts.size() && full.prompts[at] != first)
        at++;
    ASSERT_LT(at, full.prompts.size()) << "the full run reaches the scene";
    e2e::Image want = e2e::read_png(full.dir + "/snap/" + e2e::snapshot_name((int)at + 1));
    ASSERT_GT(want.width, 0);

    struct Start {
        const char *name;
        std::string at;
        bool whole; // the scene is drawn from its start: the whole screen is the same
    };
    // The label; the line after it, where the scene draws its picture; the
    // message's first text line, which starts at the PS that reads it, on
    // the screen as it was (empty), with the same page.
    const Start starts[] = {{"label", "RETURN", true},
                            {"line", std::to_string(label + 1), true},
                            {"text_line", std::to_string(label + 4), false}};
    for (const Start &s : starts) {
        SCOPED_TRACE(s.name);
        Played p = play(std::string("at_") + s.name, {"--at", s.at, "DEMO"});
        ASSERT_FALSE(p.prompts.empty());
        EXPECT_EQ(p.prompts[0], first);
        e2e::Image got = e2e::read_png(p.dir + "/snap/" + e2e::snapshot_name(1));
        if (s.whole) {
            EXPECT_EQ(e2e::compare(got, want).pixels, 0) << e2e::describe(e2e::compare(got, want));
        }
        const std::string log = e2e::read_text(p.dir + "/text.log");
        EXPECT_EQ(log.find("caption\n| Quonfield"), log.rfind("caption\n| Quonfield"))
            << "only the farewell screen's caption: the logo screen was passed";
    }
}

// --set gives the scene the variable its branch reads (VR 5, VN 1 / VN 2).
TEST(TryingAScene, SetGivesTheSceneItsVariables) {
    const struct {
        const char *value;
        const char *page;
    } cases[] = {
        {"5=1", "밤이 되었습니다. 수아의 바구니에는 감 세 개가 담겨 있었지요."},
        {"5=2", "밤이 되었습니다. 수아는 따뜻한 방에서 내일을 기다렸어요."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Played p = play(std::string("set_") + c.value[2],
                        {"--set", "9=3", "--at", "EVENING", "--set", c.value, "NIGHT"});
        ASSERT_FALSE(p.prompts.empty());
        EXPECT_EQ(p.prompts[0], c.page);
        e2e::Bytes quon = e2e::read_file(p.dir + "/QUON.SAV");
        ASSERT_EQ(quon.size(), 1000u);
        EXPECT_EQ(quon[9], 3);
    }
}

TEST(TryingAScene, AStartNotInTheStoryStopsBeforeTheScreen) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{"--at", "NOWHERE", "DEMO"}, 1, "no line of DEMO.str begins with the label NOWHERE"},
        {{"--at", "9999", "DEMO"}, 1, "DEMO.txt has no line 9999"},
        {{"--at", "0", "DEMO"}, 2, "--at 0: a label, or a script line from 1"},
        {{"--set", "5=256", "DEMO"}, 2, "--set 5=256: N=V"},
        {{"--set", "1000=1", "DEMO"}, 2, "--set 1000=1: N=V"},
        {{"--at", "RETURN", "--load", "1", "DEMO"}, 2, "--at starts the story afresh"},
    };
    const std::string dir = e2e::work_folder("trying_errors");
    e2e::copy_files(e2e::demo_files(), dir);
    for (const auto &c : cases) {
        std::vector<std::string> argv = {e2e::storyplay(), "--headless", "--no-sound"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_EQ(e2e::run(argv, dir, output), c.status) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

} // namespace
