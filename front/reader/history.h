// The screens of the last prompts, for a reader looking back: each kept
// packed (history.cpp) with the state the program handed for its prompt (a
// save's bytes, to go back to it; empty for none), the oldest dropped past
// the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/machine.h"

namespace pc::front {

class ScreenHistory {
  public:
    explicit ScreenHistory(size_t capacity = 100) : capacity_(capacity) {}
    void add(const Screen &screen, std::vector<uint8_t> state = {});
    size_t size() const { return frames_.size(); }
    // The screen `back` prompts before the newest (0: the newest).
    Screen at(size_t back) const;
    // Its prompt's state (empty for none).
    const std::vector<uint8_t> &state_at(size_t back) const;
    // The newest screen showed again at a later prompt: that prompt's state.
    void set_newest_state(std::vector<uint8_t> state);
    // The `count` newest frames gone (the reader went back before them).
    void drop_newest(size_t count);
    void clear() { frames_.clear(); }
    // The bytes the kept screens and states take.
    size_t kept_bytes() const;

  private:
    struct Frame {
        int width = 0, height = 0;
        std::vector<uint8_t> colours; // red, green, blue of each index
        std::vector<uint8_t> packed;  // the indices, in runs
        bool nibbles = false;         // two indices a byte
        std::vector<uint8_t> state;
    };
    size_t capacity_;
    std::deque<Frame> frames_;
};

} // namespace pc::front
