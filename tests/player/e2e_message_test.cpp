// Whole runs: messages in pages, the typing delay of TS, "$" switches and
// the pace of the talk animations.
#include "tests/player/e2e_util.h"

#include <sstream>

#include "tests/support/files.h"

using namespace playtest;

namespace {

const Rgb kBlack{0, 0, 0};

// F.GDF: three 32 x 32 frames of colours 9, 10 and 12, for slot 0 at
// (300, 100) and slot 1 at (400, 100).
void frames(const Folder &f) {
    f.write("F.GDF",
            gdf({solid_block(32, 32, 9), solid_block(32, 32, 10), solid_block(32, 32, 12)}));
}
std::vector<std::string> tas(int slot, int x) {
    std::string at = "F " + std::to_string(x) + " 100 F.GDF ";
    return {"TAS " + std::to_string(slot), at + "0", at + "1", at + "2"};
}
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The frame shown at (x, 100): 0, 1, 2, or -1 for none.
int frame_at(const Image &img, int x) {
    Rgb c = img.at(x + 16, 116);
    Palette p = default_palette();
    if (c == p[9]) return 0;
    if (c == p[10]) return 1;
    if (c == p[12]) return 2;
    return -1;
}

TEST(Pages, FourLinesToAPageWithAPromptAfterEach) {
    struct Case {
        int lines;
        size_t prompts;
        int last_page_lines;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {4, 1, 4}, {5, 2, 1}, {8, 2, 4}, {9, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        Folder f;
        std::vector<std::string> story = {"PS " + std::to_string(c.lines)};
        for (int i = 0; i < c.lines; i++)
            story.push_back("line " + std::to_string(i + 1));
        story.push_back("VW 1 1");
        f.story("S", story);
        Result r = play(f, "S");
        ASSERT_EQ(r.snaps.size(), c.prompts + 1);
        EXPECT_EQ(r.var(1), 1); // the text records were the message's, not commands
        for (size_t p = 0; p < c.prompts; p++) {
            const Image &s = r.snaps[p];
            int on_page = p + 1 < c.prompts ? 4 : c.last_page_lines;
            for (int row = 26; row <= 29; row++)
                EXPECT_EQ(row_has_text(s, row, kBlack), row - 26 < on_page)
                    << "prompt " << p + 1 << ", row " << row;
            // The prompt mark at the bottom right.
            EXPECT_GT(s.count_not(609, 449, 624, 464, kBlack), 0);
            EXPECT_EQ(s.count_not(0, 0, 639, row_y(26) - 12, kBlack), 0);
        }
    }
}

TEST(Pages, ACommandWordInATextLineIsShownNotCarriedOut) {
    Folder f;
    f.story("S", {"PS 2", "END of the day", "VW 1 1", "VW 2 1"});
    Result r = play(f, "S");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_TRUE(row_has_text(r.snaps[0], 26, kBlack));
    EXPECT_TRUE(row_has_text(r.snaps[0], 27, kBlack));
    EXPECT_EQ(r.var(1), 0);
    EXPECT_EQ(r.var(2), 1);
}

TEST(Pages, ThePageUnderTheTextComesBackAfterEachPage) {
    Folder f;
    f.write("P.GDF", gdf({block(640, 91, [](int x, int y) { return (x / 16 + y / 8) % 8 + 1; })}));
    std::vector<std::string> story = {"PI 0 389 P.GDF 0 NONE 0", "PS 0", "PS 5"};
    for (int i = 0; i < 5; i++)
        story.push_back("a line of text number " + std::to_string(i));
    story.push_back("PS 0");
    f.story("S", story);
    Result r = play(f, "S");
    ASSERT_EQ(r.snaps.size(), 5u);
    const Image &before = r.snaps[0];
    EXPECT_FALSE(before.same_rect(r.snaps[1], 0, 389, 639, 479)); // text on the picture
    // The second page holds one line: rows 27 to 29 show the picture again.
    EXPECT_FALSE(before.same_rect(r.snaps[2], 0, row_y(26), 600, row_y(27) - 1));
    EXPECT_TRUE(before.same_rect(r.snaps[2], 0, row_y(27), 600, 479 - 31));
    EXPECT_TRUE(before.same_rect(r.snaps[3], 0, 389, 639, 479 - 31));
}

TEST(Dollar, SwitchesASlotAndDrawsNothingInTheLine) {
    // Each line must show exactly the text "abc"; three characters typed make
    // one animation step.
    struct Case {
        const char *line;
        int slot0, slot1; // frame shown at the prompt, -1 for none
    } cases[] = {
        {"abc", -1, -1},  {"$1abc", -1, 0},    {"ab$1c", -1, 0},  {"$xabc", 0, -1},
        {"$0abc", 0, -1}, {"$0$0abc", -1, -1}, {"$7abc", -1, -1}, {"abc$", -1, -1},
    };
    Folder ref;
    ref.story("S", {"PS 1", "abc"});
    Result plain = play(ref, "S");
    ASSERT_EQ(plain.snaps.size(), 2u);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Folder f;
        frames(f);
        f.story("S", join(join(tas(0, 300), tas(1, 400)), {"TS 1", c.line}));
        Result r = play(f, "S");
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_TRUE(r.snaps[0].same_rect(plain.snaps[0], 0, row_y(26), 639, row_y(27) - 1));
        EXPECT_EQ(frame_at(r.snaps[0], 300), c.slot0);
        EXPECT_EQ(frame_at(r.snaps[0], 400), c.slot1);
    }
}

// Typing times in the MIDI log: each PM sends its channel volumes.
uint64_t typing_time(const Result &r) {
    std::vector<uint64_t> s = r.song_starts();
    if (s.size() != 2) {
        ADD_FAILURE() << "songs started: " << s.size();
        return 0;
    }
    return s[1] - s[0];
}

std::vector<std::string> typing_story() {
    return {"PM A.MID", "TS 1", std::string(20, 'a'), "PM B.MID", "END"};
}

TEST(Typing, EachCharacterWaitsAboutATenthOfASecond) {
    Folder f;
    f.write("A.MID", song(60, 1, 5000)); // plays through the message
    f.write("B.MID", song(62, 1, 100));
    f.story("S", typing_story());
    f.story("P", {"PM A.MID", "PS 1", std::string(20, 'a'), "PM B.MID", "END"});

    // 20 letters and the newline, two clock ticks (0.11 s) each.
    uint64_t ts = typing_time(play(f, "S"));
    EXPECT_GE(ts, 2200000u);
    EXPECT_LE(ts, 2400000u);
    // PS draws at once.
    EXPECT_LT(typing_time(play(f, "P")), 50000u);
}

TEST(Typing, AKeyOtherThanEscCutsOneDelayOnly) {
    Folder f;
    f.write("A.MID", song(60, 1, 5000));
    f.write("B.MID", song(62, 1, 100));
    f.story("S", typing_story());
    uint64_t full = typing_time(play(f, "S"));
    for (const char *key : {"SPACE", "a", "DOWN"}) {
        SCOPED_TRACE(key);
        // The key comes in the middle of the line; ENTER answers the prompt.
        Result r = play(f, "S", keys(std::string("@1 ") + key + " ENTER"));
        EXPECT_EQ(r.status, 0);
        uint64_t cut = typing_time(r);
        EXPECT_GT(full - cut, 40000u);
        EXPECT_LT(full - cut, 120000u);
    }
}

TEST(Animation, StepsAtMostEveryFifthOfASecondWhileTyping) {
    // Typed at two clock ticks a character, the animation steps on every
    // second character from the third: n letters and the newline make n / 2
    // steps, and the last step drew frame (n / 2 - 1) mod 3.
    struct Case {
        int chars;
        int frame;
    } cases[] = {{1, -1}, {2, 0}, {4, 1}, {6, 2}, {8, 0}, {11, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chars);
        Folder f;
        frames(f);
        f.story("S", join(tas(0, 300), {"TS 1", "$0" + std::string(c.chars, 'o')}));
        Result r = play(f, "S");
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(frame_at(r.snaps[0], 300), c.frame);
    }
}

TEST(Animation, StepsInPrintedMessagesTooButNotWhileThePromptWaits) {
    struct Case {
        int lines;
        const char *keys;
        int frame; // at the last prompt
    } cases[] = {
        {4, "ENTER", -1},                   // drawn at once: no step yet
        {5, "ENTER ENTER", -1},             // the prompt took no time
        {5, "@5 ENTER ENTER", 0},           // one step after a long first prompt
        {9, "@5 ENTER @10 ENTER ENTER", 1}, // and one after the second
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Folder f;
        frames(f);
        std::vector<std::string> story =
            join(tas(0, 300), {"PS " + std::to_string(c.lines), "$0one"});
        for (int i = 2; i <= c.lines; i++)
            story.push_back("line " + std::to_string(i));
        f.story("S", story);
        Result r = play(f, "S", keys(c.keys));
        EXPECT_EQ(r.status, 0);
        ASSERT_GE(r.snaps.size(), 2u);
        EXPECT_EQ(frame_at(r.snaps[r.snaps.size() - 2], 300), c.frame);
    }
}

TEST(Animation, TaeSwitchesTheSlotOffAndASecondTasReloadsIt) {
    Folder f;
    frames(f);
    f.write("G.GDF",
            gdf({solid_block(32, 32, 13), solid_block(32, 32, 13), solid_block(32, 32, 13)}));
    std::vector<std::string> story =
        join(tas(0, 300),
             {"TS 1", "$0ooooo", "TAE 0", "CLS", "TS 1", "ooooooo", "TAS 0", "F 300 100 G.GDF 0",
              "F 300 100 G.GDF 1", "F 300 100 G.GDF 2", "TS 1", "$0ooo"});
    f.story("S", story);
    Result r = play(f, "S");
    ASSERT_EQ(r.snaps.size(), 4u);
    EXPECT_EQ(frame_at(r.snaps[0], 300), 1);
    // Released while on: off, nothing drawn although the message types on.
    EXPECT_EQ(r.snaps[1].at(316, 116), default_palette()[7]);
    // Loaded again, off since TAE; "$0" switches it on from frame 0.
    EXPECT_EQ(r.snaps[2].at(316, 116), default_palette()[13]);
}

TEST(Animation, SlotsOutsideTheTablesAreIgnoredButTheirFrameRecordsAreConsumed) {
    Folder f;
    frames(f);
    f.story("S", {"TAS 5", "VW 1 1", "VW 2 1", "VW 3 1", "TAE 9", "TS 1", "$5$9oooooo", "TAS 261",
                  "VW 4 1", "VW 5 1", "VW 6 1", "VW 7 1"});
    Result r = play(f, "S");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(frame_at(r.snaps[0], 300), -1);
    for (int v = 1; v <= 6; v++)
        EXPECT_EQ(r.var(v), 0) << v;
    EXPECT_EQ(r.var(7), 1);
}

// The virtual times at which the pages of a run's --text-log were shown.
std::vector<double> page_times(const std::string &text_log) {
    std::vector<double> times;
    std::istringstream log(support::read_text(text_log));
    std::string line;
    while (std::getline(log, line))
        if (line.size() > 5 && line.compare(line.size() - 5, 5, " page") == 0)
            times.push_back(std::stod(line));
    return times;
}

} // namespace

