// Beam timing shared by the adapters' status ports: where the beam is at a
// moment of virtual time, and when what a status port shows next changes.

#include "pc/vga_internal.h"

namespace pc::vga {

namespace {

using u128 = unsigned __int128;

uint64_t dot_of(uint64_t t, uint64_t dot_hz) {
    return static_cast<uint64_t>(static_cast<u128>(t) * dot_hz / kTimerHz);
}

// The first count at which the dot counter reaches `dot`.
uint64_t time_of(uint64_t dot, uint64_t dot_hz) {
    u128 n = static_cast<u128>(dot) * kTimerHz;
    return static_cast<uint64_t>((n + dot_hz - 1) / dot_hz);
}

} // namespace

void Beam::set_raster(const Raster &r) {
    r_ = r;
    cache_from_ = 1;
    cache_until_ = 0;
    polled_ = false;
    repeats_ = 0;
}

double Beam::refresh_hz() const {
    if (r_.dot_hz == 0) return 0;
    return static_cast<double>(r_.dot_hz) /
           (static_cast<double>(r_.dots_per_line) * static_cast<double>(r_.lines));
}

uint64_t Beam::next_vsync_after(uint64_t t) const {
    if (r_.dot_hz == 0 || r_.dots_per_line == 0 || r_.lines == 0 || r_.vsync_lines == 0 ||
        r_.vsync_start >= r_.lines)
        return UINT64_MAX;
    const uint64_t frame_dots = uint64_t{r_.dots_per_line} * r_.lines;
    const uint64_t dot = dot_of(t, r_.dot_hz);
    uint64_t sync = dot / frame_dots * frame_dots + uint64_t{r_.vsync_start} * r_.dots_per_line;
    if (sync <= dot) sync += frame_dots; // this frame's has begun: the next frame's
    return time_of(sync, r_.dot_hz);
}

unsigned Beam::flags_at_dot(uint64_t dot) const {
    uint64_t line = dot / r_.dots_per_line;
    uint32_t col = static_cast<uint32_t>(dot % r_.dots_per_line);
    uint32_t fl = static_cast<uint32_t>(line % r_.lines);
    unsigned f = 0;
    if (fl >= r_.active_lines || col >= r_.active_dots) f |= kBlank;
    if (fl >= r_.vsync_start && fl < r_.vsync_start + r_.vsync_lines) f |= kVsync;
    return f;
}

// The flags can only change where a line starts or its displayed part ends.
uint64_t Beam::next_change_dot(uint64_t dot, unsigned flags) const {
    uint64_t p = dot;
    uint64_t limit = dot + 2ull * r_.dots_per_line * r_.lines; // at most one frame
    do {
        uint64_t line = p / r_.dots_per_line;
        uint32_t col = static_cast<uint32_t>(p % r_.dots_per_line);
        p = col < r_.active_dots ? line * r_.dots_per_line + r_.active_dots
                                 : (line + 1) * r_.dots_per_line;
    } while (flags_at_dot(p) == flags && p < limit);
    return p;
}

unsigned Beam::at(uint64_t t) {
    if (r_.dot_hz == 0 || r_.dots_per_line == 0 || r_.lines == 0) {
        cache_until_ = UINT64_MAX;
        return 0;
    }
    if (t >= cache_from_ && t < cache_until_) return cache_flags_;
    uint64_t dot = dot_of(t, r_.dot_hz);
    cache_flags_ = flags_at_dot(dot);
    cache_from_ = t;
    cache_until_ = time_of(next_change_dot(dot, cache_flags_), r_.dot_hz);
    if (cache_until_ <= t) cache_until_ = t + 1;
    return cache_flags_;
}

unsigned Beam::poll() {
    uint64_t t = now();
    unsigned f = at(t);
    bool tight = polled_ && t >= last_poll_ && t - last_poll_ <= kTightPoll;
    repeats_ = tight && f == last_flags_ ? repeats_ + 1 : 0;
    if (repeats_ >= 2 && cache_until_ != UINT64_MAX) {
        skip_to_next_event(cache_until_);
        t = now();
        f = at(t);
        repeats_ = f == last_flags_ ? repeats_ : 0;
    }
    polled_ = true;
    last_poll_ = t;
    last_flags_ = f;
    return f;
}

} // namespace pc::vga
