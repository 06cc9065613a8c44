// The entry point of the window and sound module.
#include "front/live/live.h"

extern "C" const pc::front::LiveCalls *qsk_live_calls() {
    static const pc::front::LiveCalls calls = {
        pc::front::kLiveInterface,   pc::front::open_window_host,  pc::front::open_live_sound,
        pc::front::open_wav_capture, pc::front::last_window_stats, pc::front::open_speechd,
    };
    return &calls;
}
