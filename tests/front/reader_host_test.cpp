// The prompt as every front answers it (ReaderHost), on a front of the
// test's own that only counts its waits: a key already waiting, then the
// reader, and only then the front's own wait, told when the reader will
// answer; and each of the reader's controls by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "front/reader/bioskeys.h"
#include "front/reader/reader.h"
#include "front/reader/reader_host.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

using namespace pc::front;

// A front whose every wait ends with ESC.
class CountingFront final : public ReaderHost {
  public:
    int waits = 0;
    uint64_t due = 0;
    bool lets_exit_prompts_go = true;

  protected:
    bool answer_exit_prompt() override {
        return lets_exit_prompts_go && ReaderHost::answer_exit_prompt();
    }
    void wait_for_reader(uint64_t reader_due) override {
        ++waits;
        due = reader_due;
        pc::push_key(kWordEsc);
    }
};

dos_prompt_t page() {
    return dos_prompt_t{PROMPT_PAGE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

TEST(ReaderHost, APromptIsAnsweredByAWaitingKeyThenTheReaderThenTheFront) {
    constexpr uint64_t kNone = UINT64_MAX;
    const struct {
        const char *what;
        std::function<void(CountingFront &)> before;
        int waits;
        bool due_after_pause; // else the front is told of no due
        int key;              // what the program reads
    } cases[] = {
        {"nothing on: the front waits", [](CountingFront &) {}, 1, false, 27},
        {"a key waiting is the program's", [](CountingFront &) { pc::push_key(0x1E61); }, 0, false,
         'a'},
        {"hurrying, the reader turns the page",
         [](CountingFront &) { reader().control(ReaderControl::hurry); }, 0, false, 13},
        {"pages turning by themselves: the front is told when",
         [](CountingFront &) { reader().control(ReaderControl::auto_advance); }, 1, true, 27},
        {"the run ending: Enter lets it end", [](CountingFront &) { pc::note_run_ending(); }, 0,
         false, 13},
        {"the run ending, in a front that waits for its reader",
         [](CountingFront &f) {
             f.lets_exit_prompts_go = false;
             pc::note_run_ending();
         },
         1, false, 27},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        Settings settings;
        settings.auto_pause = 0.5;
        reader().reset(settings, false);
        CountingFront front;
        pc::set_host(&front);
        dos_prompt_t p = page();
        dos_prompt(&p);
        const uint64_t start = pc::now();
        c.before(front);
        dos_idle();
        EXPECT_EQ(front.waits, c.waits);
        if (c.waits > 0) {
            EXPECT_EQ(front.due, c.due_after_pause ? start + pc::seconds_to_counts(0.5) : kNone);
        }
        ASSERT_TRUE(kbhit());
        EXPECT_EQ(getch(), c.key);
        EXPECT_FALSE(kbhit()); // one answer, never two
        dos_prompt(nullptr);
        pc::set_host(nullptr);
    }
    reader().reset(Settings{}, false);
}

TEST(ReaderHost, EachControlByNameActsAsTheReadersOwnCall) {
    const struct {
        ReaderControl control;
        std::function<bool()> done;
    } cases[] = {
        {ReaderControl::hurry, [] { return reader().hurrying(); }},
        {ReaderControl::hurry_on, [] { return reader().hurrying(); }},
        {ReaderControl::auto_advance, [] { return reader().auto_advance(); }},
        {ReaderControl::pause_shorter, [] { return reader().settings().auto_pause < 1.0; }},
        {ReaderControl::pause_longer, [] { return reader().settings().auto_pause > 1.0; }},
        {ReaderControl::mute, [] { return reader().settings().mute; }},
        {ReaderControl::volume_down, [] { return reader().settings().volume == 70; }},
        {ReaderControl::volume_up, [] { return reader().settings().volume == 90; }},
    };
    for (const auto &c : cases) {
        pc::reset();
        Settings settings;
        settings.auto_pause = 1.0;
        settings.volume = 80;
        reader().reset(settings, false);
        reader().control(c.control);
        EXPECT_TRUE(c.done()) << static_cast<int>(c.control);
    }
    // Hurry held and let go; none leaves everything as it was.
    reader().reset(Settings{}, false);
    reader().control(ReaderControl::hurry_on);
    reader().control(ReaderControl::hurry_off);
    reader().control(ReaderControl::none);
    EXPECT_FALSE(reader().hurrying());
    EXPECT_EQ(reader().indicator(), "");
}

} // namespace