// The reader's text speed scales the typing delay of a talking message: at
// 50 % its characters come in half the virtual time, at 200 % in twice the
// time; a printed message does not change.
TEST(TextDelay, ScalesTheTypingTimeOfATalkingMessage) {
    Folder f;
    f.story("S", {"PS 1", "first", "TS 1", std::string(40, 'o'), "PS 1", "last", "END"});
    // The virtual time of each page, from the text log.
    auto pages = [&f](const std::string &delay) {
        Folder out;
        RunOptions o = keys(delay + " ENTER ENTER ENTER");
        o.extra = {"--text-log", out.file("text.log")};
        Result r = play(f, "S", o);
        EXPECT_EQ(r.status, 0) << r.err;
        return page_times(out.file("text.log"));
    };
    const std::vector<double> classic = pages(""), half = pages("DELAY 50"),
                              twice = pages("DELAY 200");
    ASSERT_EQ(classic.size(), 3u);
    ASSERT_EQ(half.size(), 3u);
    ASSERT_EQ(twice.size(), 3u);
    const double typed = classic[1] - classic[0];
    EXPECT_GT(typed, 4.0); // 40 characters, 0.1 s (two ticks) each
    EXPECT_NEAR((half[1] - half[0]) / typed, 0.5, 0.01);
    EXPECT_NEAR((twice[1] - twice[0]) / typed, 2.0, 0.01);
    EXPECT_EQ(half[0], classic[0]); // the printed page before it is as it was
    EXPECT_NEAR(half[2] - half[1], classic[2] - classic[1], 1e-6);
}

