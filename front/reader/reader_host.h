// The one way a front is a front. Every host (headless, the window, the web
// page) answers a prompt the same way: a key already waiting is the
// program's, then the reader acts on the wait it is told of (hurry, pages
// that turn by themselves, the pointer), and only then does the front wait
// for a key. What differs between fronts is how a frame is shown, how a key
// arrives and how time passes: the hooks below, and Host's wait_until and
// retrace. A new front is a ReaderHost in a folder of its own.
//
// All of it is here in the header: the window's host lives in the window and
// sound module, which binds to the program's own pc:: functions only.
#pragma once

#include <cstdint>

#include "front/host/snapshot.h"
#include "front/reader/bioskeys.h"
#include "front/reader/reader.h"
#include "pc/machine.h"

namespace pc::front {

class ReaderHost : public Host {
  public:
    void prompt() final {
        prompt_begins();
        if (pc::run_ending() && answer_exit_prompt()) return;
        if (pc::keys_waiting() > 0) return;
        if (reader().at_prompt()) return;
        wait_for_reader(reader().due());
    }
    // Every front keeps the graphics screen a mode change is about to end,
    // for the end-of-run snapshot.
    void mode_changing() override { note_mode_changing(); }

  protected:
    // A prompt begins, before anything answers it.
    virtual void prompt_begins() {}
    // A prompt while the run ends (an exit handler waits for a key): true
    // when the front answered it. Enter lets the run end.
    virtual bool answer_exit_prompt() {
        pc::push_key(kWordEnter);
        return true;
    }
    // Neither a waiting key nor the reader answered: time passes until a key
    // arrives, or up to `due`, when the reader will answer (a page turning
    // by itself; UINT64_MAX for none).
    virtual void wait_for_reader(uint64_t due) = 0;
};

} // namespace pc::front
