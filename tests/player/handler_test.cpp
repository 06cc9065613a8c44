// The message writer and the handlers that collect its lines and menu
// entries, their counts and memory shortages, and the variable file.
#include "tests/player/player_fixture.h"

#include <cstring>

using namespace playtest;

namespace {

using HandlerTest = PlayerTest;

// Three records for a command to collect and a fourth, NEXT, that shows where reading stopped.
const std::vector<std::string> kLines = {"line one", "line two", "line three", "NEXT"};

// In signed 16-bit arithmetic 40000 is -25536 and 65536 is 0, which is why they stand beside the
// plainly negative and zero counts. MENUCOUNT is set to 7, a value no case would produce, so that
// any write to it shows.
TEST_F(HandlerTest, NegativeCountsArePassedOverWithoutReadingARecord) {
    struct Case {
        void (*handler)(const char *);
        const char *record;
    } cases[] = {{PrintsMenu, "PS -1"}, {TalksMenu, "TS -3"}, {PrintsMenu, "PS 40000"},
                 {MenuMenu, "M 0"},     {MenuMenu, "M -2"},   {MenuMenu, "m 65536"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        open_story(kLines);
        MENUCOUNT = 7;
        long heap = pc::heap_in_use();
        run(c.handler, c.record);
        EXPECT_EQ(next_record(), "line one");
        EXPECT_TRUE(host.seen.empty());
        EXPECT_EQ(MENUCOUNT, 7);
        EXPECT_EQ(pc::heap_in_use(), heap);
        StoryFileClose();
    }
}

// Unlike a negative count, zero still waits for a key, yet it takes no record from the story.
TEST_F(HandlerTest, PsZeroShowsTheEmptyMessageWithItsPrompt) {
    open_story(kLines);
    host.keys = {kEnter};
    run(PrintsMenu, "PS 0");
    EXPECT_EQ(host.seen.size(), 1u);
    EXPECT_EQ(next_record(), "line one");
}

// ESC at a page opens the reader's menu; left with ESC, the same page waits
// again, and only the next key turns it. Its third entry ends the story there.
TEST_F(HandlerTest, EscAtThePagePromptOpensTheReadersMenuAndThePageWaitsAgain) {
    open_story({"1", "2", "3", "4", "5", "NEXT"});
    host.keys = {kEsc, kEsc, kEnter, kEnter};
    run(PrintsMenu, "PS 5");
    ASSERT_EQ(host.seen.size(), 4u);
    EXPECT_NE(host.seen[1], host.seen[0]); // the menu over the page
    EXPECT_EQ(host.seen[2], host.seen[0]); // the page as it was
    EXPECT_NE(host.seen[3], host.seen[0]); // the second page
    EXPECT_EQ(READEREND, 0);
    EXPECT_EQ(next_record(), "NEXT");

    open_story({"1", "2", "3", "4", "5", "NEXT"});
    host.keys = {kEsc, kDown, kDown, kEnter};
    host.given = 0;
    host.seen.clear();
    run(PrintsMenu, "PS 5");
    EXPECT_EQ(host.seen.size(), 4u); // no second page
    EXPECT_EQ(READEREND, 1);
    EXPECT_EQ(stream, nullptr);
    READEREND = 0;
}

// A shortage while the lines or entries are collected: the notice, and the
// records not yet read are left to the main loop.
struct Shortage {
    // The command run and the record text it is given.
    void (*handler)(const char *);
    const char *record;
    int failing;      // the allocation of the command that fails, from 1 (the array)
    const char *next; // the record read next
};

// A record is read before memory is taken for it, so the one whose allocation fails is already
// used up. With "PS 3" failing at 3, the array and line one succeed, line two is read and lost,
// and line three comes next.
TEST_F(HandlerTest, AShortageWhileCollectingLinesShowsTheNoticeAndGivesBackWhatItTook) {
    const Shortage cases[] = {
        {PrintsMenu, "PS 3", 1, "line one"}, {PrintsMenu, "PS 3", 3, "line three"},
        {TalksMenu, "TS 3", 4, "NEXT"},      {MenuMenu, "M 3", 1, "line one"},
        {MenuMenu, "M 3", 2, "line two"},    {MenuMenu, "M 3", 4, "NEXT"},
    };
    for (const Shortage &c : cases) {
        SCOPED_TRACE(std::string(c.record) + ", allocation " + std::to_string(c.failing));
        // Learn where the command's allocations start, then fail the one asked for.
        start();
        open_story(kLines);
        // This holds only because the second start() and open_story() repeat the same allocations.
        // If 10 were made before the command, first is 11, and failing 3 gives heap_fail_at 13.
        long first = pc::heap_allocations() + 1;
        StoryFileClose();
        pc::Config config;
        config.heap_fail_at = first + c.failing - 1;
        start(config);
        open_story(kLines);
        MENUCOUNT = 7;
        long heap = pc::heap_in_use();
        // The keys are set after start(), which replaces the host and any script in it.
        host.keys = {kEnter};
        run(c.handler, c.record);
        ASSERT_EQ(host.seen.size(), 1u); // the notice, and nothing shown
        EXPECT_EQ(pc::heap_in_use(), heap);
        EXPECT_EQ(MENUCOUNT, 7);
        EXPECT_EQ(next_record(), c.next);
        StoryFileClose();
    }
}

// Line one is still next afterwards, so the shortage must be met before any record is read.
TEST_F(HandlerTest, ACountTooLargeForTheHeapShowsTheMemoryNotice) {
    pc::Config config;
    config.heap_limit = 20000; // room for the notice's background, not for 3000 lines
    start(config);
    open_story(kLines);
    host.keys = {kEnter};
    run(PrintsMenu, "PS 3000");
    EXPECT_EQ(host.seen.size(), 1u);
    EXPECT_EQ(next_record(), "line one");
}

// Choices count from 0. Three Downs in a menu of three stay on the last entry, 2, and Esc gives -1
// wherever the bar stands.
TEST_F(HandlerTest, TheMenuRecordsTheChoiceAndReleasesItsEntries) {
    struct Case {
        std::vector<uint16_t> keys;
        int16_t choice;
    } cases[] = {{{kEnter}, 0},
                 {{kDown, kEnter}, 1},
                 {{kDown, kDown, kDown, kEnter}, 2},
                 {{kDown, kEsc}, -1}};
    for (const Case &c : cases) {
        open_story(kLines);
        // A new host drops the keys and the record of the case before.
        host = ScriptHost{};
        host.keys = c.keys;
        long heap = pc::heap_in_use();
        run(MenuMenu, "M 3");
        EXPECT_EQ(MENUCOUNT, c.choice);
        EXPECT_EQ(pc::heap_in_use(), heap);
        EXPECT_EQ(next_record(), "NEXT");
        StoryFileClose();
    }
}

TEST_F(HandlerTest, NoMemoryForTheMessageAreaEndsTheProgram) {
    pc::Config config;
    config.heap_limit = 20000; // the notice fits, the area of 29,492 bytes does not
    start(config);
    host.keys = {kEnter};
    char line[] = "text\n";
    char *lines[] = {line};
    // The statement runs in a child process, so the exit does not end the test program. The empty
    // pattern accepts any error output.
    EXPECT_EXIT(Message(lines, 1, 0), testing::ExitedWithCode(1), "");
}

TEST_F(HandlerTest, ADollarAtTheVeryEndOfALineSwitchesSlotZeroAndReadsNoFurther) {
    // Exactly as long as its text: nothing follows the terminating zero.
    char *line = static_cast<char *>(farcalloc(4, 1));
    // Four bytes: the three characters and the terminating zero, filling the block exactly.
    memcpy(line, "ab$", 4);
    char *lines[] = {line};
    host.keys = {kEnter};
    Message(lines, 1, 0);
    EXPECT_EQ(TALKANISTATE[0], 1);
    farfree(line);
}

// Message is called with no lines, so the colour change cannot depend on any text being drawn.
// backcolor holds the mapped value, while the pixel is compared with the plain colour number 7.
TEST_F(HandlerTest, MessageSetsTheBackgroundColourForLaterClears) {
    EXPECT_EQ(_CW->backcolor, 0);
    host.keys = {kEnter};
    Message(nullptr, 0, 0);
    EXPECT_EQ(_CW->backcolor, _colormap[7]);
    hclrscr();
    EXPECT_EQ(pixel_of(screen_now(), 320, 200), 7);
}

// ---------------------------------------------------------------- variables

TEST_F(HandlerTest, StartVarReplacesAnyOldFileWithAThousandZeros) {
    // The old file is longer than the new one and not zero, so both leftover length and leftover
    // bytes would show.
    folder->write("QUON.SAV", Bytes(3000, 0x5A));
    StartVar();
    EXPECT_EQ(folder->read("QUON.SAV"), Bytes(1000, 0));
}

TEST_F(HandlerTest, WriteVarPastTheEndGrowsTheFileAndReadVarThereGivesZero) {
    StartVar();
    WriteVar(VARFILE, 1500, 42);
    Bytes b = folder->read("QUON.SAV");
    ASSERT_EQ(b.size(), 1501u);
    EXPECT_EQ(b[1500], 42);
    // Offsets 0 to 1499: the gap between the old end and the new byte must read as zeros too.
    EXPECT_EQ(std::count(b.begin(), b.end(), 0), 1500);

    ReadVar(VARFILE, 1500);
    EXPECT_EQ(VARCOUNT, 42);
    // VARCOUNT is 42 from the read before, so the 0 must come from this call. Reading past the end
    // must not grow the file.
    ReadVar(VARFILE, 65535);
    EXPECT_EQ(VARCOUNT, 0);
    EXPECT_EQ(folder->read("QUON.SAV").size(), 1501u);
}

TEST_F(HandlerTest, AVariableFileThatIsGoneEndsTheProgramNamingIt) {
    StartVar();
    // The bare name works because the fixture makes the scratch folder the current directory.
    ASSERT_EQ(unlink("QUON.SAV"), 0);
    EXPECT_EXIT(WriteVar(VARFILE, 1, 1), testing::ExitedWithCode(1), "cannot write QUON.SAV");
    EXPECT_EXIT(ReadVar(VARFILE, 1), testing::ExitedWithCode(1), "cannot read QUON.SAV");
}

} // namespace
