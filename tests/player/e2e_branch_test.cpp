// Whole runs: choice menus, jumps, story variables and the reader's ESC menu,
// observed through the variables they leave in QUON.SAV.
#include "tests/player/e2e_util.h"

using namespace playtest;

namespace {

// The farewell screen: the credit line on row 3 from column 27 and nothing
// else above the notice line (there is no LOGO.GDF).
bool is_farewell(const Image &img) {
    Rgb back = img.at(5, 5);
    return img.count_not(col_x(27), row_y(3), col_x(60), row_y(3) + 15, back) > 0 &&
           img.count_not(0, row_y(4), 639, row_y(24) - 1, back) == 0;
}

// Variable 0 records which MN block ran.
const std::vector<std::string> kMenuStory = {"M 3",    "first",   "second",  "third",
                                             "MN 0 1", "VW 0 10", "MN 1 1",  "VW 0 11",
                                             "MN 2 1", "VW 0 12", "MN -1 1", "VW 0 99"};

TEST(Menu, TheChoiceDecidesWhichMnBlockRuns) {
    struct Case {
        const char *keys;
        int var0;
    } cases[] = {{"ENTER", 10},
                 {"DOWN ENTER", 11},
                 {"DOWN DOWN ENTER", 12},
                 {"DOWN DOWN DOWN ENTER", 12},
                 {"UP ENTER", 10},
                 {"DOWN GDOWN ENTER", 12},
                 {"ESC", 99},
                 {"DOWN ESC", 99},
                 {"x DOWN ENTER", 11}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Folder f;
        f.story("S", kMenuStory);
        Result r = play(f, "S", keys(c.keys));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.var(0), c.var0);
    }
}

TEST(Menu, ShowsItsEntriesInABoxAtTheTopLeftAndPutsTheScreenBack) {
    Folder f;
    f.story("S", {"M 3", "first", "second", "third", "PS 0"});
    Result r = play(f, "S", keys("DOWN ENTER ENTER"));
    ASSERT_EQ(r.snaps.size(), 4u);
    const Image &menu = r.snaps[0];
    Rgb grey = default_palette()[7];
    // An entry keeps its record's newline: 7 bytes for "second", so the box
    // reaches (7 * 8 + 16, 3 * 16 + 32). The face inside the band is grey.
    EXPECT_EQ(menu.at(30, 70), grey);
    EXPECT_EQ(menu.at(80, 60), Rgb({0, 0, 0}));
    // Entries on rows 2 to 4 from column 2, the current one bright.
    Rgb white = default_palette()[15], dim = default_palette()[8];
    auto has = [](const Image &img, int row, Rgb c) {
        int n = 0;
        for (int y = row_y(row); y < row_y(row) + 16; y++)
            for (int x = col_x(2); x < col_x(8); x++)
                n += img.at(x, y) == c;
        return n > 0;
    };
    EXPECT_TRUE(has(menu, 2, white));
    EXPECT_FALSE(has(menu, 2, dim));
    EXPECT_TRUE(has(menu, 4, dim));
    // DOWN moved the bright entry to the second.
    EXPECT_TRUE(has(r.snaps[1], 2, dim));
    EXPECT_TRUE(has(r.snaps[1], 3, white));
    // After the choice, the screen under the box is as before.
    EXPECT_EQ(r.snaps[2].count_not(0, 0, 200, 100, Rgb({0, 0, 0})), 0);
}

TEST(Menu, MnBeforeAnyMenuComparesWithZeroAndAnEmptyMenuChangesNothing) {
    Folder f;
    f.story("S", {"MN 0 1", "VW 1 1", "MN 1 1", "VW 2 1", "M 2", "a", "b", "M 0", "VW 3 1", "M -2",
                  "VW 4 1", "MN 1 2", "VW 5 1", "VW 6 1", "MN 0 0", "VW 7 1", "MN 0 -3", "VW 8 1"});
    Result r = play(f, "S", keys("DOWN ENTER"));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.snaps.size(), 3u); // the one menu, two keys
    EXPECT_EQ(r.var(1), 1);
    EXPECT_EQ(r.var(2), 0);
    EXPECT_EQ(r.var(3), 1); // M 0 and M -2 are passed over: their next records run
    EXPECT_EQ(r.var(4), 1);
    EXPECT_EQ(r.var(5), 1); // the choice is still 1
    EXPECT_EQ(r.var(6), 1);
    EXPECT_EQ(r.var(7), 1); // no count, nothing skipped
    EXPECT_EQ(r.var(8), 1);
}

