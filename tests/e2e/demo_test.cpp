// The demo story played whole by the real storyplay, headless, with scripted
// keys through every branch of its menus: the choice menu's two entries and
// ESC, and the reader's ESC menu opened while a message is typed and between
// records. Each run is checked for its exit status, its number of snapshots,
// the variables it leaves in QUON.SAV, the songs the MIDI log shows starting
// (against the songs' own files), and chosen snapshots against reviewed
// pictures in tests/e2e/golden.
//
// When a change to the demo or the programs is meant to change the pictures,
// tests/e2e/update-golden BUILD_DIR writes them anew (it runs this program
// with QSK_UPDATE_GOLDEN set); look at every changed picture before
// committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Message;

struct Golden {
    int snapshot; // 1 for 0001.png
    const char *picture;
};

struct DemoRun {
    const char *name;
    const char *keys;
    double max_time; // below 0: none
    int status;
    int snapshots;
    int var5, var6; // the branch taken; 7 once the night scene has run
    std::vector<const char *> songs;
    std::vector<Golden> golden;
};

// Virtual times in the demo: the logo tune ends at about 6.3 s; the first
// talking message is typed from about 6.3 s to 14 s; the fade-out after the
// evening runs from about 25 s to 39 s and the night's fade-in from there
// to about 53 s. A timed ESC at 9 s therefore opens the reader's menu while
// the first message is typed, one at 45 s opens it after the fade-in,
// between records. Keys for the prompts before a timed key come before it.
const std::vector<const char *> kWholeStory = {"LOGO.MID", "VILLAGE.MID", "NIGHT.MID",
                                               "VILLAGE.MID", "BYE.MID"};

// clang-format off
const DemoRun kRuns[] = {
    {.name = "ChoiceFirst_ReaderMenuWhileTypingFirstEntry",
     .keys = "ENTER @9 ESC ENTER ESC  ENTER ENTER ENTER  ENTER ENTER ENTER  ENTER ENTER  ENTER ENTER",
     .max_time = -1, .status = 0, .snapshots = 14, .var5 = 1, .var6 = 7, .songs = kWholeStory,
     .golden = {{1, "first-page.png"}, {2, "reader-menu-typing.png"}, {6, "choice-menu.png"},
                {7, "branch-first.png"}, {14, "farewell.png"}}},
    {.name = "ChoiceSecond_ReaderMenuBetweenRecordsEscEsc",
     .keys = "ENTER ENTER ENTER DOWN ENTER  ENTER ENTER ENTER  @45 ESC ESC  ENTER ENTER  ENTER ENTER",
     .max_time = -1, .status = 0, .snapshots = 14, .var5 = 2, .var6 = 7, .songs = kWholeStory,
     .golden = {{1, "first-page.png"}, {6, "branch-second.png"}, {9, "reader-menu-night.png"},
                {10, "night-second.png"}, {14, "farewell.png"}}},
    // ESC at the choice menu: neither branch runs, and the night scene's
    // two variable-guarded lines are both passed over.
    {.name = "ChoiceEsc",
     .keys = "ENTER ENTER ENTER ESC  ENTER ENTER  ENTER  ENTER ENTER",
     .max_time = -1, .status = 0, .snapshots = 10, .var5 = 0, .var6 = 7, .songs = kWholeStory,
     .golden = {{7, "night-neither.png"}}},
    // The reader's third entry between records ends the story: the farewell
    // screen follows at once; the night never comes.
    {.name = "ReaderMenuBetweenRecordsEndsStory",
     .keys = "ENTER ENTER ENTER ENTER ENTER ENTER ENTER  @45 ESC DOWN DOWN ENTER",
     .max_time = -1, .status = 0, .snapshots = 11, .var5 = 1, .var6 = 0,
     .songs = {"LOGO.MID", "VILLAGE.MID", "BYE.MID"},
     .golden = {{11, "farewell.png"}}},
    // The fourth entry at a page opens the reader's settings: the second
    // stepped on with Right stays selected, drawn with its new value; then
    // the third entry ends the story.
    {.name = "ReaderSettingsThenEnd",
     .keys = "ENTER ESC DOWN DOWN DOWN ENTER DOWN RIGHT ESC  ESC DOWN DOWN ENTER",
     .max_time = -1, .status = 0, .snapshots = 14, .var5 = 0, .var6 = 0,
     .songs = {"LOGO.MID", "VILLAGE.MID", "BYE.MID"},
     .golden = {{9, "reader-settings.png"}, {14, "farewell.png"}}},
    // The third entry while a message is typed ends the program at once.
    {.name = "ReaderMenuWhileTypingEndsProgram",
     .keys = "ENTER @9 ESC DOWN DOWN ENTER",
     .max_time = -1, .status = 0, .snapshots = 5, .var5 = 0, .var6 = 0,
     .songs = {"LOGO.MID", "VILLAGE.MID"},
     .golden = {}},
    // A run cut short by virtual time shows the message half typed.
    {.name = "TypingCutByTime",
     .keys = "ENTER",
     .max_time = 10, .status = 4, .snapshots = 2, .var5 = 0, .var6 = 0,
     .songs = {"LOGO.MID", "VILLAGE.MID"},
     .golden = {{2, "typing.png"}}},
};
// clang-format on

