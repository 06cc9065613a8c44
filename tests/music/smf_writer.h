// A tiny Standard MIDI File writer for the music tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smf {

using Bytes = std::vector<uint8_t>;

inline Bytes vlq(uint32_t v) {
    Bytes out{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7)
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

inline void append(Bytes &to, const Bytes &from) {
    to.insert(to.end(), from.begin(), from.end());
}

inline void be32(Bytes &to, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        to.push_back(static_cast<uint8_t>(v >> s));
}

inline void be16(Bytes &to, uint16_t v) {
    to.push_back(static_cast<uint8_t>(v >> 8));
    to.push_back(static_cast<uint8_t>(v));
}

// Events of one track: each a delta time and the bytes that follow it.
struct Track {
    Bytes data;
    Track &ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        append(data, vlq(delta));
        data.insert(data.end(), bytes);
        return *this;
    }
    Track &ev(uint32_t delta, const Bytes &bytes) {
        append(data, vlq(delta));
        append(data, bytes);
        return *this;
    }
    Track &tempo(uint32_t delta, uint32_t usPerQuarter) {
        return ev(delta,
                  {0xFF, 0x51, 0x03, static_cast<uint8_t>(usPerQuarter >> 16),
                   static_cast<uint8_t>(usPerQuarter >> 8), static_cast<uint8_t>(usPerQuarter)});
    }
    // A text meta event of `n` bytes (padding that plays nothing).
    Track &text(uint32_t delta, uint32_t n) {
        Bytes e{0xFF, 0x01};
        append(e, vlq(n));
        e.insert(e.end(), n, 'x');
        return ev(delta, e);
    }
    Track &end(uint32_t delta = 0) { return ev(delta, {0xFF, 0x2F, 0x00}); }
};

// A chunk; `lengthField` overrides the stated length when not negative.
inline Bytes chunk(const char *id, const Bytes &body, int64_t lengthField = -1) {
    Bytes out(id, id + 4);
    be32(out,
         lengthField < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(lengthField));
    append(out, body);
    return out;
}

inline Bytes header(uint16_t format, uint16_t tracks, uint16_t division,
                    uint32_t headerLength = 6) {
    Bytes body;
    be16(body, format);
    be16(body, tracks);
    be16(body, division);
    body.resize(headerLength < 6 ? 6 : headerLength, 0);
    return chunk("MThd", body, headerLength);
}

// A whole file: the header declares as many tracks as are given.
inline Bytes file(uint16_t format, uint16_t division, const std::vector<Track> &tracks) {
    Bytes out = header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const Track &t : tracks)
        append(out, chunk("MTrk", t.data));
    return out;
}

} // namespace smf
