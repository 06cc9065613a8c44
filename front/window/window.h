// The window front, opened by the window and sound module, and its own
// figures, for programs that measure it.
#pragma once

#include <cstdint>
#include <memory>

#include "front/host/front.h"

namespace pc::front {

struct WindowStats {
    uint64_t frames = 0;              // frames presented
    uint64_t keys = 0;                // key words put in the buffer
    uint64_t key_frames = 0;          // frames that were the first after a key
    double key_to_frame_total_ms = 0; // key event handled -> that frame presented
    double key_to_frame_max_ms = 0;
};
// Figures of the window host made last (all zero when there is none).
WindowStats window_stats();

// The module's side (live.h): the window host, and its figures.
std::unique_ptr<Host> open_window_host(const Options &options);
WindowStats last_window_stats();

} // namespace pc::front
