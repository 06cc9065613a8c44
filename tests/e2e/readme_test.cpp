// README.md's example story, examples/readme/HELLO.txt: README shows it as
// it stands, and it compiles and plays as README says, with the demo's
// pictures and songs beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support.h"

namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(SOURCE_DIR) + "/examples/readme/HELLO.txt";

TEST(ReadmeExample, ReadmeShowsTheExampleAsItStands) {
    std::string readme = e2e::read_text(std::string(SOURCE_DIR) + "/README.md");
    std::string story = e2e::read_text(kExample);
    ASSERT_FALSE(story.empty());
    EXPECT_NE(readme.find("```\n" + story + "```\n"), std::string::npos)
        << "README.md has no code block equal to examples/readme/HELLO.txt";
}

// The Scenes section shows the demo's scene script as it stands.
TEST(ReadmeExample, ReadmeShowsTheDemosSceneAsItStands) {
    std::string readme = e2e::read_text(std::string(SOURCE_DIR) + "/README.md");
    std::string scene = e2e::read_text(std::string(SOURCE_DIR) + "/examples/demo/SCENE.txt");
    ASSERT_FALSE(scene.empty());
    EXPECT_NE(readme.find("```\n" + scene + "```\n"), std::string::npos)
        << "README.md has no code block equal to examples/demo/SCENE.txt";
}

struct ExampleRun {
    const char *name;
    const char *keys;
    int snapshots;
    int var1; // 1 when the reader chose the first entry
};

void PrintTo(const ExampleRun &r, std::ostream *os) {
    *os << r.name;
}

class ReadmeExamplePlay : public ::testing::TestWithParam<ExampleRun> {};

TEST_P(ReadmeExamplePlay, CompilesAndPlaysBothBranches) {
    const ExampleRun &r = GetParam();
    const std::string dir = e2e::work_folder(std::string("readme_") + r.name);
    for (const auto &e : fs::directory_iterator(e2e::demo_files())) {
        std::string ext = e.path().extension().string();
        if (ext == ".GDF" || ext == ".PAL" || ext == ".MID")
            fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
    fs::copy_file(kExample, dir + "/HELLO.txt");

    std::string output;
    ASSERT_EQ(e2e::run({e2e::storycomp(), "--utf8", "--werror", "HELLO"}, dir, output), 0)
        << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;

    ASSERT_EQ(e2e::run({e2e::storyplay(), "--headless", "--no-sound", "--snap", dir + "/snap",
                        "--midi-log", dir + "/midi.log", "--keys", r.keys, "HELLO"},
                       dir, output),
              0)
        << output;
    EXPECT_EQ(e2e::count_snapshots(dir + "/snap"), r.snapshots);
    e2e::Bytes quon = e2e::read_file(dir + "/QUON.SAV");
    ASSERT_EQ(quon.size(), 1000u);
    EXPECT_EQ(quon[1], r.var1);

    // LOGO.MID, then the story's VILLAGE.MID (END stops it), then BYE.MID.
    auto starts = e2e::song_starts(e2e::read_midi_log(dir + "/midi.log"));
    ASSERT_EQ(starts.size(), 3u);
    std::string error;
    EXPECT_EQ(e2e::to_hex(starts[1]), e2e::to_hex(e2e::smf_start(dir + "/VILLAGE.MID", error)));
    EXPECT_TRUE(error.empty()) << error;
}

// Prompts: the first page, the question, the menu, the answer.
const ExampleRun kExampleRuns[] = {
    {"FirstEntry", "ENTER ENTER ENTER ENTER", 5, 1},
    {"SecondEntry", "ENTER ENTER DOWN ENTER ENTER", 6, 0},
};

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExamplePlay, ::testing::ValuesIn(kExampleRuns),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
