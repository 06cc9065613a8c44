/*
 * Builds the input files of the player's tests byte by byte in memory, and writes and reads them
 * in a scratch folder. Story lines become length-prefixed, shifted records; pictures become planar
 * blocks that gdf() strings together; songs become complete MIDI files. The builders return plain
 * bytes and touch no disk, so a test can alter or combine them before handing them to
 * Folder::write. Colours have their own path: default_palette() and shown() share one 6-to-8-bit
 * expansion, so expected and displayed values agree.
 */
#include "tests/player/files.h"

#include "story/story_format.h"
#include "tests/support/files.h"

namespace playtest {

// ------------------------------------------------------------------ folder

void Folder::write(const std::string &name, const Bytes &bytes) const {
    if (!support::write_file(file(name), bytes)) ADD_FAILURE() << "cannot write " << name;
}

void Folder::write(const std::string &name, const std::string &bytes) const {
    write(name, Bytes(bytes.begin(), bytes.end()));
}

void Folder::story(const std::string &name, const std::vector<std::string> &lines) const {
    write(name + ".str", story_file(lines));
}

Bytes Folder::read(const std::string &name) const {
    return support::read_file(file(name));
}

// After the header and the end-of-file byte, each record is a length byte followed by its text.
// The length counts the newline and is not shifted: "ab" gives 3, then three shifted characters.
Bytes story_file(const std::vector<std::string> &lines) {
    Bytes out(STORY_HEADER_TEXT, STORY_HEADER_TEXT + STORY_HEADER_SIZE); // with its zero
    out.push_back(STORY_EOF_BYTE);
    for (const std::string &line : lines) {
        std::string text = line + "\n";
        if (text.size() > STORY_RECORD_TEXT) ADD_FAILURE() << "record too long: " << line;
        out.push_back(static_cast<uint8_t>(text.size()));
        // The sum is cut back to 8 bits, so high characters wrap round instead of overflowing.
        for (char c : text)
            out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + STORY_SHIFT));
    }
    return out;
}

// ---------------------------------------------------------------- pictures

static void word(Bytes &b, int v) {
    // Low byte first: 640 (0x0280) goes out as 80 02.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Four 16-bit words (width, height, 0, bytes a row) come first, then four whole bit planes, the
// highest first. An 8 x 1 block of colour 9 (binary 1001) has the plane bytes FF 00 00 FF.
Bytes block(int w, int h, const std::function<int(int x, int y)> &colour) {
    int rowlen = (w + 7) / 8;
    Bytes b;
    word(b, w);
    word(b, h);
    word(b, 0);
    word(b, rowlen);
    for (int plane = 3; plane >= 0; plane--)
        for (int y = 0; y < h; y++)
            for (int xb = 0; xb < rowlen; xb++) {
                uint8_t byte = 0;
                for (int bit = 0; bit < 8; bit++) {
                    int x = xb * 8 + bit;
                    // The leftmost pixel is the top bit. The test against w keeps `colour` from
                    // being asked about padding pixels when w is not a multiple of 8.
                    if (x < w && (colour(x, y) >> plane & 1))
                        byte |= static_cast<uint8_t>(0x80 >> bit);
                }
                b.push_back(byte);
            }
    return b;
}

Bytes solid_block(int w, int h, int colour) {
    return block(w, h, [colour](int, int) { return colour; });
}

Bytes gdf(const std::vector<Bytes> &blocks) {
    Bytes out;
    for (const Bytes &b : blocks) {
        uint32_t len = static_cast<uint32_t>(b.size());
        // The length is little-endian and does not count its own four bytes.
        for (int s = 0; s < 32; s += 8)
            out.push_back(static_cast<uint8_t>(len >> s));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

Bytes pal(const std::vector<Palette> &palettes) {
    Bytes out;
    for (const Palette &p : palettes)
        for (const Rgb &c : p)
            out.insert(out.end(), {c.r, c.g, c.b});
    return out;
}

// The top two bits are repeated at the bottom so that the full range is reached: 63 becomes 255,
// 42 becomes 170, 0 stays 0.
static uint8_t six_to_eight(int v6) {
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

Palette default_palette() {
    static const int dac6[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    Palette p;
    for (int i = 0; i < 16; i++)
        p[i] = {six_to_eight(dac6[i][0]), six_to_eight(dac6[i][1]), six_to_eight(dac6[i][2])};
    return p;
}

// The low two bits of each component are lost: 100 becomes 25 in 6 bits and shows as 101.
Rgb shown(Rgb e) {
    return {six_to_eight(e.r >> 2), six_to_eight(e.g >> 2), six_to_eight(e.b >> 2)};
}

// ------------------------------------------------------------------- songs

static void be32(Bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

// MIDI variable-length number: 7 bits a byte, highest group first, with the top bit set on all but
// the last byte. 500 becomes 83 74.
static void vlq(Bytes &b, uint32_t v) {
    Bytes out{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7)
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    b.insert(b.end(), out.begin(), out.end());
}

// Every event is preceded by its delta time: the first is 0, and each later one is written right
// after the event before it. With a gap of 1001 the note sounds 500 ticks and rests 501, so odd
// gaps do not drift.
Bytes song(int key, int count, int gap_ms) {
    // 500,000 microseconds a quarter note, 500 ticks a quarter: a tick is a millisecond.
    const int division = 500;
    Bytes track;
    int half = gap_ms / 2;
    vlq(track, 0);
    for (int i = 0; i < count; i++) {
        track.insert(track.end(), {0x90, static_cast<uint8_t>(key), 100});
        vlq(track, static_cast<uint32_t>(half));
        track.insert(track.end(), {0x80, static_cast<uint8_t>(key), 0});
        vlq(track, static_cast<uint32_t>(gap_ms - half)); // to the next note, or the end
    }
    // The end-of-track event uses up the last delta, so the track lasts count * gap_ms
    // milliseconds.
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    Bytes out{'M', 'T', 'h', 'd'};
    be32(out, 6);
    // Format 0, one track, and the division, all as big-endian 16-bit words.
    out.insert(out.end(), {0, 0, 0, 1, static_cast<uint8_t>(division >> 8),
                           static_cast<uint8_t>(division & 0xFF)});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    be32(out, static_cast<uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

} // namespace playtest
