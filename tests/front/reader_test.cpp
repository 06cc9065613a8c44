// The reader's controls against a freshly reset machine: a page that turns by
// itself after its pause, the screens kept for looking back, and the
// settings file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "front/headless/headless.h"
#include "front/reader/history.h"
#include "front/reader/reader.h"
#include "front/reader/settings.h"
#include "front/reader/settingslist.h"
#include "front/text/utf8text.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::front;

// A page prompt as the player makes one: told, waited at, taken back.
// Returns how long it waited.
uint64_t wait_at_page(int text) {
    dos_prompt_t page{PROMPT_PAGE, static_cast<int16_t>(text), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dos_prompt(&page);
    const uint64_t start = pc::now();
    while (!kbhit())
        dos_idle();
    const uint64_t waited = pc::now() - start;
    dos_prompt(nullptr);
    EXPECT_EQ(getch(), 13);
    return waited;
}

TEST(ReaderAuto, APageTurnsAfterAPauseThatGrowsWithItsText) {
    pc::reset();
    std::vector<ScriptKey> keys;
    // The script holds no key press, only the switch to automatic turning, so each Enter seen by
    // `wait_at_page` has to come from the reader's own pause.
    std::string error;
    ASSERT_TRUE(parse_keys("AUTO", keys, error)) << error;
    HeadlessHost host(keys, true, nullptr);
    Settings settings;
    settings.auto_pause = 0.5;
    reader().reset(settings, false);
    pc::set_host(&host);
    host.start();
    // 0.5 s for an empty page and as much again for every 30 bytes; each
    // page's pause counts from its own prompt.
    const struct {
        // For 90 bytes the wait is 0.5 + 3 * 0.5 = 2.0 s. The empty page comes again last to show
        // that nothing carries over from the long one before it.
        int text;
        double seconds;
    } pages[] = {{0, 0.5}, {30, 1.0}, {90, 2.0}, {0, 0.5}};
    for (const auto &page : pages) {
        const double waited = pc::counts_to_seconds(wait_at_page(page.text));
        EXPECT_NEAR(waited, page.seconds, 0.001) << page.text << " bytes";
    }
    // `host` is a local, so the machine must let go of it before the test returns.
    pc::set_host(nullptr);
}

TEST(ReaderKeys, ControlsAreParsedWithTheirPoints) {
    std::vector<ScriptKey> keys;
    std::string error;
    // Four entries come out of this line: `@2` is no entry of its own but marks the MOVE after it
    // as timed.
    ASSERT_TRUE(parse_keys("hurry-on CLICK 12 34 @2 MOVE 5 6 ENTER", keys, error)) << error;
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_TRUE(keys[0].sets_mode());
    EXPECT_EQ(keys[1].action, ScriptAction::click);
    EXPECT_EQ(keys[1].x, 12);
    EXPECT_EQ(keys[1].y, 34);
    EXPECT_TRUE(keys[2].timed);
    EXPECT_EQ(keys[2].action, ScriptAction::point);
    // Enter as a BIOS key word: scan code 1C in the high byte, ASCII 0D in the low one.
    EXPECT_EQ(keys[3].word, 0x1C0D);
    // Missing, non-numeric, negative and fractional coordinates must all fail with the same
    // message.
    for (const char *bad : {"CLICK", "CLICK 1", "CLICK 1 x", "MOVE -1 2", "CLICK 1 2.5"}) {
        EXPECT_FALSE(parse_keys(bad, keys, error)) << bad;
        EXPECT_NE(error.find("needs two pixel coordinates"), std::string::npos) << error;
    }
}

// Builds a 640x480 screen with three bytes a pixel, filled with one value. `value` also picks the
// byte that is set to 7, which falls within the first row.
pc::Screen plain(uint8_t value) {
    pc::Screen s;
    s.width = 640;
    s.height = 480;
    s.rgb.assign(640 * 480 * 3, value);
    s.rgb[value] = 7; // one pixel apart, so no two screens are alike
    return s;
}

TEST(ScreenHistory, KeepsTheLastHundredScreensAsTheyWere) {
    ScreenHistory history;
    // Screens 0 to 104 go in and the five oldest fall out. Index 0 is the newest, so `at(99)` is
    // screen 5, and an index past the end gives an empty screen of width 0.
    for (int i = 0; i < 105; ++i)
        history.add(plain(static_cast<uint8_t>(i)));
    EXPECT_EQ(history.size(), 100u);
    EXPECT_EQ(history.at(0).rgb, plain(104).rgb);
    EXPECT_EQ(history.at(99).rgb, plain(5).rgb);
    EXPECT_EQ(history.at(100).width, 0) << "nothing older is kept";
    // The bound works out to the size of one unpacked screen, 921600 bytes, for all hundred
    // together.
    EXPECT_LT(history.kept_bytes(), 100 * plain(0).rgb.size() / 100) << "flat screens kept small";

    // Dithered colours (no two neighbours alike), runs of every length
    // around the packing's limits, and the 256 colours of mode 13h.
    pc::Screen mixed = plain(0);
    // Three bands of 160 rows. In the first, neighbours differ by 7 modulo 16, so no run is longer
    // than one pixel. In the second, the run length is 1 + row % 131: rows 160 to 261 give 30 to
    // 131, and rows 262 to 319 give 1 to 58, so every length from 1 to 131 occurs. The third steps
    // through all 256 values.
    for (size_t p = 0; p < 640 * 480; ++p) {
        const size_t row = p / 640, col = p % 640;
        const uint8_t v = row < 160   ? static_cast<uint8_t>((p * 7) % 16)
                          : row < 320 ? static_cast<uint8_t>(col / (1 + row % 131))
                                      : static_cast<uint8_t>(p % 256);
        mixed.rgb[3 * p] = v;
        // The other two channels are derived differently from `v`, so swapped or merged channels
        // would show.
        mixed.rgb[3 * p + 1] = static_cast<uint8_t>(255 - v);
        mixed.rgb[3 * p + 2] = static_cast<uint8_t>(v * 3);
    }
    history.add(mixed);
    EXPECT_EQ(history.at(0).rgb, mixed.rgb);
    // Adding a screen moves the older ones up by one index and must leave their contents intact.
    EXPECT_EQ(history.at(1).rgb, plain(104).rgb);
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The settings as the program's menu shows them, in Johab, and their steps
// through the reader's setters: each change reaches on_settings (the
// settings file), the typing delay the program, full screen the window.
TEST(ReaderSettingsList, LinesShowTheValuesAndStepsGoThroughTheSetters) {
    struct Step {
        int setting, step;
        bool wrap;
    };
    struct Case {
        std::vector<Step> steps;
        const char *line; // of the setting stepped, in UTF-8
    } cases[] = {
        {{}, "글자 간격 100%"},
        {{{kSettingTextDelay, 1, true}}, "글자 간격 150%"},
        {{{kSettingTextDelay, -1, false}, {kSettingTextDelay, -1, false}}, "글자 간격 50%"},
        {{{kSettingTextDelay, -1, false},
          {kSettingTextDelay, -1, false},
          {kSettingTextDelay, -1, false},
          {kSettingTextDelay, -1, false}},
         "글자 간격 25%"},
        {{{kSettingTextDelay, -1, false},
          {kSettingTextDelay, -1, false},
          {kSettingTextDelay, -1, false},
          {kSettingTextDelay, -1, true}},
         "글자 간격 400%"},
        {{{kSettingAutoPause, 1, true}}, "자동 넘김 1.5초"},
        {{{kSettingAutoPause, -1, false}, {kSettingAutoPause, -1, false}}, "자동 넘김 0.5초"},
        {{{kSettingSkip, 1, false}}, "건너뛰기  모두"},
        {{{kSettingSkip, 1, false}, {kSettingSkip, 1, false}}, "건너뛰기  모두"},
        {{{kSettingSkip, 1, true}, {kSettingSkip, 1, true}}, "건너뛰기  읽은 것만"},
        {{{kSettingVolume, 1, true}}, "음량      0%"},
        {{{kSettingVolume, 1, false}}, "음량      100%"},
        {{{kSettingVolume, -1, false}}, "음량      90%"},
        {{{kSettingFullscreen, 1, true}}, "전체 화면 켬"},
        {{{kSettingFullscreen, 1, true}, {kSettingFullscreen, 1, true}}, "전체 화면 끔"},
    };
    for (const Case &c : cases) {
        pc::reset();
        Reader &r = reader();
        r.reset(Settings{}, false);
        int saved = 0;
        r.on_settings = [&saved](const Settings &) { saved++; };
        for (const Step &s : c.steps)
            step_setting(r, s.setting, s.step, s.wrap);
        const int shown = c.steps.empty() ? kSettingTextDelay : c.steps.back().setting;
        EXPECT_EQ(trimmed(johab_to_utf8(setting_line(r.settings(), shown))), c.line);
        for (int i = 0; i < kSettingCount; i++)
            EXPECT_EQ(setting_line(r.settings(), i).size(), kSettingColumns) << c.line;
        EXPECT_EQ(saved, static_cast<int>(c.steps.size())) << c.line;
        EXPECT_EQ(dos_text_delay(), r.settings().text_delay) << c.line;
        r.on_settings = nullptr;
    }
    Settings muted;
    muted.mute = true;
    EXPECT_EQ(trimmed(johab_to_utf8(setting_line(muted, kSettingVolume))), "음량      음소거");
    EXPECT_EQ(setting_line(muted, kSettingCount), "");
}

// Full screen goes to the window where there is one, which switches and
// tells its mode back; without one the value is only kept.
TEST(ReaderSettingsList, FullScreenSwitchesTheWindowThatIsThere) {
    pc::reset();
    Reader &r = reader();
    r.reset(Settings{}, false);
    std::vector<bool> asked;
    r.on_fullscreen = [&asked, &r](bool on) {
        asked.push_back(on);
        r.window_changed(r.settings().scale, on);
    };
    step_setting(r, kSettingFullscreen, 1, true);
    step_setting(r, kSettingFullscreen, 1, true);
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    r.on_fullscreen = nullptr;
    step_setting(r, kSettingFullscreen, 1, true);
    EXPECT_TRUE(r.settings().fullscreen);
    r.reset(Settings{}, false);
}

std::vector<uint8_t> bytes(const std::string &s) {
    return {s.begin(), s.end()};
}

// Each screen keeps its prompt's state; past the capacity the oldest go with
// their screens, and the reader going back drops the newest.
TEST(ScreenHistory, KeepsEachPromptsStateWithItsScreen) {
    ScreenHistory history;
    for (int i = 0; i < 105; ++i)
        history.add(plain(static_cast<uint8_t>(i)),
                    i == 103 ? bytes("") : bytes(std::to_string(i)));
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.state_at(0), bytes("104"));
    EXPECT_TRUE(history.state_at(1).empty()) << "a prompt without a state has none";
    EXPECT_EQ(history.state_at(99), bytes("5"));
    EXPECT_TRUE(history.state_at(100).empty());
    history.set_newest_state(bytes("later"));
    EXPECT_EQ(history.state_at(0), bytes("later"));
    EXPECT_EQ(history.at(0).rgb, plain(104).rgb);
    history.drop_newest(3);
    ASSERT_EQ(history.size(), 97u);
    EXPECT_EQ(history.state_at(0), bytes("101"));
    EXPECT_EQ(history.at(0).rgb, plain(101).rgb);
    history.drop_newest(500);
    EXPECT_EQ(history.size(), 0u);
}

// A prompt as the player tells one, with the state it hands first (none for
// a null one), its screen changed so that it is kept.
void tell_prompt(int kind, int n, const char *state) {
    pokeb(0xB800, 0, static_cast<uint8_t>('A' + n));
    dos_prompt_state(state, state ? static_cast<uint32_t>(std::strlen(state)) : 0);
    dos_prompt_t p{static_cast<int16_t>(kind), 0, 0, 0, 0, 0, 0, 0, 2, 0, 0};
    dos_prompt(&p);
    reader().at_prompt();
}

std::string taken_state() {
    std::string s(dos_taken_state(nullptr, 0), '\0');
    if (!s.empty()) dos_taken_state(s.data(), static_cast<uint32_t>(s.size()));
    return s;
}

// Enter on an earlier prompt's screen gives that prompt's state back with a
// key no keyboard gives; on a screen without one it only ends looking back.
// Any other key ends looking back and gives nothing.
TEST(ReaderGoingBack, EnterGivesTheEarlierPromptsStateBackWithItsKey) {
    pc::reset();
    Reader &r = reader();
    r.reset(Settings{}, true);
    ASSERT_EQ(dos_keeps_states(), 1);
    tell_prompt(PROMPT_PAGE, 0, "page zero");
    tell_prompt(PROMPT_LIST, 1, nullptr); // the reader's own menu
    tell_prompt(PROMPT_PAGE, 2, "page two");
    tell_prompt(PROMPT_LIST, 3, "the choice");
    // The choice's selection moves: the same prompt, whose state stays.
    dos_prompt_state("not told", 8);
    dos_prompt_t moved{PROMPT_LIST, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0};
    dos_prompt(&moved);
    r.at_prompt();

    r.back();
    EXPECT_TRUE(r.key(0x011B) == false && pc::keys_waiting() == 0) << "ESC only ends looking back";
    EXPECT_EQ(taken_state(), "");
    r.back();
    r.back();
    EXPECT_FALSE(r.key(0x1C0D)) << "the reader's menu has no state";
    EXPECT_EQ(r.looking_back(), 0);
    EXPECT_EQ(pc::keys_waiting(), 0);

    r.back();
    ASSERT_EQ(r.looking_back(), 1);
    EXPECT_TRUE(r.key(0x1C0D));
    EXPECT_EQ(r.looking_back(), 0);
    ASSERT_EQ(pc::keys_waiting(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0xFF);
    EXPECT_EQ(taken_state(), "page two");
    EXPECT_EQ(taken_state(), "") << "given back once";

    // Back at page two, told again: the screens after it are gone.
    tell_prompt(PROMPT_PAGE, 2, "page two");
    r.back();
    r.back();
    r.back();
    EXPECT_EQ(r.looking_back(), 2) << "three prompts kept: page zero, the menu, page two";
    r.click(10, 10);
    EXPECT_EQ(pc::keys_waiting(), 1);
    EXPECT_EQ(taken_state(), "page zero");
    pc::set_keeps_states(false);
}

// A touch: in a list the entry under it is chosen (the selection moved there
// first, a step a prompt, as for a click); beside or below the entries, and
// on a page, it is Enter.
TEST(ReaderTouch, ATapChoosesTheEntryUnderItElseIsEnter) {
    struct Case {
        const char *what;
        int16_t kind;
        int x, y;
        std::vector<int> keys; // as getch gives them
    };
    const Case cases[] = {
        {"the second entry", PROMPT_LIST, 40, 36, {0, 0x50, 13}},
        {"the first entry, selected", PROMPT_LIST, 40, 20, {13}},
        {"beside the entries", PROMPT_LIST, 300, 36, {13}},
        {"below them", PROMPT_LIST, 40, 50, {13}},
        {"a page", PROMPT_PAGE, 40, 36, {13}},
    };
    for (const Case &c : cases) {
        pc::reset();
        Reader &r = reader();
        r.reset(Settings{}, false);
        // Two entries of 16 pixels from y 16, x 8-150.
        dos_prompt_t prompt{c.kind, 0, 8, 8, 150, 60, 16, 16, 2, 0, 0};
        dos_prompt(&prompt);
        r.tap(c.x, c.y);
        std::vector<int> got;
        for (int step = 0; step < 3; ++step) {
            r.at_prompt();
            const size_t before = got.size();
            while (kbhit())
                got.push_back(getch());
            if (got.size() == before + 2 && got[before] == 0 && got[before + 1] == 0x50) {
                ++prompt.current; // the menu moved down and tells it
                dos_prompt(&prompt);
            }
        }
        EXPECT_EQ(got, c.keys) << c.what;
    }
}

// Where nothing keeps the screens, the program is told so and what it hands
// is not kept.
TEST(ReaderGoingBack, NoStatesKeptWithoutLookingBack) {
    pc::reset();
    reader().reset(Settings{}, false);
    EXPECT_EQ(dos_keeps_states(), 0);
    tell_prompt(PROMPT_PAGE, 0, "page zero");
    EXPECT_TRUE(pc::take_prompt_state(pc::prompt_hint().serial).empty());
}

// Keeping a state takes none of the story's time, however much of the
// screen it reads: a run that keeps states plays as one that does not.
TEST(ReaderGoingBack, KeepingAStateTakesNoTime) {
    pc::reset();
    reader().reset(Settings{}, true);
    static uint64_t sum;
    auto read_screen = [] {
        for (unsigned off = 0; off < 0x8000; ++off)
            sum += peekb(0xB800, off);
        outportb(0x3CE, 4);
        dos_prompt_state("read", 4);
    };
    const uint64_t before = pc::now();
    dos_keep_state(read_screen);
    EXPECT_EQ(pc::now(), before);
    read_screen();
    EXPECT_GT(pc::now(), before) << "the same reads, not kept for a prompt, take time";
    pc::set_keeps_states(false);
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder. The
        // folder is removed here and not made again, because one test checks that loading does not
        // create it.
        dir_ = fs::path(::testing::TempDir()) / ("settings." + std::to_string(getpid()));
        fs::remove_all(dir_);
        path_ = (dir_ / "quonfield-story-kit" / "settings").string();
    }
    void TearDown() override {
        // After a failure the folder stays, so the files can be looked at.
        if (!HasFailure()) fs::remove_all(dir_);
    }
    void write(const std::string &text) {
        // `SetUp` leaves no folder, so it is made here. The stream is a temporary and closes at
        // the end of its statement, so the text is on file before the test loads it.
        fs::create_directories(fs::path(path_).parent_path());
        std::ofstream(path_) << text;
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsFile, LiveUnderXdgConfigHome) {
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since the `setenv` calls below may invalidate the pointer from `getenv`.
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    EXPECT_EQ(settings_path(), path_);
    setenv("XDG_CONFIG_HOME", "relative/folder", 1); // not a folder to trust: ~/.config
    EXPECT_EQ(settings_path(),
              std::string(std::getenv("HOME")) + "/.config/quonfield-story-kit/settings");
    // Unset and empty are different states, so a variable that was not there is removed again, not
    // set to "".
    if (old)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsFile, AreMadeOnTheFirstSaveAndReadBack) {
    Settings s;
    std::string error;
    ASSERT_TRUE(load_settings(path_, s, error)) << "a missing file is no error";
    EXPECT_EQ(s, Settings{});
    EXPECT_FALSE(fs::exists(dir_));
    // Loading rounds the volume to a step (42 becomes 40 in the test below), so the round trip is
    // exact only for a value that lies on one.
    s.volume = 70;
    s.mute = true;
    s.auto_pause = 1.5;
    s.scale = 3;
    s.fullscreen = true;
    ASSERT_TRUE(save_settings(path_, s, error)) << error;
    Settings read;
    ASSERT_TRUE(load_settings(path_, read, error)) << error;
    EXPECT_EQ(read, s);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()),
                            fs::directory_iterator{}),
              1)
        << "a temporary file was left";
}