// ------------------------------------------------------------------- jumps

struct Jump {
    const char *name;
    std::vector<std::string> a, b; // A.str (played) and B.str
    std::vector<int> set, unset;   // variables 1 and 0 afterwards
};

TEST(Goto, LandsAfterTheFirstRecordMatchingAllButTheLastLetterOfTheLabel) {
    const Jump cases[] = {
        {"another file",
         {"VW 1 1", "GT B START", "VW 2 1"},
         {"VW 3 1", "START", "VW 4 1"},
         {1, 4},
         {2, 3}},
        {"no case", {"GT b start"}, {"VW 3 1", "Start", "VW 4 1"}, {4}, {3}},
        {"one letter", {"GT B X"}, {"VW 1 1", "VW 2 1"}, {2}, {1}},
        {"A1 for A2", {"GT B A2"}, {"A1", "VW 1 1", "A2", "VW 2 1"}, {1, 2}, {}},
        {"a text line matches", {"GT B STAR"}, {"VW 1 1", "STAGE left", "VW 2 1"}, {2}, {1}},
        {"no such label", {"GT B NOPE", "VW 1 1"}, {"VW 2 1", "VW 3 1"}, {}, {1, 2, 3}},
        {"the same file again",
         {"VW 7 1", "HERE", "VR 0", "VN 0 2", "VW 0 1", "GT A HERE", "VW 5 1"},
         {},
         {5, 7},
         {}},
        {"past a skipped block",
         {"VN 1 2", "GT B ONE", "VW 1 1", "GT B TWO"},
         {"ONE", "VW 2 1", "TWO", "VW 3 1"},
         {3},
         {1, 2}},
    };
    for (const Jump &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        f.story("A", c.a);
        if (!c.b.empty()) f.story("B", c.b);
        Result r = play(f, "A");
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.quon.size(), 1000u);
        for (int v : c.set)
            EXPECT_EQ(r.var(v), 1) << "variable " << v;
        for (int v : c.unset)
            EXPECT_EQ(r.var(v), 0) << "variable " << v;
        EXPECT_TRUE(is_farewell(r.snaps.back()));
    }
}

TEST(Goto, AStoryFileThatCannotBeOpenedShowsANoticeAndEndsTheStory) {
    for (const char *record : {"GT NOFILE START", "GT LONGERTHAN8 START", "GT  X"}) {
        SCOPED_TRACE(record);
        Folder f;
        f.write("A.MID", song(60, 50, 100));
        f.story("A", {"PM A.MID", record, "VW 1 1"});
        Result r = play(f, "A");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.var(1), 0);
        ASSERT_EQ(r.snaps.size(), 2u);
        // The notice box in the middle of the screen, with its text.
        Rgb grey = default_palette()[7];
        EXPECT_EQ(r.snaps[0].at(150, 165), grey);
        EXPECT_GT(r.snaps[0].count_not(150, 176, 490, 191, grey), 0);
        EXPECT_TRUE(is_farewell(r.snaps[1]));
        // The story's music played on until the end of its loop.
        EXPECT_EQ(r.notes(60).size(), 50u);
    }
}

// --------------------------------------------------------------- variables

TEST(Variables, WritesTakeTheLowByteAndReadsFeedTheComparison) {
    Folder f;
    f.story("S", {"VW 3 257", "VW 4 -1", "VW 5 9",  "VR 5",     "VN 9 1",    "VW 6 1",  "VR 4",
                  "VN 255 1", "VW 7 1",  "VR 0",    "VN 256 1", "VW 8 1",    "VN 1 1",  "VW 9 1",
                  "VN 1 0",   "VW 10 1", "VN 1 -2", "VW 11 1",  "VW 1200 7", "VR 1200", "VN 7 1",
                  "VW 12 1",  "VW 13 5", "VR 13",   "VR 5000",  "VN 0 1",    "VW 14 1"});
    Result r = play(f, "S");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.quon.size(), 1201u);
    EXPECT_EQ(r.var(3), 1);
    EXPECT_EQ(r.var(4), 255);
    for (int v : {6, 7, 8, 10, 11, 12, 14})
        EXPECT_EQ(r.var(v), 1) << "variable " << v;
    EXPECT_EQ(r.var(9), 0); // VN 1 with the register at 0 skipped it
    EXPECT_EQ(r.var(1200), 7);
    for (int v = 15; v < 1200; v++)
        ASSERT_EQ(r.var(v), 0) << "variable " << v;
}

