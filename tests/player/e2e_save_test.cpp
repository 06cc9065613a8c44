// Whole runs that save and load: a story saved between records, during a
// typed message, at a page prompt and in a choice menu goes on, when loaded
// in a later run (from the reader's menu, with --load or with F9), exactly as
// the run that saved it went on: the same snapshots, the same QUON.SAV and
// the same MIDI bytes at the same times after the song began. Slots that are
// empty, damaged, of another version or whose story is gone are refused and
// change nothing; a save that cannot be written leaves the old one whole.
#include <sys/stat.h>

#include "tests/player/e2e_util.h"

using namespace playtest;

namespace {

const Rgb kBlack{0, 0, 0};

// A picture over a quarter of the screen, its palette, three talk frames, a song.
void files(const Folder &f) {
    f.write("P.GDF",
            gdf({block(320, 240, [](int x, int y) { return (x / 40 + y / 30) % 14 + 1; })}));
    Palette p = default_palette();
    p[1] = {200, 40, 40};
    f.write("P.PAL", pal({p}));
    f.write("F.GDF",
            gdf({solid_block(32, 32, 9), solid_block(32, 32, 10), solid_block(32, 32, 12)}));
    f.write("A.MID", song(60, 40, 250));
}

// The story every run below reads. What changes state before the points where
// the tests save: a picture and its palette, a talk animation, variables (one
// past the first thousand), the choice register, a fade; the song begins after
// them, so that its bytes can be compared from its first.
const std::vector<std::string> kStory = {
    "PI 0 0 P.GDF 0 P.PAL 0",
    "TAS 0",
    "F 500 20 F.GDF 0",
    "F 500 20 F.GDF 1",
    "F 500 20 F.GDF 2",
    "VW 3 9",
    "VW 1000 5",
    "PS 1",
    "the first page",
    "FO",
    "FI",
    "M 2",
    "one",
    "two",
    "TS 5",
    "$0a face that talks while the lines are typed out",
    "line two",
    "line three",
    "line four",
    "and a second page$0",
    "PM A.MID",
    "MN 1 1",
    "VW 4 1",
    "VR 3",
    "PS 1",
    "the last page",
    "END",
};

// The MIDI bytes from the first song start on, their times from it.
std::vector<std::pair<uint64_t, uint8_t>> from_song(const Result &r) {
    std::vector<std::pair<uint64_t, uint8_t>> out;
    std::vector<uint64_t> starts = r.song_starts();
    if (starts.empty()) return out;
    for (const MidiByte &b : r.midi)
        if (b.us >= starts[0]) out.push_back({b.us - starts[0], b.byte});
    return out;
}

// The same bytes at the same times; the log's microseconds are rounded from
// the timer's counts, so a time may be one off.
void expect_same_midi(const std::vector<std::pair<uint64_t, uint8_t>> &a,
                      const std::vector<std::pair<uint64_t, uint8_t>> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        ASSERT_EQ(a[i].second, b[i].second) << "byte " << i;
        ASSERT_LE(a[i].first > b[i].first ? a[i].first - b[i].first : b[i].first - a[i].first, 1u)
            << "byte " << i << " at " << a[i].first << " and " << b[i].first;
    }
}

// `loaded` goes on as `saving` did from its snapshot `from` (0-based) on.
void expect_same_tail(const Result &saving, size_t from, const Result &loaded) {
    ASSERT_EQ(saving.status, 0) << saving.err;
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(saving.snaps.size(), from + loaded.snaps.size());
    for (size_t i = 0; i < loaded.snaps.size(); i++)
        EXPECT_TRUE(saving.snaps[from + i] == loaded.snaps[i]) << "snapshot " << i + 1;
    EXPECT_EQ(saving.quon, loaded.quon);
    EXPECT_EQ(loaded.quon.size(), 1001u);
    auto a = from_song(saving), b = from_song(loaded);
    EXPECT_GT(a.size(), 50u);
    expect_same_midi(a, b);
}

