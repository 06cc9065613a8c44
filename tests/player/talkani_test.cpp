// Talk animations: loading three frames into a slot, stepping them, switching
// and releasing slots, and the cases the tables have no room for.
#include "tests/player/player_fixture.h"

using namespace playtest;

namespace {

// F.GDF: three 32 x 32 frames of colours 9, 10 and 12; G.GDF: three of 13.
class TalkAniTest : public PlayerTest {
  protected:
    void files() {
        folder->write("F.GDF", gdf({solid_block(32, 32, 9), solid_block(32, 32, 10),
                                    solid_block(32, 32, 12)}));
        folder->write("G.GDF", gdf({solid_block(32, 32, 13), solid_block(32, 32, 13),
                                    solid_block(32, 32, 13)}));
    }
    void SetUp() override {
        PlayerTest::SetUp();
        files();
    }
    // The colour shown in the middle of a frame drawn at (x, y).
    static int shown_at(int x, int y) { return pixel_of(screen_now(), x + 16, y + 16); }
};

TEST_F(TalkAniTest, TasLoadsThreeFramesShownAtTheLastRecordsPlace) {
    open_story({"F 10 20 F.GDF 0", "F 30 40 F.GDF 1", "F 300 100 F.GDF 2", "NEXT"});
    TALKANINUM[0] = 2;
    run(TalkAniMenu, "TAS 0");
    EXPECT_EQ(next_record(), "NEXT");
    EXPECT_EQ(TALKANIMATE[0].x, 300);
    EXPECT_EQ(TALKANIMATE[0].y, 100);
    EXPECT_EQ(TALKANINUM[0], 0);
    EXPECT_EQ(TALKANISTATE[0], 0); // loading does not switch it on

    PlayTalkAnimate(); // off: nothing drawn
    EXPECT_EQ(shown_at(300, 100), 0);
    TalkAniOn(0);
    for (int colour : {9, 10, 12, 9, 10}) {
        PlayTalkAnimate();
        EXPECT_EQ(shown_at(300, 100), colour);
    }
    EXPECT_EQ(TALKANINUM[0], 2);
    TalkAniOn(0);
    PlayTalkAnimate(); // off again: stands on the frame last drawn
    EXPECT_EQ(shown_at(300, 100), 10);
    EXPECT_EQ(TALKANINUM[0], 2);
}

TEST_F(TalkAniTest, ASecondTasReleasesTheOldFramesAndASlotThatWasOnStaysOn) {
    open_story({"F 0 0 F.GDF 0", "F 0 0 F.GDF 1", "F 0 0 F.GDF 2", "F 50 60 G.GDF 0",
                "F 50 60 G.GDF 1", "F 50 60 G.GDF 2"});
    long empty = pc::heap_in_use();
    run(TalkAniMenu, "TAS 3");
    long loaded = pc::heap_in_use();
    EXPECT_GT(loaded, empty);
    TalkAniOn(3);
    PlayTalkAnimate();
    EXPECT_EQ(TALKANINUM[3], 1);

    run(TalkAniMenu, "TAS 3");
    EXPECT_EQ(pc::heap_in_use(), loaded);
    EXPECT_EQ(TALKANINUM[3], 0);
    EXPECT_EQ(TALKANISTATE[3], 1);
    PlayTalkAnimate();
    EXPECT_EQ(shown_at(50, 60), 13);
}

TEST_F(TalkAniTest, TaeReleasesTheFramesAndSwitchesTheSlotOff) {
    open_story({"F 0 0 F.GDF 0", "F 0 0 F.GDF 1", "F 0 0 F.GDF 2"});
    long empty = pc::heap_in_use();
    run(TalkAniMenu, "TAS 1");
    TalkAniOn(1);
    PlayTalkAnimate();
    run(TalkAniEndMenu, "TAE 1");
    EXPECT_EQ(pc::heap_in_use(), empty);
    EXPECT_EQ(TALKANISTATE[1], 0);
    for (int f = 0; f < TALKANI_FRAMES; f++)
        EXPECT_EQ(TALKANIMATE[1].buffer[f], nullptr);
    run(TalkAniEndMenu, "TAE 1"); // a second time: nothing left to release
    hclrscr();
    PlayTalkAnimate();
    EXPECT_EQ(shown_at(0, 0), 0);
}

TEST_F(TalkAniTest, SlotsOutsideTheTablesChangeNothingButTasStillTakesItsRecords) {
    open_story({"F 0 0 F.GDF 0", "F 0 0 F.GDF 1", "F 0 0 F.GDF 2", "NEXT"});
    long empty = pc::heap_in_use();
    for (const char *record : {"TAS 5", "TAS -1"}) {
        SCOPED_TRACE(record);
        ASSERT_EQ(StoryFileOpen("S"), 1);
        run(TalkAniMenu, record);
        EXPECT_EQ(next_record(), "NEXT");
        EXPECT_EQ(pc::heap_in_use(), empty);
        StoryFileClose();
    }
    for (int16_t slot : {5, 9, -1, 255, 1000})
        TalkAniOn(slot);
    run(TalkAniEndMenu, "TAE 7");
    TalkAniEnd(200);
    FreeAnimate(5);
    LoadTalkGDF(0, 0, "F.GDF", 0, 5, 0);
    LoadTalkGDF(0, 0, "F.GDF", 0, 0, 3); // no fourth frame
    EXPECT_EQ(pc::heap_in_use(), empty);
    for (int i = 0; i < TALKANI_SLOTS; i++) {
        EXPECT_EQ(TALKANISTATE[i], 0);
        EXPECT_EQ(TALKANIMATE[i].buffer[0], nullptr);
    }
    EXPECT_TRUE(host.seen.empty());
}

TEST_F(TalkAniTest, AFrameWithoutMemoryStaysEmptyQuietlyAndIsPassedOverWhenDrawing) {
    // Count the allocations up to the second frame, then make that one fail.
    open_story({"F 0 0 F.GDF 0", "F 0 0 F.GDF 1", "F 0 0 F.GDF 2"});
    long before = pc::heap_allocations();
    run(TalkAniMenu, "TAS 0");
    long per_frame = (pc::heap_allocations() - before) / 3;
    ASSERT_GE(per_frame, 1);

    pc::Config config;
    config.heap_fail_at = before + per_frame + 1;
    start(config);
    files();
    open_story({"F 0 0 F.GDF 0", "F 0 0 F.GDF 1", "F 0 0 F.GDF 2"});
    run(TalkAniMenu, "TAS 0");
    EXPECT_NE(TALKANIMATE[0].buffer[0], nullptr);
    EXPECT_EQ(TALKANIMATE[0].buffer[1], nullptr);
    EXPECT_NE(TALKANIMATE[0].buffer[2], nullptr);
    EXPECT_TRUE(host.seen.empty()); // nothing reported

    TalkAniOn(0);
    for (int colour : {9, 9, 12, 9}) {
        PlayTalkAnimate();
        EXPECT_EQ(shown_at(0, 0), colour);
    }
}

TEST_F(TalkAniTest, AFrameFileThatCannotBeReadShowsANotice) {
    open_story({"F 0 0 NOPE.GDF 0", "F 0 0 F.GDF 7", "F 0 0 F.GDF 2"});
    host.keys = {kEnter, kEnter};
    run(TalkAniMenu, "TAS 0");
    EXPECT_EQ(host.seen.size(), 2u); // the missing file and the missing picture
    EXPECT_EQ(TALKANIMATE[0].buffer[0], nullptr);
    EXPECT_EQ(TALKANIMATE[0].buffer[1], nullptr);
    EXPECT_NE(TALKANIMATE[0].buffer[2], nullptr);
}

} // namespace
