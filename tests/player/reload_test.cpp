// Ctrl+R in an author's run: the story file read again while a record is
// being carried out, and the story going on from the same place in the new
// text. The record is found by holding the records the player still has
// open against the new file's, as storycomp replaces it (a new file renamed
// over the old one).
#include "tests/player/player_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ReloadTest = PlayerTest;

struct ReloadCase {
    const char *what;
    std::vector<std::string> before;
    long at; // the record being carried out, from 0
    std::vector<std::string> after;
    std::string goes_on; // the record the story goes on with
    bool gone;           // said to be gone: the start of its scene
};

TEST_F(ReloadTest, GoesOnFromTheSamePlaceInTheNewText) {
    const ReloadCase cases[] = {
        {"the waiting message's text changed",
         {"S", "PS 1", "old", "END"},
         1,
         {"S", "PS 1", "new", "END"},
         "PS 1",
         false},
        {"lines added above it",
         {"S", "PS 1", "x", "END"},
         1,
         {"T", "CLS", "S", "PS 1", "x", "END"},
         "PS 1",
         false},
        {"its own line changed",
         {"S", "PS 1", "x", "END"},
         1,
         {"S", "PS 2", "x", "y", "END"},
         "PS 2",
         false},
        {"its place now a text line: the command that reads it",
         {"S", "PS 1", "x", "CLS", "END"},
         3,
         {"S", "PS 2", "x", "y", "END"},
         "PS 2",
         false},
        {"after the change, where the lines moved",
         {"S", "PS 1", "x", "CLS", "END"},
         3,
         {"S", "PS 1", "x", "SM", "SM", "CLS", "END"},
         "CLS",
         false},
        {"taken out: after the label before it",
         {"S", "PS 1", "x", "PS 1", "y", "END"},
         3,
         {"S", "PS 1", "x", "END"},
         "PS 1",
         true},
    };
    for (const ReloadCase &c : cases) {
        SCOPED_TRACE(c.what);
        StartVar();
        open_story(c.before);
        for (long i = 0; i < c.at; i++)
            next_record();
        RECORDPOS = ftell(stream);
        next_record(); // the record being carried out
        folder->story("NEW", c.after);
        ASSERT_EQ(std::rename(folder->file("NEW.str").c_str(), folder->file("S.str").c_str()), 0);

        RELOADKEY = 1;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(ReloadStory(), 0);
        EXPECT_EQ(LOADPENDING, LOAD_RELOAD);
        LoadApply();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(next_record(), c.goes_on);
        EXPECT_EQ(said.find("that place is gone") != std::string::npos, c.gone) << said;
        StoryFileClose();
    }
}

// Ctrl+R at the second page of a message goes on at the message's first page
// of the new text, where F5 there and F9 go on at its second.
TEST_F(ReloadTest, AtALaterPageGoesOnAtTheMessagesFirst) {
    const std::vector<std::string> story = {"PS 9", "1", "2", "3", "4",  "5",
                                            "6",    "7", "8", "9", "END"};
    const uint16_t kCtrlR = 0x1300 | KEY_RELOAD, kF5 = 0x3F00, kF9 = 0x4300;
    struct Case {
        const char *what;
        std::vector<uint16_t> keys;
        int16_t page;
    } cases[] = {{"Ctrl+R", {kEnter, kCtrlR}, 0}, {"F5, F9", {kEnter, kF5, kF9}, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StartVar();
        open_story(story);
        RECORDPOS = ftell(stream);
        next_record();
        RELOADKEY = 1;
        host.keys = c.keys;
        host.given = 0;
        ::testing::internal::CaptureStderr();
        PrintsMenu("PS 9\n");
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(host.given, c.keys.size());
        ASSERT_NE(LOADPENDING, 0);
        LoadApply();
        EXPECT_EQ(LOADPAGE, c.page);
        EXPECT_EQ(next_record(), "PS 9");
        LOADPAGE = 0;
        StoryFileClose();
    }
}

// Nothing to read again: no story file open, or the new one gone.
TEST_F(ReloadTest, WithoutAStoryFileNothingWaits) {
    StartVar();
    RECORDPOS = -1;
    EXPECT_EQ(ReloadStory(), -1);
    open_story({"S", "END"});
    RECORDPOS = ftell(stream);
    ASSERT_EQ(std::remove(folder->file("S.str").c_str()), 0);
    EXPECT_EQ(ReloadStory(), -1);
    EXPECT_EQ(LOADPENDING, 0);
    StoryFileClose();
}

} // namespace
