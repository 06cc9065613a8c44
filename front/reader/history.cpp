#include "front/reader/history.h"

#include <algorithm>
#include <unordered_map>

namespace pc::front {
namespace {

// A screen is kept as its colours (at most 256: the adapter shows no more)
// and one index a pixel, the indices packed in runs: a count byte c, then
// for c < 128 c + 1 literal indices, else one index repeated c - 126 times.
// Story screens are flat colour and text over pictures of a few colours, a
// few tens of kilobytes instead of the 900 of the screen.
constexpr int kMaxLiteral = 128, kMaxRepeat = 129;

void pack(const std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < kMaxRepeat && in[i + run] == in[i])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(run + 126));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        // Literals up to the next run of three.
        size_t lit = 0;
        while (
            i + lit < n && lit < kMaxLiteral &&
            !(i + lit + 2 < n && in[i + lit] == in[i + lit + 1] && in[i + lit] == in[i + lit + 2]))
            ++lit;
        out.push_back(static_cast<uint8_t>(lit - 1));
        out.insert(out.end(), in.begin() + static_cast<long>(i),
                   in.begin() + static_cast<long>(i + lit));
        i += lit;
    }
}

bool unpack(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, size_t size) {
    out.clear();
    out.reserve(size);
    for (size_t i = 0; i < in.size();) {
        const int c = in[i++];
        if (c < kMaxLiteral) {
            if (i + c + 1 > in.size()) return false;
            out.insert(out.end(), in.begin() + static_cast<long>(i),
                       in.begin() + static_cast<long>(i + c + 1));
            i += c + 1;
        } else {
            if (i >= in.size()) return false;
            out.insert(out.end(), static_cast<size_t>(c - 126), in[i++]);
        }
    }
    return out.size() == size;
}

} // namespace

void ScreenHistory::add(const Screen &screen, std::vector<uint8_t> state) {
    if (capacity_ == 0) return;
    Frame f;
    f.state = std::move(state);
    f.width = screen.width;
    f.height = screen.height;
    const size_t pixels = screen.rgb.size() / 3;
    std::vector<uint8_t> indices(pixels);
    std::unordered_map<uint32_t, uint8_t> index_of;
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t *c = &screen.rgb[3 * p];
        const uint32_t rgb = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
        auto it = index_of.find(rgb);
        if (it == index_of.end()) {
            if (index_of.size() == 256) return; // more colours than an adapter shows
            it = index_of.emplace(rgb, static_cast<uint8_t>(index_of.size())).first;
            f.colours.insert(f.colours.end(), c, c + 3);
        }
        indices[p] = it->second;
    }
    // Sixteen colours or fewer (the planar modes): two pixels a byte, so that
    // a dithered pair of colours is one byte repeated.
    if (index_of.size() <= 16) {
        f.nibbles = true;
        std::vector<uint8_t> pairs((pixels + 1) / 2);
        for (size_t p = 0; p < pixels; ++p)
            pairs[p / 2] |= static_cast<uint8_t>(p % 2 ? indices[p] : indices[p] << 4);
        indices.swap(pairs);
    }
    pack(indices, f.packed);
    f.packed.shrink_to_fit();
    if (frames_.size() == capacity_) frames_.pop_front();
    frames_.push_back(std::move(f));
}

size_t ScreenHistory::kept_bytes() const {
    size_t n = 0;
    for (const Frame &f : frames_)
        n += f.packed.size() + f.colours.size() + f.state.size();
    return n;
}

const std::vector<uint8_t> &ScreenHistory::state_at(size_t back) const {
    static const std::vector<uint8_t> none;
    if (back >= frames_.size()) return none;
    return frames_[frames_.size() - 1 - back].state;
}

void ScreenHistory::set_newest_state(std::vector<uint8_t> state) {
    if (!frames_.empty()) frames_.back().state = std::move(state);
}

void ScreenHistory::drop_newest(size_t count) {
    frames_.erase(frames_.end() - static_cast<long>(std::min(count, frames_.size())),
                  frames_.end());
}

Screen ScreenHistory::at(size_t back) const {
    if (back >= frames_.size()) return Screen{};
    const Frame &f = frames_[frames_.size() - 1 - back];
    const size_t pixels = static_cast<size_t>(f.width) * f.height;
    std::vector<uint8_t> indices;
    if (!unpack(f.packed, indices, f.nibbles ? (pixels + 1) / 2 : pixels)) return Screen{};
    Screen s;
    s.width = f.width;
    s.height = f.height;
    s.rgb.resize(pixels * 3);
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t i =
            f.nibbles ? (p % 2 ? indices[p / 2] & 0x0F : indices[p / 2] >> 4) : indices[p];
        std::copy_n(&f.colours[3 * size_t{i}], 3, &s.rgb[3 * p]);
    }
    return s;
}

} // namespace pc::front