TEST_F(SettingsFile, ADamagedFileLeavesTheDefaultsAndSaysWhere) {
    const struct {
        const char *text;
        const char *line;
    } damaged[] = {
        {"volume = 50\nvolume 60\n", ":2: not a \"name = value\" line"},
        {"volume = 101\n", ":1: the value of volume is out of range"},
        {"mute = yes\n", ":1:"},
        {"# a comment\n\nauto-pause = 0.1\n", ":3:"},
        {"scale = 9\n", ":1:"},
        {"fullscreen = \n", ":1:"},
    };
    for (const auto &d : damaged) {
        write(d.text);
        Settings s;
        s.volume = 10;
        std::string error;
        EXPECT_FALSE(load_settings(path_, s, error)) << d.text;
        EXPECT_EQ(s, Settings{}) << d.text;
        EXPECT_NE(error.find(path_ + d.line), std::string::npos) << error;
    }
    write("volume = 42\nsomething-newer = 1\n");
    Settings s;
    std::string error;
    EXPECT_TRUE(load_settings(path_, s, error)) << error;
    EXPECT_EQ(s.volume, 40) << "to the nearest step";
}

// What another window or a planted link makes of a save. The helper reads
// the file as it stands.
class SettingsWrites : public SettingsFile {
  protected:
    std::string text() const {
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string folder() const { return fs::path(path_).parent_path().string(); }
};

TEST_F(SettingsWrites, ATemporaryNamePlantedAsALinkIsNeverWrittenThrough) {
    fs::create_directories(folder());
    const fs::path victim = dir_ / "victim", absent = dir_ / "absent";
    std::ofstream(victim) << "the user's own file\n";
    // The names a writer could be expected to use, each a link: live or dangling.
    for (const std::string &name : {"settings.part" + std::to_string(getpid()),
                                    std::string("settings.tmp"), std::string("settings~")})
        fs::create_symlink(name.back() == 'p' ? absent : victim, folder() + "/" + name);
    Settings s;
    s.volume = 30;
    std::string error;
    ASSERT_TRUE(save_settings(path_, s, error)) << error;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file\n");
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_FALSE(fs::is_symlink(path_));
    Settings read;
    ASSERT_TRUE(load_settings(path_, read, error)) << error;
    EXPECT_EQ(read.volume, 30);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator{}), 4)
        << "the settings and the three links, no temporary file";
}

