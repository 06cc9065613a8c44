// Writes the small source files the seed corpora are made from (see
// tests/fuzz/make-corpus): 16-colour PCX pictures of a few sizes, and songs
// that use what the music kernel reads (running status, tempo changes,
// system exclusive, several tracks), and the files the story and save-file
// targets put beside a story (P.GDF, W.GDF, P.PAL, A.MID, T.str), so that the
// player can save in a folder like theirs.
//   fuzz_seedgen OUTDIR
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/files.h"

namespace {

using fuzz::Bytes;

bool save(const std::string &path, const Bytes &b) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// One plane line run-length encoded: runs of up to 63 equal bytes; a byte
// with both top bits set always goes as a run.
void encode_line(Bytes &out, const Bytes &line) {
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63)
            n++;
        if (n > 1 || (line[i] & 0xC0) == 0xC0) out.push_back((uint8_t)(0xC0 | n));
        out.push_back(line[i]);
        i += n;
    }
}

// A 16-colour picture of w x h pixels, four planes, with `pad` extra bytes
// on every plane line, from row y1.
Bytes pcx(int w, int h, int pad, int y1, int seed) { // NOLINT(bugprone-easily-swappable-parameters)
    Bytes out(128, 0);
    int bplin = (w + 7) / 8 + pad;
    bplin += bplin & 1;
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    auto word = [&](int at, int v) {
        out[at] = (uint8_t)v;
        out[at + 1] = (uint8_t)(v >> 8);
    };
    word(4, 0);
    word(6, y1);
    word(8, w - 1);
    word(10, y1 + h - 1);
    word(12, 640);
    word(14, 480);
    for (int i = 0; i < 16; i++) {
        out[16 + 3 * i] = (uint8_t)(i * 17);
        out[17 + 3 * i] = (uint8_t)((i * 53 + seed) & 0xFF);
        out[18 + 3 * i] = (uint8_t)(255 - i * 17);
    }
    out[65] = 4;
    word(66, bplin);
    word(68, 1);
    for (int y = 0; y < h; y++)
        for (int plane = 0; plane < 4; plane++) {
            Bytes line((size_t)bplin, 0);
            for (int x = 0; x < w; x++) {
                // Bands, a diagonal and a box: long runs and short ones.
                int c = (x / 8 + y / 4 + seed) & 15;
                if (x == y || (x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2)) c = 15 - c;
                if ((c >> plane) & 1) line[(size_t)(x / 8)] |= (uint8_t)(0x80 >> (x % 8));
            }
            encode_line(out, line);
        }
    return out;
}

// A chunk with its 4-byte big-endian length.
Bytes chunk(const char *id, const Bytes &body) {
    Bytes c(id, id + 4);
    uint32_t n = (uint32_t)body.size();
    for (int s = 24; s >= 0; s -= 8)
        c.push_back((uint8_t)(n >> s));
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

// Format 1, two tracks: the first with tempo changes and a system exclusive
// message, the second with running status and a program change.
Bytes two_tracks() {
    Bytes t1 = {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, // 600,000 us a quarter
                0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x30, 0xB0,
                0x07, 0x50, 0x60, 0xFF, 0x51, 0x03, 0x01, 0x86, 0xA0, // 100,000 us
                0x60, 0xFF, 0x2F, 0x00};
    Bytes t2 = {0x00, 0xC1, 0x30, 0x00, 0x91, 0x40, 0x60, 0x20, 0x43, 0x60, 0x20,
                0x47, 0x60, 0x40, 0x40, 0x00, 0x00, 0x43, 0x00, 0x00, 0x47, 0x00,
                0x10, 0xE1, 0x00, 0x40, 0x10, 0xD1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    Bytes f = chunk("MThd", {0, 1, 0, 2, 0, 120});
    Bytes a = chunk("MTrk", t1), b = chunk("MTrk", t2);
    f.insert(f.end(), a.begin(), a.end());
    f.insert(f.end(), b.begin(), b.end());
    return f;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seedgen OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    struct {
        const char *name;
        Bytes bytes;
    } files[] = {
        {"SMALL.pcx", pcx(48, 24, 0, 0, 1)}, {"ODD.pcx", pcx(37, 9, 2, 0, 2)},
        {"LOW.pcx", pcx(16, 6, 0, 470, 3)},  {"STRIP.pcx", pcx(64, 8, 0, 0, 4)},
        {"SONG0.MID", fuzz::song(8)},        {"SONG1.MID", two_tracks()},
    };
    for (const auto &f : files)
        if (!save(dir + "/" + f.name, f.bytes)) {
            std::fprintf(stderr, "fuzz_seedgen: cannot write %s/%s\n", dir.c_str(), f.name);
            return 1;
        }
    for (const fuzz::NamedFile &f : fuzz::story_folder())
        if (!save(dir + "/" + f.name, f.bytes)) {
            std::fprintf(stderr, "fuzz_seedgen: cannot write %s/%s\n", dir.c_str(), f.name);
            return 1;
        }
    return 0;
}
