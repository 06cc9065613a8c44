// Small files of the kit's formats, made by code: the pictures, palettes and
// songs a fuzzed story can name, and the seeds made from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
inline void put32(Bytes &b, uint32_t v) {
    put16(b, (uint16_t)v);
    put16(b, (uint16_t)(v >> 16));
}

// An image block of w x h pixels, bit offset 0, planes 3 to 2 to 1 to 0,
// filled with a pattern that differs with `seed`.
inline Bytes image_block(uint16_t w, uint16_t h, uint8_t seed) {
    uint16_t rowlen = (uint16_t)((w + 7) / 8);
    Bytes b;
    put16(b, w);
    put16(b, h);
    put16(b, 0);
    put16(b, rowlen);
    for (int plane = 3; plane >= 0; plane--)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < rowlen; x++)
                b.push_back(
                    (uint8_t)((seed * 37 + plane * 91 + y * 13 + x * 7) ^ (y & 1 ? 0x55 : 0xAA)));
    return b;
}

// A GDF record: the block's length and the block.
inline Bytes gdf_record(const Bytes &block) {
    Bytes r;
    put32(r, (uint32_t)block.size());
    r.insert(r.end(), block.begin(), block.end());
    return r;
}

// The pictures a story names: P.GDF, three small blocks of 24 x 16 for PI
// and the talking faces, and W.GDF, a strip picture of four 64 x 8 strips.
inline Bytes talk_pictures() {
    Bytes b;
    for (uint8_t i = 0; i < 3; i++) {
        Bytes r = gdf_record(image_block(24, 16, i));
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}
inline Bytes strip_picture() {
    Bytes b;
    for (uint8_t i = 0; i < 4; i++) {
        Bytes r = gdf_record(image_block(64, 8, (uint8_t)(i + 5)));
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// `n` palettes of 16 red, green, blue triplets.
inline Bytes palettes(int n) {
    Bytes p;
    for (int k = 0; k < n; k++)
        for (int i = 0; i < 16; i++) {
            p.push_back((uint8_t)(i * 16 + k * 40));
            p.push_back((uint8_t)(255 - i * 16));
            p.push_back((uint8_t)(i * 8 + k * 3));
        }
    return p;
}

// A format-0 song of `notes` quarter notes at 120 beats a minute, 96 ticks a
// quarter, with a tempo change halfway.
inline Bytes song(int notes) {
    Bytes track;
    auto ev = [&](std::initializer_list<uint8_t> bytes) { track.insert(track.end(), bytes); };
    ev({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500,000 us a quarter
    ev({0x00, 0xC0, 0x00});
    for (int i = 0; i < notes; i++) {
        if (i == notes / 2) ev({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90});
        ev({0x00, 0x90, (uint8_t)(60 + i % 12), 0x64});
        ev({0x60, 0x80, (uint8_t)(60 + i % 12), 0x00});
    }
    ev({0x00, 0xFF, 0x2F, 0x00});
    Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    uint32_t n = (uint32_t)track.size();
    for (int s = 24; s >= 0; s -= 8)
        f.push_back((uint8_t)(n >> s));
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

// A story file: the header, then each text shifted as a record.
inline Bytes story(std::initializer_list<const char *> records) {
    const char header[] = "Quonfield Story Data File";
    Bytes b(header, header + sizeof header); // with its zero byte
    b.push_back(0x1A);
    for (const char *r : records) {
        size_t n = 0;
        while (r[n] != '\0')
            n++;
        b.push_back((uint8_t)n);
        for (size_t i = 0; i < n; i++)
            b.push_back((uint8_t)(r[i] + 0xF0));
    }
    return b;
}

// The files a fuzzed story may name, beside its S.str: P.GDF (three 24 x 16
// pictures), W.GDF (a strip picture), P.PAL (two palettes), A.MID (a short
// song) and a second story T.str (the label START, a message, END).
struct NamedFile {
    const char *name;
    Bytes bytes;
};
inline std::vector<NamedFile> story_folder() {
    return {{"P.GDF", talk_pictures()},
            {"W.GDF", strip_picture()},
            {"P.PAL", palettes(2)},
            {"A.MID", song(6)},
            {"T.str", story({"START\n", "PS 1\n", "in T\n", "END\n"})}};
}

} // namespace fuzz