TEST_F(SettingsWrites, ASaveChangesOnlyItsOwnLinesAndKeepsTheRest) {
    write("# my settings\nvolume = 30\nsomething-newer = 7\n\nscale = 2\n# the end\n");
    Settings was;
    std::string error;
    ASSERT_TRUE(load_settings(path_, was, error)) << error;
    Settings now = was;
    now.volume = 60;
    now.fullscreen = true;
    ASSERT_TRUE(save_settings(path_, was, now, error)) << error;
    EXPECT_EQ(text(), "# my settings\nvolume = 60\nsomething-newer = 7\n\nscale = 2\n# the "
                      "end\nfullscreen = 1\n");
}

// Two windows save their own changes over and over at the same time: the
// file ends with the last change of each.
TEST_F(SettingsWrites, TwoWindowsSavingAtOnceKeepBothChanges) {
    Settings start;
    std::string error;
    ASSERT_TRUE(save_settings(path_, start, error)) << error;
    auto window = [this](bool volume) {
        Settings kept, now;
        for (int i = 1; i <= 400; ++i) {
            if (volume)
                now.volume = (i % 10 + 1) * 10;
            else
                now.scale = i % 8 + 1;
            std::string why;
            if (save_settings(path_, kept, now, why)) kept = now;
        }
        return kept;
    };
    Settings a, b;
    std::thread one([&] { a = window(true); });
    std::thread two([&] { b = window(false); });
    one.join();
    two.join();
    Settings read;
    ASSERT_TRUE(load_settings(path_, read, error)) << error;
    EXPECT_EQ(read.volume, a.volume);
    EXPECT_EQ(read.scale, b.scale);
    EXPECT_EQ(a.volume, 10);
    EXPECT_EQ(b.scale, 1);
}

