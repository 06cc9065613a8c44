// Live sound: where on the audio stream a time-stamped MIDI message plays.
#pragma once

#include <cstdint>

namespace pc::front {

// Messages arrive from the running program stamped with virtual time, which
// follows the wall clock; the audio device consumes frames at its own steady
// pace. The first message fixes how the two clocks line up, `margin` frames
// after the block being rendered when it arrives, so that later messages,
// arriving a little early or late, keep their spacing exactly. A message more
// than `margin` late, or more than `max_early` frames early (the clocks have
// drifted apart, or the program stalled), lines them up afresh.
class LiveSchedule {
  public:
    LiveSchedule(uint64_t margin, uint64_t max_early) : margin_(margin), max_early_(max_early) {}

    // The stream frame at which a message stamped `time` plays, given that
    // frame `now` is the first one not yet rendered. Never before `now`.
    uint64_t place(uint64_t time, uint64_t now);

  private:
    uint64_t margin_, max_early_;
    bool anchored_ = false;
    uint64_t anchor_time_ = 0;  // timer counts
    uint64_t anchor_frame_ = 0; // where anchor_time_ plays
    uint64_t last_ = 0;         // the frame given to the message before
};

} // namespace pc::front
