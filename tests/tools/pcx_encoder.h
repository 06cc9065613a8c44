// A small PCX writer for the image tools' tests: 16-colour pictures of four
// bit planes, run-length encoded plane line by plane line, with a header
// whose fields a test may bend.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pcxtest {

// A picture of colour numbers 0-15 and its palette.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // width * height, row by row
    std::array<uint8_t, 48> palette{};

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Pseudo-random pixels in runs of a few, so that both literal bytes and runs
// occur; a palette of 16 distinct colours, each component a multiple of 4.
inline Picture pattern(int width, int height, uint32_t seed) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height);
    uint32_t s = seed * 2654435761u + 77u;
    uint8_t c = 0;
    for (size_t i = 0; i < p.pixels.size(); i++) {
        s = s * 1664525u + 1013904223u;
        if ((s >> 28) < 5) c = static_cast<uint8_t>((s >> 20) & 15);
        p.pixels[i] = c;
    }
    for (int i = 0; i < 16; i++) {
        p.palette[3 * i] = static_cast<uint8_t>((i * 16 + 12) & 0xFC);
        p.palette[3 * i + 1] = static_cast<uint8_t>((252 - i * 12) & 0xFC);
        p.palette[3 * i + 2] = static_cast<uint8_t>((i * 40 + 8) & 0xFC);
    }
    return p;
}

// Header fields a test may change; bplin 0 means just the bytes the pixels
// need.
struct Header {
    uint8_t manuf = 10, version = 5, encod = 1, bitpx = 1;
    int16_t x1 = 0, y1 = 0;
    int nplanes = 4;
    int bplin = 0;
    uint8_t padding = 0; // the bytes past the picture's in each plane line
};

inline void put16(std::vector<uint8_t> &b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

inline std::vector<uint8_t> header_bytes(int width, int height, const std::array<uint8_t, 48> &pal,
                                         const Header &h) {
    std::vector<uint8_t> b(128, 0);
    b[0] = h.manuf;
    b[1] = h.version;
    b[2] = h.encod;
    b[3] = h.bitpx;
    put16(b, 4, h.x1);
    put16(b, 6, h.y1);
    put16(b, 8, h.x1 + width - 1);
    put16(b, 10, h.y1 + height - 1);
    put16(b, 12, 75);
    put16(b, 14, 75);
    for (int i = 0; i < 48; i++)
        b[16 + i] = pal[i];
    b[65] = static_cast<uint8_t>(h.nplanes);
    put16(b, 66, h.bplin ? h.bplin : (width + 7) / 8);
    put16(b, 68, 1);
    return b;
}

// Plane p's bytes of row y, `n` bytes, the ones past the picture `padding`.
inline std::vector<uint8_t> plane_line(const Picture &pic, int y, int p, int n,
                                       uint8_t padding = 0) {
    std::vector<uint8_t> line(static_cast<size_t>(n), padding);
    for (int k = 0; k < (pic.width + 7) / 8 && k < n; k++)
        line[k] = 0;
    for (int x = 0; x < pic.width; x++)
        if (pic.at(x, y) & (1 << p)) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return line;
}

// Run-length encodes bytes: runs of up to 63, and any byte with both top
// bits set as a run of one.
inline void encode_run(std::vector<uint8_t> &out, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t j = i;
        while (j < bytes.size() && bytes[j] == bytes[i] && j - i < 63)
            j++;
        size_t run = j - i;
        if (run > 1 || (bytes[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(bytes[i]);
        i = j;
    }
}

inline std::vector<uint8_t> encode(const Picture &pic, const Header &h = {}) {
    std::vector<uint8_t> out = header_bytes(pic.width, pic.height, pic.palette, h);
    const int n = h.bplin ? h.bplin : (pic.width + 7) / 8;
    for (int y = 0; y < pic.height; y++)
        for (int p = 0; p < 4; p++)
            encode_run(out, plane_line(pic, y, p, n, h.padding));
    return out;
}

} // namespace pcxtest
