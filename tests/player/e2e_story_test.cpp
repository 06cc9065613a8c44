// Whole runs: how a story ends, the command table's comparisons, screen
// clearing, pictures, and runs repeated to the same bytes.
#include <cstdio>

#include "story/story_format.h"
#include "tests/player/e2e_util.h"

using namespace playtest;

namespace {

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// P.GDF: picture 0 is 64 x 64 of colour 1, picture 1 of colour 2.
// P.PAL: palette 0 shows colour 1 red, palette 1 shows colour 2 blue.
void pictures(const Folder &f) {
    f.write("P.GDF", gdf({solid_block(64, 64, 1), solid_block(64, 64, 2)}));
    Palette p0 = default_palette(), p1 = default_palette();
    p0[1] = kRed;
    p1[2] = kBlue;
    f.write("P.PAL", pal({p0, p1}));
}

// The farewell screen: the credit line on row 3 from column 27 and nothing
// else above the notice line (there is no LOGO.GDF).
bool is_farewell(const Image &img) {
    Rgb back = img.at(5, 5);
    return img.count_not(col_x(27), row_y(3), col_x(60), row_y(3) + 15, back) > 0 &&
           img.count_not(0, row_y(4), 639, row_y(24) - 1, back) == 0;
}

TEST(Ending, EndStopsTheStoryWhateverFollowsItsFirstThreeLetters) {
    struct Case {
        const char *record;
        bool ends;
    } cases[] = {{"END", true},       {"ENDING", true}, {"end", true},
                 {"End of it", true}, {"XEND", false},  {"EN", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        Folder f;
        f.story("S", {"VW 1 1", c.record, "VW 2 1"});
        Result r = play(f, "S");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.var(1), 1);
        EXPECT_EQ(r.var(2), c.ends ? 0 : 1);
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_TRUE(is_farewell(r.snaps.back()));
    }
}

TEST(Ending, EndStopsTheMusicWhileTheEndOfTheFileLetsItPlayOut) {
    Folder f;
    f.write("A.MID", song(60, 20, 100)); // two seconds
    f.story("S", {"PM A.MID", "END"});
    f.story("T", {"PM A.MID"});

    Result end = play(f, "S");
    EXPECT_EQ(end.status, 0);
    ASSERT_EQ(end.song_starts().size(), 1u);
    ASSERT_EQ(end.song_stops().size(), 1u);
    EXPECT_LT(end.notes(60).size(), 3u);

    // The farewell tune is missing, so its wait lasts until the story's song
    // has finished the loop it plays.
    Result eof = play(f, "T");
    EXPECT_EQ(eof.status, 0);
    EXPECT_EQ(eof.notes(60).size(), 20u);
    ASSERT_EQ(eof.song_stops().size(), 1u);
    EXPECT_GT(eof.song_stops()[0], eof.song_starts()[0] + 1900000);
    EXPECT_TRUE(is_farewell(eof.snaps.back()));
}

// Unknown words cost nothing, but one that begins like a command without
// operands is that command.
TEST(CommandWords, LabelFinaleFadesInToTheSavedPalette) {
    for (const char *label : {"FINALE", "XFINALE"}) {
        SCOPED_TRACE(label);
        Folder f;
        pictures(f);
        f.story("S", {"PI 0 0 P.GDF 0 P.PAL 0", "FO", label, "PS 0"});
        Result r = play(f, "S");
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].at(10, 10), std::string(label) == "FINALE" ? kRed : kBlack);
    }
}

TEST(CommandWords, LabelSmileStopsTheMusic) {
    for (const char *label : {"SMILE", "XMILE"}) {
        SCOPED_TRACE(label);
        Folder f;
        f.write("A.MID", song(64, 40, 50));
        f.story("S", {"PM A.MID", label, "TS 1", "abcdefghij"});
        Result r = play(f, "S");
        ASSERT_EQ(r.song_starts().size(), 1u);
        ASSERT_FALSE(r.song_stops().empty());
        uint64_t start = r.song_starts()[0], stop = r.song_stops()[0];
        if (std::string(label) == "SMILE") {
            // Stopped before the message typed a character.
            EXPECT_LT(stop - start, 50000u);
            EXPECT_LE(r.notes(64).size(), 1u);
        } else {
            EXPECT_GT(stop - start, 1000000u);
            EXPECT_GT(r.notes(64).size(), 15u);
        }
    }
}