TEST(Variables, AVnSkipPassesOverTextAndCommandsAsPlainRecords) {
    Folder f;
    f.story("S", {"VN 1 4", "PS 2", "line", "END", "VW 1 1", "VW 2 1"});
    Result r = play(f, "S");
    EXPECT_EQ(r.snaps.size(), 1u); // no prompt: the PS was skipped with its lines
    EXPECT_EQ(r.var(1), 0);
    EXPECT_EQ(r.var(2), 1);
}

TEST(Variables, KeptAcrossAJumpAndClearedAtTheNextStart) {
    Folder f;
    f.story("A", {"VW 3 9", "GT B GO"});
    f.story("B", {"GO", "VR 3", "VN 9 1", "VW 4 1"});
    f.story("C", {"VR 3", "VN 0 1", "VW 5 1"});
    Result first = play(f, "A");
    EXPECT_EQ(first.var(3), 9);
    EXPECT_EQ(first.var(4), 1);
    Result second = play(f, "C");
    ASSERT_EQ(second.quon.size(), 1000u);
    EXPECT_EQ(second.var(3), 0);
    EXPECT_EQ(second.var(4), 0);
    EXPECT_EQ(second.var(5), 1);
}

// --------------------------------------------------------- the reader's menu

// A fade-out and a fade-in take some 28 seconds; an ESC given at 20 seconds
// is waiting when the next record has been read.
const std::vector<std::string> kFadeStory = {"PM A.MID", "FO", "FI", "VW 1 1", "PS 0", "VW 2 1"};

TEST(ReadersMenu, FromTheLoopTheFirstTwoEntriesGoOnAndTheThirdEndsTheStory) {
    // The first two entries open the slot menu, which ESC leaves.
    struct Case {
        const char *keys;
        bool ends;
    } cases[] = {{"@20 ESC ENTER ESC ENTER", false},
                 {"@20 ESC DOWN ENTER ESC ENTER", false},
                 {"@20 ESC ESC ENTER", false},
                 {"@20 ESC DOWN DOWN ENTER", true},
                 {"@20 ESC DOWN DOWN DOWN DOWN UP ENTER", true},
                 {"@20 SPACE ENTER", false},
                 // The fourth opens the reader's settings, which ESC leaves.
                 {"@20 ESC DOWN DOWN DOWN ENTER ESC ENTER", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Folder f;
        f.write("A.MID", song(60, 100, 500)); // fifty seconds
        f.story("S", kFadeStory);
        Result r = play(f, "S", keys(c.keys));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.var(1), c.ends ? 0 : 1);
        EXPECT_EQ(r.var(2), c.ends ? 0 : 1);
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_TRUE(is_farewell(r.snaps.back()));
        ASSERT_EQ(r.song_stops().size(), 1u);
        // The third entry stops the music at once; else the farewell stops it.
        uint64_t stop = r.song_stops()[0];
        if (c.ends) {
            EXPECT_LT(stop, 30000000u);
        } else {
            EXPECT_GT(stop, 49000000u);
        }
    }
}

TEST(ReadersMenu, ShowsItsFourEntriesInTheTopLeftCorner) {
    Folder f;
    f.write("A.MID", song(60, 100, 500));
    f.story("S", kFadeStory);
    Result r = play(f, "S", keys("@20 ESC ESC ENTER"));
    ASSERT_EQ(r.snaps.size(), 3u);
    const Image &menu = r.snaps[0];
    Rgb grey = default_palette()[7];
    // 13 bytes an entry: the box reaches (13 * 8 + 16, 4 * 16 + 32).
    EXPECT_EQ(menu.at(100, 86), grey);
    EXPECT_EQ(menu.at(125, 75), Rgb({0, 0, 0}));
    EXPECT_EQ(menu.at(100, 100), Rgb({0, 0, 0}));
    for (int row = 2; row <= 5; row++)
        EXPECT_GT(menu.count_not(col_x(2), row_y(row), col_x(14) + 7, row_y(row) + 15, grey), 0);
    EXPECT_EQ(r.snaps[1].count_not(0, 0, 200, 100, Rgb({0, 0, 0})), 0);
}