Result load(const Folder &f, const std::string &keys_after) {
    return play(f, {"--load", "1", "S"}, keys(keys_after));
}

// The keys after the choice menu: the two pages of TS, the choice, the last page.
const char *const kAfterMenu = "ENTER ENTER ENTER";

TEST(SaveAndLoad, BetweenRecordsFromTheReadersMenu) {
    Folder f;
    files(f);
    f.story("S", kStory);
    // The page, then ESC during the fades (read after FI, before M): save into
    // slot 1, and on: the choice menu (second entry), the pages.
    std::string after = std::string("DOWN ENTER ") + kAfterMenu;
    Result saving = play(f, "S", keys("ENTER @20 ESC ENTER ENTER " + after));
    ASSERT_EQ(saving.var(4), 1) << saving.err; // the second entry was chosen
    Result loaded = load(f, after);
    expect_same_tail(saving, 3, loaded);
    // The first snapshot of the loaded run is the choice menu over the faded-in picture.
    EXPECT_EQ(loaded.snaps[0].at(200, 200), saving.snaps[0].at(200, 200));
    EXPECT_NE(loaded.snaps[0].at(200, 200), kBlack);

    // The same through the reader's menu of a new run, opened at the same point.
    Result menu = play(f, "S", keys("ENTER @20 ESC DOWN ENTER ENTER " + after));
    ASSERT_EQ(menu.status, 0) << menu.err;
    // Page, menu, the menu after Down, the slot menu.
    ASSERT_EQ(menu.snaps.size(), loaded.snaps.size() + 4);
    for (size_t i = 0; i < loaded.snaps.size(); i++)
        EXPECT_TRUE(menu.snaps[4 + i] == loaded.snaps[i]) << "snapshot " << i + 1;
    EXPECT_EQ(menu.quon, loaded.quon);
}