TEST(CommandWords, WithoutOperandsPsAndMArePassedOverButLowerCaseMIsAMenu) {
    struct Case {
        std::vector<std::string> story;
        size_t prompts;
    } cases[] = {
        {{"PS", "a line", "VW 1 1"}, 0},
        {{"M", "one", "two", "VW 1 1"}, 0},
        {{"ps 1", "a line", "VW 1 1"}, 1},
        {{"m 2", "one", "two", "VW 1 1"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.story[0]);
        Folder f;
        f.story("S", c.story);
        Result r = play(f, "S");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.snaps.size(), c.prompts + 1); // one more at the end of the run
        EXPECT_EQ(r.var(1), 1);
    }
}

TEST(Cls, ClearsTheScreenWithOrWithoutOperands) {
    struct Case {
        const char *record;
        bool clears;
    } cases[] = {{"CLS", true}, {"CLS 1", true}, {"cls", true}, {"XCLS", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        Folder f;
        pictures(f);
        f.story("S", {"PI 0 0 P.GDF 0 P.PAL 0", c.record, "PS 0"});
        Result r = play(f, "S");
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].at(10, 10), c.clears ? kBlack : kRed);
    }
}

TEST(Cls, AfterTheFirstMessageClearsToColourSeven) {
    Folder f;
    f.story("S", {"CLS", "PS 0", "CLS", "PS 0"});
    Result r = play(f, "S");
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].at(10, 10), kBlack);
    EXPECT_EQ(r.snaps[1].at(10, 10), default_palette()[7]);
}

TEST(Pictures, PiTakesItsIndexesModulo256AndNoneKeepsThePalette) {
    struct Case {
        const char *record;
        int x, y;
        Rgb colour;
    } cases[] = {
        {"PI 0 0 P.GDF 0 P.PAL 0", 10, 10, kRed},
        {"PI 0 0 P.GDF 256 P.PAL 0", 10, 10, kRed},      // picture 0
        {"PI 100 50 P.GDF 1 P.PAL 1", 110, 60, kBlue},   // at (100, 50)
        {"PI 100 50 P.GDF 1 P.PAL 257", 110, 60, kBlue}, // palette 1
        {"PI 0 0 P.GDF 1 NONE 0", 10, 10, default_palette()[2]},
        {"PI 0 0 P.GDF 1 none.pal 1", 10, 10, default_palette()[2]},
        {"pi -20 -30 P.GDF 0 P.PAL 0", 30, 40, kRed}, // absolute screen position
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        Folder f;
        pictures(f);
        f.story("S", {c.record, "PS 0"});
        Result r = play(f, "S");
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].at(c.x, c.y), c.colour);
        EXPECT_EQ(r.snaps[0].at(c.x + 60, c.y + 60), kBlack); // the picture ends there
    }
}

TEST(Pictures, AMissingOrOverlongPictureNameShowsANoticeAndTheStoryGoesOn) {
    for (const char *name : {"NOPE.GDF", "ABCDEFGHIJKLMNOP.GDF"}) {
        SCOPED_TRACE(name);
        Folder f;
        pictures(f);
        f.story("S", {std::string("PI 0 0 ") + name + " 0 P.PAL 0", "VW 1 1"});
        Result r = play(f, "S");
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.snaps.size(), 2u);                            // the notice waited for a key
        EXPECT_EQ(r.snaps[0].at(150, 165), default_palette()[7]); // the notice box's face
        EXPECT_EQ(r.var(1), 1);
    }
}

// Every notice is also told on stderr, with the story file, the record and
// the script line, so that a headless run is a test of a story.
TEST(Notices, GoToStderrWithTheRecordAndTheScriptLine) {
    Folder f;
    pictures(f);
    f.story("S", {"CLS", "PI 0 0 NOPE.GDF 0 NONE 0", "GT GONE START"});
    Result r = play(f, "S");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.snaps.size(), 3u) << "each notice waits for its key";
    EXPECT_EQ(r.err, "storyplay: S.str record 2 (line 2 of S.txt): notice \"GDF File Error: "
                     "NOPE.GDF\"\n"
                     "storyplay: S.str record 3 (line 3 of S.txt): notice \"Story File Error: "
                     "GONE.str\"\n");

    // A line of 300 bytes is two records of the story file: the records after
    // it are one line behind.
    Bytes split = story_file({});
    for (std::string piece : {std::string(254, 'x'), std::string(46, 'x') + "\n",
                              std::string("PI 0 0 NOPE.GDF 0 NONE 0\n")}) {
        split.push_back(static_cast<uint8_t>(piece.size()));
        for (char c : piece)
            split.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + STORY_SHIFT));
    }
    f.write("T.str", split);
    r = play(f, "T");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("storyplay: T.str record 3 (line 2 of T.txt: a line of more than 254 "
                         "bytes up to here was split over several records): notice \"GDF File "
                         "Error: NOPE.GDF\"\n"),
              std::string::npos)
        << r.err;
}

