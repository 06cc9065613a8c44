// Going back to an earlier prompt: the state the player hands with a prompt
// where its surroundings keep them, given back with the key KEY_RESUME and
// loaded as a slot is; and a state that no longer fits the story folder is
// refused with the story left where it is.
#include "tests/player/player_fixture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace {

class ResumeTest : public PlayerTest {
  protected:
    // The state the player hands at a page prompt of S.str's second record
    // ("PS 1"), over the screen `screen`, with variable 3 at 7.
    std::vector<uint8_t> state_at_the_page(const Planes &screen) {
        StartVar();
        WriteVar(VARFILE, 3, 7);
        open_story({"VW 3 9", "PS 1", "x", "END"});
        next_record();
        RECORDPOS = ftell(stream);
        write_planes(screen);
        pc::set_keeps_states(true);
        TellPromptState();
        dos_prompt_t page{PROMPT_PAGE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        dos_prompt(&page);
        std::vector<uint8_t> state = pc::take_prompt_state(pc::prompt_hint().serial);
        dos_prompt(nullptr);
        return state;
    }
};

TEST_F(ResumeTest, AStateGivenBackLoadsTheStoryAsItWasAtItsPrompt) {
    const Planes screen = pattern_planes(7);
    const std::vector<uint8_t> state = state_at_the_page(screen);
    ASSERT_FALSE(state.empty());
    // The story goes on past the page: a variable set, the screen drawn over.
    next_record();
    next_record();
    WriteVar(VARFILE, 3, 9);
    write_planes(pattern_planes(8));

    pc::give_back_state(state);
    ASSERT_EQ(QuickKey(KEY_RESUME), -1) << "the prompt closes, the load waits";
    EXPECT_EQ(LOADPENDING, LOAD_RESUME);
    LoadApply();
    EXPECT_EQ(next_record(), "PS 1");
    ReadVar(VARFILE, 3);
    EXPECT_EQ(VARCOUNT, 7);
    EXPECT_EQ(read_planes(), screen);
    EXPECT_EQ(dos_taken_state(nullptr, 0), 0u) << "taken once";
    StoryFileClose();
    pc::set_keeps_states(false);
}

// What the check refuses, and the result it gives; the story stays where it
// is, and the key is taken (after a notice the reader answers).
TEST_F(ResumeTest, AStateThatNoLongerFitsIsRefusedAndTheStoryStays) {
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &state)> spoil;
        int16_t result;
    } cases[] = {
        {"cut short", [](std::vector<uint8_t> &s) { s.resize(s.size() / 2); }, SAVE_DAMAGED},
        {"a byte of its body flipped",
         [](std::vector<uint8_t> &s) { s[SAVE_HEAD_SIZE + 30] ^= 0x40; }, SAVE_DAMAGED},
        {"the story file changed: no record begins there any more",
         [this](std::vector<uint8_t> &) {
             // As storycomp replaces it: a new file renamed over the old one.
             folder->story("NEW", {"PS 1", "x", "END"});
             std::rename(folder->file("NEW.str").c_str(), folder->file("S.str").c_str());
         },
         SAVE_DAMAGED},
        {"the story file gone",
         [this](std::vector<uint8_t> &) { std::remove(folder->file("S.str").c_str()); },
         SAVE_NO_STORY},
        {"none given", [](std::vector<uint8_t> &s) { s.clear(); }, SAVE_EMPTY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> state = state_at_the_page(pattern_planes(3));
        ASSERT_FALSE(state.empty());
        c.spoil(state);
        pc::give_back_state(state);
        EXPECT_EQ(ResumeStory(), c.result);
        EXPECT_EQ(LOADPENDING, 0);
        pc::give_back_state(state);
        host = ScriptHost{};
        host.keys = {0x1C0D}; // the notice's key
        EXPECT_EQ(QuickKey(KEY_RESUME), 1);
        EXPECT_EQ(host.given, c.result == SAVE_EMPTY ? 0u : 1u) << "a notice for a real refusal";
        EXPECT_EQ(LOADPENDING, 0);
        EXPECT_EQ(next_record(), "PS 1") << "the story stays where it was";
        StoryFileClose();
    }
    pc::set_keeps_states(false);
}

} // namespace