// A settings file that is something else (a link to another file, a FIFO,
// a folder, a large file) is refused without waiting and without a word of
// its content, and a save leaves it as it is.
TEST_F(SettingsWrites, WhatIsNoSettingsFileIsNeitherQuotedNorWrittenOver) {
    const fs::path secret = dir_ / "secret";
    fs::create_directories(dir_);
    std::ofstream(secret) << "root:$y$j9T$secrethash:19000:0:99999:7:::\nvolume 10 = x\n";
    const struct {
        const char *what;
        std::function<void(const std::string &)> make;
    } cases[] = {
        {"a link to another file", [&](const std::string &p) { fs::create_symlink(secret, p); }},
        {"a FIFO", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::string &p) { fs::create_directory(p); }},
        {"a large file",
         [](const std::string &p) { std::ofstream(p) << std::string(100000, '#') << "\n"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        c.make(path_);
        Settings s;
        std::string error;
        EXPECT_FALSE(load_settings(path_, s, error));
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        EXPECT_EQ(error.find("root"), std::string::npos) << error;
        EXPECT_EQ(s, Settings{});
        Settings now = s;
        now.volume = 50;
        error.clear();
        EXPECT_FALSE(save_settings(path_, s, now, error));
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator{}), 1)
            << "nothing written beside it";
    }
    std::ifstream in(secret);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "root:$y$j9T$secrethash:19000:0:99999:7:::\nvolume 10 = x\n");
}

} // namespace