// The same scale stepped in the reader's settings (the ESC menu's fourth
// entry) at the page before types the message as DELAY N does: two steps
// back from 100 % as DELAY 50, one on as DELAY 150, and Enter goes round
// past 400 % to 25 %, then 50 %.
TEST(TextDelay, TheReadersSettingsStepItAsDelayDoes) {
    Folder f;
    f.story("S", {"PS 1", "first", "TS 1", std::string(40, 'o'), "PS 1", "last", "END"});
    // The time the message took to type, the menu opened before it.
    auto typed = [&f](const std::string &delay, const std::string &settings) {
        Folder out;
        RunOptions o =
            keys(delay + " ESC DOWN DOWN DOWN ENTER " + settings + " ESC ENTER ENTER ENTER");
        o.extra = {"--text-log", out.file("text.log")};
        Result r = play(f, "S", o);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<double> times = page_times(out.file("text.log"));
        EXPECT_EQ(times.size(), 3u) << settings;
        return times.size() == 3 ? times[1] - times[0] : 0.0;
    };
    const double classic = typed("", ""), half = typed("DELAY 50", ""),
                 more = typed("DELAY 150", "");
    EXPECT_GT(classic, 4.0);
    EXPECT_LT(half, classic * 0.6);
    // Within a clock tick: the typing keeps to the 18.2 Hz tick, whose phase
    // the menus' time moves.
    const double tick = 1 / 18.2;
    EXPECT_NEAR(typed("", "LEFT LEFT"), half, tick);
    EXPECT_NEAR(typed("", "RIGHT"), more, tick);
    EXPECT_NEAR(typed("", "RIGHT RIGHT RIGHT RIGHT ENTER ENTER"), half, tick);
}