TEST(ReadersMenu, DuringTypingTheThirdEntryEndsTheProgramAtOnce) {
    // Ended at once or not, the reader's choice is no failure: status 0.
    struct Case {
        const char *keys;
        bool at_once;
    } cases[] = {{"@1 ESC DOWN DOWN ENTER", true},
                 {"@1 ESC ENTER ESC ENTER", false},
                 {"@1 ESC DOWN ENTER ESC ENTER", false},
                 {"@1 ESC ESC ENTER", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Folder f;
        f.write("A.MID", song(60, 100, 500));
        f.story("S", {"PM A.MID", "TS 1", std::string(30, 'o'), "VW 1 1"});
        Result r = play(f, "S", keys(c.keys));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.var(1), c.at_once ? 0 : 1);
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_EQ(is_farewell(r.snaps.back()), !c.at_once);
        ASSERT_EQ(r.song_stops().size(), 1u);
        if (c.at_once) {
            EXPECT_LT(r.song_stops()[0], 2000000u);
        } else {
            // The typing went on: the whole line is on the screen at the prompt.
            ASSERT_GE(r.snaps.size(), 3u);
            const Image &page = r.snaps[r.snaps.size() - 2];
            EXPECT_GT(
                page.count_not(col_x(31), row_y(26), col_x(31) + 7, row_y(26) + 15, Rgb({0, 0, 0})),
                0);
        }
    }
}

} // namespace

// At a page prompt ESC (or a right click) opens the reader's menu instead of
// turning the page: left with ESC, the same page waits, prompt and all; its
// third entry ends the story there and the farewell screen follows.
TEST(ReadersMenu, AtAPagePromptItOpensAndThePageWaitsAgain) {
    struct Case {
        const char *command;
        const char *keys;
        bool ends;
    } cases[] = {{"PS 1", "ESC ESC ENTER", false},
                 {"TS 1", "ESC ESC ENTER", false},
                 {"PS 1", "RCLICK ESC ENTER", false},
                 {"PS 1", "ESC DOWN DOWN ENTER", true},
                 {"TS 1", "ESC DOWN DOWN ENTER", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + ", " + c.keys);
        Folder f;
        f.write("A.MID", song(60, 100, 500));
        f.story("S", {"PM A.MID", c.command, "one line", "VW 1 1"});
        Result r = play(f, "S", keys(c.keys));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.var(1), c.ends ? 0 : 1);
        ASSERT_GE(r.snaps.size(), 3u);
        const Image &page = r.snaps[0], &menu = r.snaps[1];
        EXPECT_TRUE(row_has_text(page, 26, Rgb({0, 0, 0})));
        EXPECT_FALSE(menu.same_rect(page, 0, 0, 120, 80));   // the menu is drawn
        EXPECT_TRUE(menu.same_rect(page, 0, 300, 639, 479)); // over the page
        if (!c.ends) {
            EXPECT_EQ(r.snaps[2], page); // the page again, as it was
        }
        EXPECT_TRUE(is_farewell(r.snaps.back()));
    }
}

// Hurry passes only the pages read before: a second run that hurries from the
// start passes the pages the first run showed, stops at every menu and at the
// first page it never showed. The pages read are kept in the folder
// --reader-data names (a window keeps them in the reader's data); without it a
// headless run keeps none, and with SKIP-ALL hurry passes every page.
TEST(SkipRead, HurryPassesThePagesReadBeforeAndStopsAtTheFirstUnread) {
    const std::vector<std::string> story = {"PS 1",       "page one", "PS 1",      "page two",
                                            "M 2",        "one",      "two",       "PS 1",
                                            "page three", "PS 1",     "page four", "END"};
    Folder f, data;
    f.story("S", story);
    Result plain = play(f, "S", keys("ENTER ENTER ENTER ENTER ENTER"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(plain.snaps.size(), 6u); // four pages, the menu, the farewell
    const std::string kept = "--reader-data=" + data.path();

    RunOptions first = keys("ENTER ENTER ENTER"); // up to page three, then used up
    first.extra = {kept};
    EXPECT_EQ(play(f, "S", first).status, 3);

    struct Case {
        const char *what;
        const char *keys;
        bool kept;
        std::vector<size_t> shown; // the plain run's snapshots this run stops at
    } cases[] = {
        {"the pages read are passed", "HURRY-ON ENTER ENTER", true, {2, 4, 5}},
        {"none kept without --reader-data",
         "HURRY-ON ENTER ENTER ENTER ENTER ENTER",
         false,
         {0, 1, 2, 3, 4, 5}},
        {"skip all", "SKIP-ALL HURRY-ON ENTER", false, {2, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o = keys(c.keys);
        if (c.kept) o.extra = {kept};
        Result r = play(f, "S", o);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.snaps.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); i++)
            EXPECT_TRUE(r.snaps[i] == plain.snaps[c.shown[i]]) << "snapshot " << i;
    }
    // Nothing of it in the story's folder.
    EXPECT_TRUE(f.read("read").empty());
}
