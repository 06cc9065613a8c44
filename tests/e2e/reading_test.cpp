// The reader's controls played headless on the demo by their --keys names:
// hurrying, pages turning by themselves, looking back at earlier prompts and
// the pointer on pages and menus. Each is held against a run that uses plain
// keys: the story must see the same keys and leave the same pictures and
// variables.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support.h"

namespace {

namespace fs = std::filesystem;

struct Played {
    int status = -1;
    std::string output, snaps, midi_log;
    e2e::Bytes quon;
};

Played play(const std::string &name, const std::string &keys) {
    Played p;
    const std::string dir = e2e::work_folder("reading_" + name);
    const std::string folder = dir + "/play";
    fs::create_directories(folder);
    e2e::copy_files(DEMO_FILES, folder);
    p.snaps = dir + "/snap";
    p.midi_log = dir + "/midi.log";
    p.status = e2e::run({STORYPLAY, "--headless", "--no-sound", "--snap", p.snaps, "--midi-log",
                         p.midi_log, "--keys", keys, "DEMO"},
                        folder, p.output);
    p.quon = e2e::read_file(folder + "/QUON.SAV");
    return p;
}

// The demo with plain keys: three pages, the choice menu's second entry,
// then the seven pages after it.
const char *const kDownEnter = "ENTER ENTER ENTER DOWN ENTER  ENTER ENTER ENTER ENTER ENTER "
                               "ENTER ENTER";
const Played &plain_run() {
    // A folder of this process's own: every test runs in a process of its own.
    static const Played p = play("plain." + std::to_string(getpid()), kDownEnter);
    return p;
}

std::string snapshot(const Played &p, int n) {
    return p.snaps + "/" + e2e::snapshot_name(n);
}

// Snapshot `a` of `p` shows what snapshot `b` of the plain run shows.
void expect_same_picture(const Played &p, int a, int b) {
    const e2e::Image got = e2e::read_png(snapshot(p, a)),
                     want = e2e::read_png(snapshot(plain_run(), b));
    ASSERT_GT(got.width, 0) << "no snapshot " << a;
    ASSERT_GT(want.width, 0) << "no plain snapshot " << b;
    const e2e::Difference d = e2e::compare(got, want);
    EXPECT_TRUE(!d.sizes_differ && d.pixels == 0)
        << "snapshot " << a << " is not plain snapshot " << b << ": " << e2e::describe(d);
}

TEST(Reading, PlainRunPlaysToTheEnd) {
    ASSERT_EQ(plain_run().status, 0) << plain_run().output;
    EXPECT_EQ(e2e::count_snapshots(plain_run().snaps), 13);
}

// Hurrying from the start answers every page itself; the story meets the
// same keys at the same virtual times (the MIDI logs are the same byte for
// byte), and the menu, which still waits for the reader, looks the same.
TEST(Reading, HurryAnswersThePagesAndWaitsAtTheMenu) {
    const Played p = play("hurry", "SKIP-ALL HURRY-ON DOWN ENTER");
    ASSERT_EQ(p.status, 0) << p.output;
    ASSERT_EQ(e2e::count_snapshots(p.snaps), 3) << "only the menu's two keys and the end";
    expect_same_picture(p, 1, 4);
    expect_same_picture(p, 2, 5);
    expect_same_picture(p, 3, 13);
    EXPECT_EQ(p.quon, plain_run().quon);
    EXPECT_EQ(e2e::read_file(p.midi_log), e2e::read_file(plain_run().midi_log));
}

// Pages turn by themselves; the menu waits, and with the script used up the
// run ends there, showing the menu.
TEST(Reading, AutoAdvanceReachesTheMenuWithoutKeys) {
    const Played p = play("auto", "AUTO");
    ASSERT_EQ(p.status, 3) << p.output;
    ASSERT_EQ(e2e::count_snapshots(p.snaps), 1);
    expect_same_picture(p, 1, 4);
    // Each page waited its pause: the run ended at the menu later than one
    // that turned the pages with keys, by a second at least for each page.
    const Played keys = play("auto_keys", "ENTER ENTER ENTER");
    ASSERT_EQ(keys.status, 3) << keys.output;
    const auto auto_log = e2e::read_midi_log(p.midi_log);
    const auto keys_log = e2e::read_midi_log(keys.midi_log);
    ASSERT_FALSE(auto_log.empty());
    ASSERT_FALSE(keys_log.empty());
    EXPECT_GT(auto_log.back().us, keys_log.back().us + 3'000'000);
    EXPECT_EQ(e2e::song_starts(auto_log), e2e::song_starts(keys_log));
}

// At the menu (the fourth prompt) the reader looks back three prompts, one
// forward, back again, and returns with ESC, which the menu never sees; then
// chooses the second entry with Down and Enter.
TEST(Reading, LookingBackShowsTheEarlierPromptsAndReturns) {
    const Played p = play("look_back", "ENTER ENTER ENTER  PAGEUP PAGEUP PAGEUP WHEEL-DOWN "
                                       "WHEEL-UP ESC  DOWN ENTER SKIP-ALL HURRY-ON");
    ASSERT_EQ(p.status, 0) << p.output;
    // Snapshot n of this run against the plain run's: the menu live (4), the
    // pages before it (3, 2, 1), the menu again, then with its second entry.
    const int plain_of[] = {1, 2, 3, 4, 3, 2, 1, 2, 1, 4, 5};
    ASSERT_EQ(e2e::count_snapshots(p.snaps), 12);
    for (int n = 1; n <= 11; ++n) {
        SCOPED_TRACE("snapshot " + std::to_string(n));
        expect_same_picture(p, n, plain_of[n - 1]);
    }
    EXPECT_EQ(p.quon, plain_run().quon) << "a key of the looking back reached the story";
    // The states kept at each prompt, for going back, take none of the
    // story's time.
    EXPECT_EQ(e2e::read_file(p.midi_log), e2e::read_file(plain_run().midi_log));
}

// The seven pages after the menu's entry.
const char *const kPlainAfterTheMenu = "ENTER ENTER ENTER ENTER ENTER ENTER ENTER";

struct GoingBack {
    const char *name;
    const char *keys;
    int looked_at;   // the snapshot of the screen gone back to
    int resumed;     // the first snapshot after going back
    int plain_first; // the plain run's snapshot of that same prompt
};

void PrintTo(const GoingBack &r, std::ostream *os) {
    *os << r.name;
}

class ReadingGoingBack : public ::testing::TestWithParam<GoingBack> {};

// Enter on an earlier prompt's screen takes the story back to that prompt as
// it was (its variables, pictures, talking face, song); from there the plain
// run's keys give the plain run: its pictures from that prompt on, its
// variables byte for byte, its songs (the one of that prompt started again).
TEST_P(ReadingGoingBack, ToAnEarlierPromptPlaysOnAsARunThatChoseFromThere) {
    const GoingBack &r = GetParam();
    const Played p =
        play(std::string("going_back_") + r.name, std::string(r.keys) + " " + kPlainAfterTheMenu);
    ASSERT_EQ(p.status, 0) << p.output;
    const int plain_last = 13;
    ASSERT_EQ(e2e::count_snapshots(p.snaps), r.resumed + plain_last - r.plain_first);
    expect_same_picture(p, r.looked_at, r.plain_first);
    for (int n = r.resumed; n <= r.resumed + plain_last - r.plain_first; ++n) {
        SCOPED_TRACE("snapshot " + std::to_string(n));
        expect_same_picture(p, n, r.plain_first + n - r.resumed);
    }
    EXPECT_EQ(p.quon, plain_run().quon);
    // The song playing at that prompt starts again once, where the story
    // went back to it.
    const auto want = e2e::song_starts(e2e::read_midi_log(plain_run().midi_log));
    const auto got = e2e::song_starts(e2e::read_midi_log(p.midi_log));
    ASSERT_FALSE(want.empty());
    bool once_more = false;
    for (size_t k = 1; k < got.size() && !once_more; ++k) {
        auto without = got;
        without.erase(without.begin() + static_cast<long>(k));
        once_more = got[k] == got[k - 1] && without == want;
    }
    EXPECT_TRUE(once_more) << got.size() << " song starts against the plain run's " << want.size();
}

const GoingBack kGoingBack[] = {
    // The first entry chosen and its page read; two prompts back is the menu.
    {"ToTheMenuForTheOtherEntry", "ENTER ENTER ENTER ENTER ENTER  PAGEUP PAGEUP ENTER  DOWN ENTER",
     8, 9, 4},
    {"ToTheMenuWithAClick",
     "ENTER ENTER ENTER ENTER ENTER  PAGEUP PAGEUP CLICK 320 240  DOWN ENTER", 8, 9, 4},
    // From the menu back to the second page, a talking one, read again.
    {"ToAPageBeforeTheMenu", "ENTER ENTER ENTER  PAGEUP PAGEUP ENTER  ENTER ENTER DOWN ENTER", 6, 7,
     2},
};

INSTANTIATE_TEST_SUITE_P(Reading, ReadingGoingBack, ::testing::ValuesIn(kGoingBack),
                         [](const auto &info) { return std::string(info.param.name); });

struct PointerRun {
    const char *name;
    const char *keys; // from the menu on, after the three pages
    int var5;         // the choice: 1 first entry, 2 second, 0 ESC
};

void PrintTo(const PointerRun &r, std::ostream *os) {
    *os << r.name;
}

class ReadingPointer : public ::testing::TestWithParam<PointerRun> {};

// The menu's frame is (0, 0)-(160, 64); its entries are the rows 16-31 and 32-47.
TEST_P(ReadingPointer, ChoosesAsTheKeysWould) {
    const PointerRun &r = GetParam();
    const Played p = play(std::string("pointer_") + r.name, r.keys);
    ASSERT_EQ(p.status, 0) << p.output;
    ASSERT_EQ(p.quon.size(), 1000u);
    EXPECT_EQ(p.quon[5], r.var5);
    EXPECT_EQ(p.quon[6], 7) << "the night scene ran";
    if (r.var5 == 2) {
        EXPECT_EQ(p.quon, plain_run().quon);
    }
}

const PointerRun kPointerRuns[] = {
    {"ClickOnTheSecondEntry", "ENTER ENTER ENTER CLICK 40 40 SKIP-ALL HURRY-ON", 2},
    {"ClickOnTheFirstEntry", "ENTER ENTER ENTER CLICK 20 20 SKIP-ALL HURRY-ON", 1},
    {"MoveOverTheSecondEntryThenEnter", "ENTER ENTER ENTER MOVE 150 47 ENTER SKIP-ALL HURRY-ON", 2},
    {"ClickBesideTheMenuDoesNothing",
     "ENTER ENTER ENTER CLICK 400 40 CLICK 40 70 ENTER SKIP-ALL HURRY-ON", 1},
    {"RightClickIsEsc", "ENTER ENTER ENTER RCLICK SKIP-ALL HURRY-ON", 0},
    {"ClicksTurnThePages", "CLICK 600 20 CLICK 0 479 CLICK 320 240 CLICK 40 40 SKIP-ALL HURRY-ON",
     2},
};

INSTANTIATE_TEST_SUITE_P(Reading, ReadingPointer, ::testing::ValuesIn(kPointerRuns),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