void PrintTo(const DemoRun &r, std::ostream *os) {
    *os << r.name;
}

class DemoPlay : public ::testing::TestWithParam<DemoRun> {};

TEST_P(DemoPlay, BranchesVariablesSongsAndPictures) {
    const DemoRun &r = GetParam();
    const std::string dir = e2e::work_folder(std::string("demo_") + r.name);
    const std::string play = dir + "/play", snaps = dir + "/snap", log = dir + "/midi.log";
    fs::create_directories(play);
    e2e::copy_files(e2e::demo_files(), play);

    std::vector<std::string> argv = {e2e::storyplay(), "--headless", "--no-sound", "--snap", snaps,
                                     "--midi-log",     log,          "--keys",     r.keys};
    if (r.max_time >= 0) argv.insert(argv.end(), {"--max-time", std::to_string(r.max_time)});
    argv.push_back("DEMO");
    std::string output;
    int status = e2e::run(argv, play, output);
    ASSERT_EQ(status, r.status) << output;
    EXPECT_EQ(output.find("timer"), std::string::npos) << output;

    EXPECT_EQ(e2e::count_snapshots(snaps), r.snapshots);

    e2e::Bytes quon = e2e::read_file(play + "/QUON.SAV");
    ASSERT_EQ(quon.size(), 1000u);
    EXPECT_EQ(quon[5], r.var5) << "variable 5, the branch of the choice menu";
    EXPECT_EQ(quon[6], r.var6) << "variable 6, set by the night scene";
    for (size_t i = 0; i < quon.size(); i++)
        if (i != 5 && i != 6) {
            ASSERT_EQ(quon[i], 0) << "variable " << i;
        }

    // Each song started as its file begins: the same program and control
    // changes, in track order; and every way out leaves the music silenced.
    std::vector<Message> midi = e2e::read_midi_log(log);
    auto starts = e2e::song_starts(midi);
    ASSERT_EQ(starts.size(), r.songs.size()) << "songs started";
    for (size_t i = 0; i < starts.size(); i++) {
        std::string error;
        std::vector<Message> want = e2e::smf_start(play + "/" + r.songs[i], error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_FALSE(want.empty()) << r.songs[i] << " sets no instruments";
        EXPECT_EQ(e2e::to_hex(starts[i]), e2e::to_hex(want)) << "song " << i << ", " << r.songs[i];
    }
    EXPECT_TRUE(e2e::ends_silenced(midi)) << "the music was not stopped at the end";

    const char *update = std::getenv("QSK_UPDATE_GOLDEN");
    for (const Golden &g : r.golden) {
        const std::string got = snaps + "/" + e2e::snapshot_name(g.snapshot);
        const std::string want = std::string(GOLDEN_DIR) + "/" + g.picture;
        if (update != nullptr && *update != '\0') {
            fs::copy_file(got, std::string(update) + "/" + g.picture,
                          fs::copy_options::overwrite_existing);
            continue;
        }
        e2e::Image a = e2e::read_png(got), b = e2e::read_png(want);
        ASSERT_GT(a.width, 0) << "cannot read " << got;
        ASSERT_GT(b.width, 0) << "cannot read " << want;
        e2e::Difference d = e2e::compare(a, b);
        EXPECT_TRUE(!d.sizes_differ && d.pixels == 0)
            << "snapshot " << g.snapshot << " (" << got << ") differs from golden " << g.picture
            << ": " << e2e::describe(d)
            << ". If the change is meant, run tests/e2e/update-golden BUILD_DIR and look at "
               "the pictures before committing them.";
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoPlay, ::testing::ValuesIn(kRuns),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

uint32_t le(const e2e::Bytes &b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | b[at + i];
    return v;
}

// The demo's scripts, checked beside the files the demo makes: not one warning.
TEST(DemoScripts, CompileWithoutAWarning) {
    const std::string dir = e2e::work_folder("demo_check");
    e2e::copy_files(DEMO_FILES, dir);
    for (const char *story : {"DEMO", "NIGHT", "SCENE"}) {
        std::string output;
        EXPECT_EQ(e2e::run({e2e::storycomp(), "--utf8", "--check", "--werror", story}, dir, output),
                  0)
            << output;
        EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    }
}

// What ./kit demo does on a machine without a display: the run script makes
// the demo's files and plays the whole story headless, leaving the pictures,
// a WAV of the music as long as the run, and the MIDI log where it says.
TEST(DemoRunScript, PlaysHeadlessWithoutADisplay) {
    const std::string dir = e2e::work_folder("run_script");
    std::string output;
    int status = e2e::run({std::string(SOURCE_DIR) + "/examples/demo/run", BUILD_DIR, dir}, dir,
                          output, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_EQ(status, 0) << output;
    const std::string result = dir + "/headless";
    EXPECT_NE(output.find("No display"), std::string::npos) << output;
    EXPECT_NE(output.find(result + "/snapshots/ (12 pictures)"), std::string::npos) << output;
    EXPECT_NE(output.find(result + "/demo.wav"), std::string::npos) << output;
    EXPECT_EQ(e2e::count_snapshots(result + "/snapshots"), 12);
    EXPECT_EQ(e2e::read_file(dir + "/QUON.SAV").at(6), 7);

    std::vector<Message> midi = e2e::read_midi_log(result + "/midi.log");
    ASSERT_FALSE(midi.empty());
    EXPECT_EQ(e2e::song_starts(midi).size(), 5u);
    const double end = static_cast<double>(midi.back().us) / 1e6;

    e2e::Bytes wav = e2e::read_file(result + "/demo.wav");
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    ASSERT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    const uint32_t byte_rate = le(wav, 28, 4), bits = le(wav, 34, 2);
    ASSERT_EQ(bits, 16u);
    ASSERT_GT(byte_rate, 0u);
    const double seconds = static_cast<double>(wav.size() - 44) / byte_rate;
    EXPECT_NEAR(seconds, end, 2.0) << "the WAV should last as long as the run";
    int loud = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        if (std::abs(static_cast<int16_t>(le(wav, i, 2))) > 2000) loud++;
    EXPECT_GT(loud, 44100) << "the WAV is all but silent";
}

} // namespace

namespace {

// The messages from the `n`th song start on (counted from 1), their times
// from it.
std::vector<Message> from_start(const std::vector<Message> &log, int n) {
    std::vector<Message> out;
    int seen = 0;
    uint64_t t0 = 0;
    for (const Message &m : log) {
        if (m.bytes == std::vector<uint8_t>{0xB0, 0x07, 0x7F} && ++seen == n) t0 = m.us;
        if (seen < n) continue;
        out.push_back(m);
        out.back().us -= t0;
    }
    return out;
}

// Stop in the middle of the demo, quit, start again and go on: the second
// run, from --load or from the reader's menu, shows the same pages as a run
// that never stopped, leaves the same variables and sends the same music
// from the night's song on (the village song, playing when the reader saved,
// starts again from its beginning).
TEST(DemoSaveAndLoad, AReaderStopsQuitsAndGoesOnWhereTheyWere) {
    auto run = [](const std::string &name, const std::string &play,
                  const std::vector<std::string> &args, int status) {
        const std::string dir = e2e::work_folder(std::string("save_") + name);
        std::vector<std::string> argv = {STORYPLAY,     "--headless", "--no-sound",     "--snap",
                                         dir + "/snap", "--midi-log", dir + "/midi.log"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output;
        EXPECT_EQ(e2e::run(argv, play, output), status) << name << ": " << output;
        return dir;
    };
    const std::string whole_play = e2e::work_folder("save_whole_play"),
                      play = e2e::work_folder("save_play");
    e2e::copy_files(DEMO_FILES, whole_play);
    e2e::copy_files(DEMO_FILES, play);
    // Never stopped: Enter at every prompt.
    const std::string whole = run("whole", whole_play, {"DEMO"}, 0);
    const e2e::Bytes whole_quon = e2e::read_file(whole_play + "/QUON.SAV");
    // Saved into slot 4 from the reader's menu while the first talk is typed
    // (the village song playing), then ended from the same menu at once.
    run("first", play,
        {"--keys", "ENTER @9 ESC ENTER DOWN DOWN DOWN ENTER @10 ESC DOWN DOWN ENTER", "DEMO"}, 0);
    ASSERT_FALSE(e2e::read_file(play + "/QSLOT4.SAV").empty());

    struct Way {
        const char *name;
        std::vector<std::string> args;
        int before; // snapshots before the loaded story's first prompt
        int night;  // the night's song is the nth song started
    } ways[] = {{"load_option", {"--load", "4", "DEMO"}, 0, 3},
                // The first page, then the menu during the talk: load, Down
                // three times to slot 4, Enter; then Enter at every page.
                {"reader_menu",
                 {"--keys",
                  "ENTER @9 ESC DOWN ENTER DOWN DOWN DOWN ENTER  ENTER ENTER ENTER ENTER ENTER "
                  "ENTER ENTER ENTER ENTER ENTER",
                  "DEMO"},
                 7,
                 4}};
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        const std::string dir = run(w.name, play, w.args, 0);
        // The loaded story begins with the talk's first page, the whole
        // run's second snapshot.
        const int n = e2e::count_snapshots(dir + "/snap") - w.before;
        ASSERT_EQ(n, e2e::count_snapshots(whole + "/snap") - 1);
        for (int i = 1; i <= n; i++) {
            e2e::Image a = e2e::read_png(whole + "/snap/" + e2e::snapshot_name(i + 1));
            e2e::Image b = e2e::read_png(dir + "/snap/" + e2e::snapshot_name(i + w.before));
            e2e::Difference d = e2e::compare(a, b);
            EXPECT_TRUE(!d.sizes_differ && d.pixels == 0)
                << "page " << i << " after the load: " << e2e::describe(d);
        }
        EXPECT_EQ(e2e::read_file(play + "/QUON.SAV"), whole_quon);
        std::vector<Message> a = from_start(e2e::read_midi_log(whole + "/midi.log"), 3);
        std::vector<Message> b = from_start(e2e::read_midi_log(dir + "/midi.log"), w.night);
        ASSERT_GT(a.size(), 100u);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); i++) {
            ASSERT_EQ(e2e::to_hex({a[i]}), e2e::to_hex({b[i]})) << "message " << i;
            // The same within a few microseconds: the song's interrupt comes
            // between two platform calls of the main line, which is typing in
            // one run where it waits in the other.
            ASSERT_LE(a[i].us > b[i].us ? a[i].us - b[i].us : b[i].us - a[i].us, 10u)
                << "message " << i;
        }
    }
}

} // namespace