TEST(Pictures, SpiDrawsAStripPictureWithItsSecondPalette) {
    Folder f;
    std::vector<Bytes> strips;
    for (int i = 0; i < 4; i++)
        strips.push_back(block(640, 120, [i](int x, int) { return x < 320 ? 3 : 4 + i; }));
    f.write("W.GDF", gdf(strips));
    Palette p0 = default_palette(), p1 = default_palette();
    p1[3] = kYellow;
    f.write("W.PAL", pal({p0, p1, p1, p1}));
    f.story("S", {"SPI W.GDF W.PAL", "PS 0"});
    Result r = play(f, "S");
    ASSERT_EQ(r.snaps.size(), 2u);
    const Image &s = r.snaps[0];
    EXPECT_EQ(s.at(10, 10), kYellow);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s.at(400, 119 * i + 60), default_palette()[4 + i]) << "strip " << i;
}

// A story that uses every command, played twice.
TEST(Repeatable, TwoRunsGiveTheSameSnapshotsAndMidiLog) {
    Folder f;
    pictures(f);
    f.write("F.GDF",
            gdf({solid_block(32, 32, 9), solid_block(32, 32, 10), solid_block(32, 32, 12)}));
    std::vector<Bytes> strips(4,
                              block(640, 120, [](int x, int y) { return (x / 40 + y / 30) % 16; }));
    f.write("W.GDF", gdf(strips));
    Palette p = default_palette();
    f.write("W.PAL", pal({p, p, p, p}));
    f.write("A.MID", song(60, 30, 80));
    f.write("B.MID", song(67, 30, 70));
    f.story("S", {"PM A.MID",
                  "SPI W.GDF W.PAL",
                  "TAS 0",
                  "F 300 100 F.GDF 0",
                  "F 300 100 F.GDF 1",
                  "F 300 100 F.GDF 2",
                  "TS 2",
                  "$0Good morning.",
                  "How are you?$0",
                  "M 2",
                  "Fine",
                  "Tired",
                  "MN 1 1",
                  "VW 1 1",
                  "VW 2 7",
                  "VR 2",
                  "VN 7 1",
                  "PI 0 0 P.GDF 1 P.PAL 1",
                  "PS 1",
                  "A picture.",
                  "TAE 0",
                  "FO",
                  "CLS",
                  "FI",
                  "GT T HERE",
                  "VW 3 3"});
    f.story("T", {"VW 4 4", "HERE", "PM B.MID", "PS 1", "In the other file.", "SM", "END"});

    // A key cutting a typing delay, the TS prompt, the menu, the PS prompt, ESC
    // during the fade-out, the reader's menu and its save into slot 1, the PS
    // prompt of T.
    RunOptions o = keys("@0.5 SPACE ENTER DOWN ENTER ENTER @10 ESC ENTER ENTER ENTER");
    Result a = play(f, "S", o);
    // The second run from the same files: without the slot the first saved,
    // whose picture the slot menu would show.
    ASSERT_FALSE(f.read("QSLOT1.SAV").empty());
    ASSERT_EQ(std::remove((f.path() + "/QSLOT1.SAV").c_str()), 0);
    Result b = play(f, "S", o);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.var(1), 1);
    EXPECT_EQ(a.var(3), 0);
    EXPECT_EQ(a.var(4), 0);
    ASSERT_GE(a.snaps.size(), 5u);
    ASSERT_EQ(a.snaps.size(), b.snaps.size());
    for (size_t i = 0; i < a.snaps.size(); i++)
        EXPECT_TRUE(a.snaps[i] == b.snaps[i]) << "snapshot " << i + 1;
    EXPECT_FALSE(a.midi_log.empty());
    EXPECT_EQ(a.midi_log, b.midi_log);
    EXPECT_EQ(a.quon, b.quon);
}

} // namespace