// --load N goes with the other options in any order, after the name too.
TEST(SaveAndLoad, LoadStandsAnywhereOnTheCommandLine) {
    Folder f;
    files(f);
    f.story("S", kStory);
    std::string after = std::string("DOWN ENTER ") + kAfterMenu;
    ASSERT_EQ(play(f, "S", keys("ENTER @20 ESC ENTER ENTER " + after)).status, 0);
    Result loaded = load(f, after);
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    for (std::vector<std::string> args : {std::vector<std::string>{"S", "--load", "1"},
                                          {"--load", "1", "--adapter", "vga", "S"},
                                          {"S", "--load=1", "--mpu", "330"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Result r = play(f, args, keys(after));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.snaps.size(), loaded.snaps.size());
        for (size_t i = 0; i < r.snaps.size(); i++)
            EXPECT_TRUE(r.snaps[i] == loaded.snaps[i]) << "snapshot " << i + 1;
        EXPECT_EQ(r.quon, loaded.quon);
    }
}

TEST(SaveAndLoad, DuringATypedMessageTheMessageIsTypedAgainWhole) {
    Folder f;
    files(f);
    f.story("S", kStory);
    // The TS begins at about 28.5 seconds; at 31 its first line is half typed
    // and the face has stepped. Save from the reader's menu, then on.
    Result saving = play(f, "S", keys("ENTER ENTER @31 ESC ENTER ENTER ENTER ENTER ENTER"));
    Result loaded = load(f, "ENTER ENTER ENTER");
    // The saving run's snapshots: page, menu, ESC menu, slot menu, then the TS pages.
    expect_same_tail(saving, 4, loaded);
    // The face was on and stepping in both at the first page of the message.
    EXPECT_NE(loaded.snaps[0].at(516, 36), saving.snaps[0].at(516, 36));
}

TEST(SaveAndLoad, QuickSaveAtAPagePromptAndInAMenuAndQuickLoadLater) {
    struct Case {
        const char *what;
        const char *keys;   // the saving run: F5 somewhere, then F9 later
        size_t saved, back; // snapshot of the F5 and the first after the F9
    } cases[] = {
        // F5 at the first page; F9 at the first page of TS: back to the first page.
        {"page", "F5 ENTER ENTER F9 ENTER ENTER ENTER ENTER ENTER ENTER", 0, 4},
        // F5 at the choice menu; F9 at the second page of TS: the menu again.
        {"menu", "ENTER F5 ENTER ENTER F9 DOWN ENTER ENTER ENTER ENTER", 1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        files(f);
        f.story("S", kStory);
        Result r = play(f, "S", keys(c.keys));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_GT(r.snaps.size(), c.back);
        EXPECT_TRUE(r.snaps[c.back] == r.snaps[c.saved]);
        // The notice came and went by itself: the prompt after the F5 shows
        // what the prompt before it showed.
        EXPECT_TRUE(r.snaps[c.saved + 1] == r.snaps[c.saved]);
        // VW 4 1 runs after the second entry only: the choice after the
        // load counts (Enter both times for "page", Down the second time for "menu").
        EXPECT_EQ(r.var(4), std::string(c.what) == "page" ? 0 : 1);
        EXPECT_EQ(r.quon.size(), 1001u);
        // The notices say so in Korean, on stderr as well.
        EXPECT_NE(r.err.find("notice \"1번 칸에 저장했습니다\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("notice \"1번 칸을 불러왔습니다\""), std::string::npos) << r.err;
        // Packed, the mostly plain screen takes far less than its 153,600 bytes.
        EXPECT_LT(f.read("QSLOT1.SAV").size(), 20u + 1825 + 1001 + 40000);
    }
}

TEST(SaveAndLoad, ASongPlayingAtTheSaveStartsAgainFromItsBeginning) {
    Folder f;
    files(f);
    f.story("S", {"PM A.MID", "PS 1", "a", "PS 1", "b", "END"});
    // Save at the second page, five seconds into the song.
    Result saving = play(f, "S", keys("ENTER @5 F5 ENTER"));
    ASSERT_EQ(saving.status, 0) << saving.err;
    Result loaded = load(f, "@3 ENTER");
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(loaded.song_starts().size(), 1u);
    // What the song sent in its first two seconds, the same in both runs.
    auto a = from_song(saving), b = from_song(loaded);
    auto first = [](std::vector<std::pair<uint64_t, uint8_t>> v) {
        while (!v.empty() && v.back().first > 2000000)
            v.pop_back();
        return v;
    };
    EXPECT_GT(first(a).size(), 10u);
    expect_same_midi(first(a), first(b));
}

TEST(SaveAndLoad, ANoticeAfterALoadNamesTheRecordAndLineAsInTheRunSaved) {
    Folder f;
    f.story("S", {"VW 1 1", "PS 1", "a", "PI 0 0 NOPE.GDF 0 NONE 0", "END"});
    Result saving = play(f, "S", keys("F5 ENTER ENTER"));
    Result loaded = load(f, "ENTER ENTER");
    const std::string line =
        "S.str record 4 (line 4 of S.txt): notice \"GDF File Error: NOPE.GDF\"";
    EXPECT_NE(saving.err.find(line), std::string::npos) << saving.err;
    EXPECT_NE(loaded.err.find(line), std::string::npos) << loaded.err;
}

// ------------------------------------------------------------ refusals

// A slot as the tests spoil it.
struct Spoilt {
    const char *what;
    const char *reason; // in the message of --load and of the notice, in UTF-8
    void (*spoil)(const Folder &f);
};

const Spoilt kSpoilt[] = {
    {"empty", "1번 칸이 비어 있습니다",
     [](const Folder &f) { std::remove(f.file("QSLOT1.SAV").c_str()); }},
    {"damaged", "1번 칸이 손상되었습니다",
     [](const Folder &f) {
         Bytes b = f.read("QSLOT1.SAV");
         b[5000] ^= 1;
         f.write("QSLOT1.SAV", b);
     }},
    {"cut short", "1번 칸이 손상되었습니다",
     [](const Folder &f) {
         Bytes b = f.read("QSLOT1.SAV");
         b.resize(b.size() / 2);
         f.write("QSLOT1.SAV", b);
     }},
    {"older version", "1번 칸은 다른 판의 저장입니다",
     [](const Folder &f) {
         Bytes b = f.read("QSLOT1.SAV");
         b[8] = 0;
         f.write("QSLOT1.SAV", b);
     }},
    {"story gone", "이야기 파일 T.str이 없습니다",
     [](const Folder &f) { std::remove(f.file("T.str").c_str()); }},
};

// T.str, the story the slot was saved in, reached from S by GT.
void saved_in_t(const Folder &f) {
    files(f);
    f.story("S", {"GT T HERE"});
    f.story("T", {"HERE", "VW 2 2", "PS 1", "in T", "END"});
    Result r = play(f, "S", keys("F5 ENTER"));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(f.read("QSLOT1.SAV").empty());
}

TEST(SaveAndLoad, ASlotThatCannotBeLoadedGivesItsNoticeAndChangesNothing) {
    for (const Spoilt &s : kSpoilt) {
        SCOPED_TRACE(s.what);
        Folder f;
        saved_in_t(f);
        s.spoil(f);
        f.story("S", {"PI 0 0 P.GDF 0 P.PAL 0", "VW 1 1", "FO", "FI", "PS 1", "a page", "VW 2 1",
                      "END"});
        // Without the attempt; with ESC during the fades, load, slot 1, the
        // notice's key, then on; and with F9 at the page.
        Result plain = play(f, "S", keys("ENTER"));
        Result tried = play(f, "S", keys("@20 ESC DOWN ENTER ENTER ENTER ENTER"));
        Result quick = play(f, "S", keys("F9 ENTER ENTER"));
        for (const Result *r : {&tried, &quick}) {
            ASSERT_EQ(r->status, 0) << r->err;
            EXPECT_EQ(r->quon, plain.quon);
            EXPECT_EQ(r->var(1), 1);
            EXPECT_EQ(r->var(2), 1);
            // The notice box, then the page as it was.
            const Image &notice = r->snaps[r->snaps.size() - 3];
            EXPECT_EQ(notice.at(150, 170), default_palette()[7]);
            EXPECT_TRUE(r->snaps[r->snaps.size() - 2] == plain.snaps[0]);
            EXPECT_TRUE(r->snaps.back() == plain.snaps.back());
            // Its words, in Korean, on stderr too.
            EXPECT_NE(r->err.find(std::string("notice \"") + s.reason), std::string::npos)
                << r->err;
        }
    }
}

TEST(SaveAndLoad, LoadOnTheCommandLineRefusesBeforeAnyGraphics) {
    for (const Spoilt &s : kSpoilt) {
        SCOPED_TRACE(s.what);
        Folder f;
        saved_in_t(f);
        s.spoil(f);
        Result r = load(f, "ENTER");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(s.reason), std::string::npos) << r.err;
        ASSERT_EQ(r.snaps.size(), 1u);
        EXPECT_EQ(r.snaps[0].count_not(0, 0, 639, 479, kBlack), 0);
    }
    // A slot number out of 1 to 9, or none.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {{{"--load", "0", "S"}, 1, "a save slot is 1 to 9"},
                 {{"--load", "10", "S"}, 1, "a save slot is 1 to 9"},
                 {{"--load", "x", "S"}, 1, "a save slot is 1 to 9"},
                 {{"--load"}, 2, "option --load needs a value (N)"},
                 {{"S", "--load"}, 2, "option --load needs a value (N)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        Folder f;
        f.story("S", {"VW 1 1"});
        Result r = play(f, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(SaveAndLoad, ASaveThatCannotBeWrittenLeavesTheOldOneAndTheStoryGoesOn) {
    struct Case {
        const char *what;
        long fsize_limit;
        bool blocked; // the new file's name is taken by a folder
    } cases[] = {{"file size limit", 2000, false}, {"new file cannot be made", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        files(f);
        f.story("S", {"PS 1", "a", "VW 1 1", "PS 1", "b", "END"});
        Result first = play(f, "S", keys("F5 ENTER ENTER"));
        ASSERT_EQ(first.status, 0) << first.err;
        const Bytes old = f.read("QSLOT1.SAV");
        ASSERT_FALSE(old.empty());
        if (c.blocked) mkdir(f.file("QSLOT1.$$$").c_str(), 0700);
        RunOptions o = keys("ENTER F5 ENTER ENTER");
        o.fsize_limit = c.fsize_limit;
        Result r = play(f, "S", o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.var(1), 1);
        EXPECT_EQ(f.read("QSLOT1.SAV"), old);
        struct stat st {};
        if (c.blocked) {
            // The notice, then the page again. (Under the file size limit the
            // snapshots themselves may be cut.)
            ASSERT_EQ(r.snaps.size(), 5u);
            EXPECT_EQ(r.snaps[2].at(150, 170), default_palette()[7]);
            EXPECT_TRUE(r.snaps[3] == r.snaps[1]);
        }
        if (!c.blocked) {
            EXPECT_NE(stat(f.file("QSLOT1.$$$").c_str(), &st), 0) << "left behind";
        }
    }
}

} // namespace

namespace {

const std::vector<std::string> kThreePages = {
    "PS 1", "page one", "VW 1 1", "PS 1", "page two", "VW 2 1", "PS 1", "page three", "END"};

} // namespace

// Ending the story in the reader's menu, or closing the window, keeps an
// automatic save, and --continue goes on from it at the same page; a story
// that came to its end leaves none, and --continue then starts afresh.
TEST(Continue, GoesOnWhereTheReaderEndedOrClosedAndAfreshAfterTheEnd) {
    struct Case {
        const char *what, *keys;
    } cases[] = {{"menu", "ENTER ESC DOWN DOWN ENTER"}, {"close", "ENTER CLOSE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.story("S", kThreePages);
        Result stopped = play(f, "S", keys(c.keys));
        ASSERT_EQ(stopped.status, 0) << stopped.err;
        ASSERT_GE(stopped.snaps.size(), 2u);
        EXPECT_EQ(stopped.var(1), 1);
        EXPECT_EQ(stopped.var(2), 0);
        EXPECT_FALSE(f.read("QSLOT0.SAV").empty());

        Result going_on = play(f, std::vector<std::string>{"--continue", "S"}, keys("ENTER ENTER"));
        ASSERT_EQ(going_on.status, 0) << going_on.err;
        ASSERT_EQ(going_on.snaps.size(), 3u); // pages two and three, the farewell
        EXPECT_TRUE(going_on.snaps[0] == stopped.snaps[1]);
        EXPECT_EQ(going_on.var(1), 1);
        EXPECT_EQ(going_on.var(2), 1);
        EXPECT_TRUE(f.read("QSLOT0.SAV").empty()); // the story came to its end

        Result afresh =
            play(f, std::vector<std::string>{"--continue", "S"}, keys("ENTER ENTER ENTER"));
        ASSERT_EQ(afresh.status, 0) << afresh.err;
        ASSERT_EQ(afresh.snaps.size(), 4u);
        EXPECT_TRUE(afresh.snaps[0] == stopped.snaps[0]);
    }
}

// The slot menu of the reader's menu shows the automatic save as a tenth
// entry, after the nine slots, and loads it as any other.
TEST(Continue, TheAutomaticSaveIsAnEntryOfTheLoadMenu) {
    Folder f;
    f.story("S", kThreePages);
    Result stopped = play(f, "S", keys("ENTER ESC DOWN DOWN ENTER"));
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    // Page one: ESC, Down to the second entry, Enter; nine times Down, Enter.
    Result loaded = play(f, "S",
                         keys("ESC DOWN ENTER DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN "
                              "ENTER ENTER ENTER"));
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(loaded.snaps.size(), 16u);
    EXPECT_TRUE(loaded.snaps[13] == stopped.snaps[1]); // page two after the load
    // Without it, the menu has nine: the tenth Down stays on slot 9, empty.
    Result nine = play(f, "S",
                       keys("ESC DOWN ENTER DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN "
                            "ENTER ENTER ENTER ENTER ENTER"));
    EXPECT_TRUE(nine.snaps[12] == nine.snaps[11]);
}

// Closed in the middle of a fade, the automatic save is the story as the
// fade leaves it: going on from it shows the next page as a run that was
// never closed shows it, in the same colours.
TEST(Continue, ClosedDuringAFadeGoesOnAsIfTheFadeHadEnded) {
    Folder f;
    files(f);
    f.story("S", {"PI 0 0 P.GDF 0 P.PAL 0", "PS 1", "a", "FO", "FI", "PS 1", "b", "END"});
    Result whole = play(f, "S", keys("ENTER ENTER"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(whole.snaps.size(), 3u);
    for (const char *at : {"@4", "@18"}) { // in the fade-out, in the fade-in
        SCOPED_TRACE(at);
        Result closed = play(f, "S", keys(std::string("ENTER ") + at + " CLOSE"));
        ASSERT_EQ(closed.status, 0) << closed.err;
        ASSERT_EQ(closed.snaps.size(), 2u);              // page a, the end
        EXPECT_FALSE(closed.snaps[1] == whole.snaps[1]); // cut short in the fade
        Result going_on = play(f, std::vector<std::string>{"--continue", "S"}, keys("ENTER"));
        ASSERT_EQ(going_on.status, 0) << going_on.err;
        ASSERT_EQ(going_on.snaps.size(), 2u);
        EXPECT_TRUE(going_on.snaps[0] == whole.snaps[1]);
    }
}

namespace {

// The slot menu's box for a slot of story S: 29 columns, to x 29 * 8 + 16;
// the picture's frame 8 pixels right of it, the picture 8 inside the frame.
constexpr int kPictureX = 29 * 8 + 16 + 8 + 8, kPictureY = 8;
constexpr int kFrameX0 = kPictureX - 8, kFrameX1 = kPictureX + 160 + 7, kFrameY1 = 120 + 15;

// Page a saved in slot 1 with P's own palette; page b shows P with colour 1
// blue instead of its red.
void two_palettes(const Folder &f) {
    files(f);
    Palette q = default_palette();
    q[1] = {0, 0, 200};
    f.write("Q.PAL", pal({q}));
    f.story("S",
            {"PI 0 0 P.GDF 0 P.PAL 0", "PS 1", "a", "PI 0 0 P.GDF 0 Q.PAL 0", "PS 1", "b", "END"});
}

} // namespace

// While a filled slot is selected in the slot menu its screen shows beside
// the menu at a quarter of the size, each colour the nearest the screen has
// now; an empty slot shows none and the screen under it is back.
TEST(SlotPicture, ShowsTheSelectedSlotsScreenInTodaysColoursAndGoesWithIt) {
    Folder f;
    two_palettes(f);
    Result r = play(f, "S", keys("F5 ENTER ESC DOWN ENTER DOWN UP ESC ENTER"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Page a, again after the save, page b, the menu twice, slots 1, 2 and 1,
    // page b, the farewell.
    ASSERT_EQ(r.snaps.size(), 10u);
    const Image &a = r.snaps[0], &b = r.snaps[2], &one = r.snaps[5], &two = r.snaps[6];
    EXPECT_FALSE(two.same_rect(one, kFrameX0, 0, kFrameX1, kFrameY1));
    EXPECT_TRUE(two.same_rect(b, kFrameX0, 0, kFrameX1, kFrameY1)) << "the screen under it";
    EXPECT_TRUE(r.snaps[7] == one);
    EXPECT_TRUE(r.snaps[8] == b);
    // The picture is page a's screen, its pixel the top left of each four by
    // four, with P's colours but colour 1 (red, blue now) shown as the
    // nearest colour of the screen now, the dark red of colour 4.
    const Rgb red = a.at(20, 20); // colour 1 on page a
    ASSERT_NE(red, default_palette()[4]);
    int reds = 0;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++) {
            const Rgb was = a.at(4 * x, 4 * y);
            reds += was == red;
            ASSERT_EQ(one.at(kPictureX + x, kPictureY + y), was == red ? default_palette()[4] : was)
                << x << "," << y;
        }
    EXPECT_GT(reds, 0);
}

// Closed while the picture shows, the automatic save keeps the screen
// without it (and without the menu): going on from it shows page b as it was.
TEST(SlotPicture, TheAutomaticSaveAtCloseLeavesItOut) {
    Folder f;
    two_palettes(f);
    Result closed = play(f, "S", keys("F5 ENTER ESC DOWN ENTER CLOSE"));
    ASSERT_EQ(closed.status, 0) << closed.err;
    ASSERT_GE(closed.snaps.size(), 6u);
    const Image &b = closed.snaps[2], &menu = closed.snaps[5];
    ASSERT_FALSE(menu.same_rect(b, kFrameX0, 0, kFrameX1, kFrameY1));
    Result going_on = play(f, std::vector<std::string>{"--continue", "S"}, keys("ENTER"));
    ASSERT_EQ(going_on.status, 0) << going_on.err;
    ASSERT_EQ(going_on.snaps.size(), 2u);
    EXPECT_TRUE(going_on.snaps[0] == b);
}

// ------------------------------------------------- a later page of a message

namespace {

// Three pages of a message, the first switching the face on; then a typed
// page over which the face talks (it steps only while text is typed).
const std::vector<std::string> kPaged = {"TAS 0",
                                         "F 500 20 F.GDF 0",
                                         "F 500 20 F.GDF 1",
                                         "F 500 20 F.GDF 2",
                                         "PS 1",
                                         "before",
                                         "PS 10",
                                         "$0one",
                                         "two",
                                         "three",
                                         "four",
                                         "five",
                                         "six",
                                         "seven",
                                         "eight",
                                         "nine",
                                         "ten",
                                         "VW 1 1",
                                         "TS 1",
                                         "typed while the face talks",
                                         "VW 2 1",
                                         "END"};
// The same message typed out: a save from the reader's menu while its second
// page is typed (from about 2.1 to 4.4 seconds).
const std::vector<std::string> kTypedPaged = {"PS 1", "before", "TS 10", "one",   "two",   "three",
                                              "four", "five",   "six",   "seven", "eight", "nine",
                                              "ten",  "VW 1 1", "PS 1",  "after", "END"};

struct LaterPage {
    const char *what;
    const std::vector<std::string> *story;
    const char *saving;           // the keys of the run that saves
    std::vector<std::string> how; // the run that goes on from it
    const char *after;            // its keys
    size_t first;                 // the plain run's snapshot its first one shows
};

} // namespace

// A save made at the second or third page of a message goes on at that page,
// not at the message's first: the run that goes on shows what a run that was
// never stopped shows from that page on, and leaves the same variables.
TEST(SaveAndLoad, AtALaterPageOfAMessageGoesOnAtThatPage) {
    const std::vector<std::string> load = {"--load", "1", "S"}, go_on = {"--continue", "S"};
    const LaterPage cases[] = {
        {"F5 at the second page", &kPaged, "ENTER ENTER F5 ENTER ENTER ENTER", load,
         "ENTER ENTER ENTER", 2},
        {"closed at the second page", &kPaged, "ENTER ENTER CLOSE", go_on, "ENTER ENTER ENTER", 2},
        {"ended in the menu at the third page", &kPaged, "ENTER ENTER ENTER ESC DOWN DOWN ENTER",
         go_on, "ENTER ENTER", 3},
        {"saved while the second page is typed", &kTypedPaged,
         "ENTER ENTER @3 ESC ENTER ENTER ENTER ENTER ENTER", load, "ENTER ENTER ENTER", 2},
    };
    for (const LaterPage &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        files(f);
        f.story("S", *c.story);
        Result plain = play(f, "S", keys("ENTER ENTER ENTER ENTER ENTER"));
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(plain.snaps.size(), 6u); // before, the three pages, the last, the farewell
        // The face, switched on at the first page, shows only once the page
        // after the message is typed: a load that passes over the first page
        // must still take its talk mark.
        if (c.story == &kPaged) {
            EXPECT_EQ(plain.snaps[3].at(516, 36), kBlack);
            EXPECT_NE(plain.snaps[4].at(516, 36), kBlack);
        }
        play(f, "S", keys(c.saving));
        Result going_on = play(f, c.how, keys(c.after));
        ASSERT_EQ(going_on.status, 0) << going_on.err;
        ASSERT_EQ(going_on.snaps.size(), plain.snaps.size() - c.first);
        for (size_t i = 0; i < going_on.snaps.size(); i++)
            EXPECT_TRUE(going_on.snaps[i] == plain.snaps[c.first + i]) << "snapshot " << i + 1;
        EXPECT_EQ(going_on.quon, plain.quon);
    }
}

// Enter on the screen of a later page looked back at goes on from that page.
TEST(SaveAndLoad, GoingBackToALaterPageOfAMessageGoesOnThere) {
    struct Case {
        const char *what, *keys;
        size_t resumed, first; // the snapshot after the Enter, the plain one it shows
    } cases[] = {
        {"the second page", "ENTER ENTER ENTER ENTER PAGEUP PAGEUP ENTER ENTER ENTER ENTER", 7, 2},
        {"the third page", "ENTER ENTER ENTER ENTER PAGEUP ENTER ENTER ENTER", 6, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        files(f);
        f.story("S", kTypedPaged);
        Result plain = play(f, "S", keys("ENTER ENTER ENTER ENTER ENTER"));
        ASSERT_EQ(plain.status, 0) << plain.err;
        Result back = play(f, "S", keys(c.keys));
        ASSERT_EQ(back.status, 0) << back.err;
        ASSERT_EQ(back.snaps.size(), c.resumed + plain.snaps.size() - c.first);
        for (size_t i = c.resumed; i < back.snaps.size(); i++)
            EXPECT_TRUE(back.snaps[i] == plain.snaps[c.first + i - c.resumed]) << "snapshot " << i;
        EXPECT_EQ(back.quon, plain.quon);
    }
}

// A save at a page the message no longer has (its story file has changed
// since) goes on at the message's last page.
TEST(SaveAndLoad, AtAPageTheMessageNoLongerHasGoesOnAtItsLast) {
    Folder f;
    files(f);
    f.story("S", kTypedPaged);
    play(f, "S", keys("ENTER ENTER ENTER F5 ENTER ENTER"));
    std::vector<std::string> shorter = kTypedPaged;
    shorter[2] = "TS 6";
    shorter.erase(shorter.begin() + 9, shorter.begin() + 13);
    f.story("S", shorter);
    Result plain = play(f, "S", keys("ENTER ENTER ENTER ENTER"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    Result loaded = load(f, "ENTER ENTER");
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(loaded.snaps.size(), 3u); // the second page, the last, the farewell
    for (size_t i = 0; i < loaded.snaps.size(); i++)
        EXPECT_TRUE(loaded.snaps[i] == plain.snaps[2 + i]) << "snapshot " << i + 1;
}

// Saved again right after such a load, before the message has begun (ESC
// waiting between records), the save still goes on at that page.
TEST(SaveAndLoad, SavedAgainBeforeTheLoadedMessageBeginsKeepsItsPage) {
    Folder f;
    files(f);
    f.story("S", kTypedPaged);
    Result plain = play(f, "S", keys("ENTER ENTER ENTER ENTER ENTER"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    play(f, "S", keys("ENTER ENTER F5 ENTER ENTER ENTER"));
    // The reader's menu at once, its first entry, slot 2.
    ASSERT_EQ(load(f, "@0 ESC ENTER DOWN ENTER ENTER ENTER ENTER").status, 0);
    Result again = play(f, {"--load", "2", "S"}, keys("ENTER ENTER ENTER"));
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(again.snaps.size(), 4u);
    for (size_t i = 0; i < again.snaps.size(); i++)
        EXPECT_TRUE(again.snaps[i] == plain.snaps[2 + i]) << "snapshot " << i + 1;
}
