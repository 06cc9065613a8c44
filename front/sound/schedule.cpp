// Live sound: the placing of messages on the audio stream, shared by the
// window's sound device and the web page's audio.
#include "front/sound/schedule.h"

#include <algorithm>

#include "front/sound/synth.h"

namespace pc::front {

uint64_t LiveSchedule::place(uint64_t time, uint64_t now) {
    uint64_t frame = 0;
    bool fits = false;
    if (anchored_ && time >= anchor_time_) {
        frame = anchor_frame_ + sample_at(time - anchor_time_);
        fits = frame + margin_ >= now && frame <= now + max_early_;
    }
    if (!fits) {
        anchored_ = true;
        anchor_time_ = time;
        anchor_frame_ = now + margin_;
        frame = anchor_frame_;
    }
    // Never before what is being rendered, never before an earlier message.
    frame = std::max({frame, now, last_});
    last_ = frame;
    return frame;
}

} // namespace pc::front
