/*
 * Keeps recent screens as zlib-deflated pixels, at most capacity_ of them: add drops the oldest
 * frame to make room, and at inflates one again when asked.
 */
#include "pc/front/history.h"

#include <zlib.h>

namespace pc::front {

void ScreenHistory::add(const Screen &screen) {
    if (capacity_ == 0) return;
    Frame f;
    f.width = screen.width;
    f.height = screen.height;
    uLongf size = compressBound(static_cast<uLong>(screen.rgb.size()));
    f.deflated.resize(size);
    // The fastest level: a prompt should not wait for its screen to be kept.
    if (compress2(f.deflated.data(), &size, screen.rgb.data(),
                  static_cast<uLong>(screen.rgb.size()), 1) != Z_OK)
        return;
    // compress2 has replaced the worst-case bound in size with the bytes it really used, so the
    // buffer is cut to those.
    f.deflated.resize(size);
    f.deflated.shrink_to_fit();
    if (frames_.size() == capacity_) frames_.pop_front();
    frames_.push_back(std::move(f));
}

size_t ScreenHistory::kept_bytes() const {
    size_t n = 0;
    for (const Frame &f : frames_)
        n += f.deflated.size();
    return n;
}

Screen ScreenHistory::at(size_t back) const {
    Screen s;
    if (back >= frames_.size()) return s;
    // Counted back from the newest: with 5 frames, back 0 is index 4 and back 4 is index 0.
    const Frame &f = frames_[frames_.size() - 1 - back];
    s.width = f.width;
    s.height = f.height;
    s.rgb.resize(static_cast<size_t>(f.width) * f.height * 3);
    uLongf size = static_cast<uLongf>(s.rgb.size());
    if (uncompress(s.rgb.data(), &size, f.deflated.data(), static_cast<uLong>(f.deflated.size())) !=
            Z_OK ||
        size != s.rgb.size())
        return Screen{};
    return s;
}

} // namespace pc::front
