#include "hanlib/fonts/pcglyphs.h"

#include <algorithm>

namespace pcglyphs {

using fontsrc::pixel;
using fontsrc::setPixel;
using fontsrc::UniGlyph;

// The pictures of PC codes 1..31 and 127, and the graphics characters 0xB0..0xFF.
static const char32_t kPictures[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
static const char32_t kGraphics[80] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// Glyphs 32..47 of the special font: more symbols for story text.
static const char32_t kExtraSymbols[16] = {0x2605, 0x2606, 0x25CF, 0x25CE, 0x25C7, 0x25C6,
                                           0x25A1, 0x25A0, 0x25B3, 0x25BD, 0x25C1, 0x25B7,
                                           0x2661, 0x2664, 0x2667, 0x203B};

char32_t pcCharacter(int c) {
    if (c >= 1 && c < 32) return kPictures[c];
    if (c == 127) return 0x2302;
    if (c >= 0xB0 && c <= 0xFF) return kGraphics[c - 0xB0];
    return 0;
}

// Columns 0..15 of a widened box-drawing glyph taken from an 8-wide one: the edge columns are
// stretched, the middle ones, where the vertical strokes run, kept one to one so that strokes
// stay one pixel thick and meet at the centre.
static const int kStretch[16] = {0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7};

enum class Widen { Centre, Stretch, Tile, Double };

static Glyph widen(const Glyph &g8, Widen how) {
    Glyph out{};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            int src = how == Widen::Centre    ? x - 4
                      : how == Widen::Stretch ? kStretch[x]
                      : how == Widen::Tile    ? x % 8
                                              : x / 2;
            if (src >= 0 && src < 8 && pixel(g8, src, y)) setPixel(out, x, y, true);
        }
    return out;
}

// A Unifont glyph in an 8-wide cell: 16-wide glyphs whose ink fits 8 columns are moved in
// whole, wider ones squeezed by OR-ing column pairs.
static Glyph fit8(const UniGlyph &u) {
    if (u.width == 8) return u.rows;
    int x0 = 16, x1 = -1;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (pixel(u.rows, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    Glyph out{};
    if (x1 < 0) return out;
    bool squeeze = x1 - x0 + 1 > 8;
    int shift = x0 - (8 - (x1 - x0 + 1)) / 2;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) {
            bool on = squeeze ? pixel(u.rows, 2 * x, y) || pixel(u.rows, 2 * x + 1, y)
                              : x + shift >= 0 && x + shift < 16 && pixel(u.rows, x + shift, y);
            setPixel(out, x, y, on);
        }
    return out;
}

// Unifont draws characters that have no picture of their own (format characters, fillers)
// as a dotted box around their abbreviation: not something to show in text.
static bool isDottedBox(const UniGlyph &u) {
    static const uint16_t box16[4] = {0xAAAA, 0x0001, 0x8000, 0x5555};
    static const uint16_t box8[4] = {0xAA00, 0x0100, 0x8000, 0x5500};
    const uint16_t *b = u.width == 16 ? box16 : box8;
    return u.rows[0] == b[0] && u.rows[1] == b[1] && u.rows[2] == b[2] && u.rows[15] == b[3];
}

static Glyph glyph16(const Unifont &uni, char32_t cp, Widen how) {
    const UniGlyph *u = cp ? uni.find(cp) : nullptr;
    if (!u || isDottedBox(*u)) return {};
    return u->width == 16 ? u->rows : widen(u->rows, how);
}

Glyph englishGlyph(const Unifont &uni, int code) {
    char32_t cp = code >= 32 && code < 127 ? char32_t(code) : pcCharacter(code);
    const UniGlyph *u = cp ? uni.find(cp) : nullptr;
    return u ? fit8(*u) : Glyph{};
}

static bool isBoxDrawing(char32_t cp) {
    return cp >= 0x2500 && cp <= 0x257F;
}

Glyph ksSymbolGlyph(const Unifont &uni, int index) {
    char32_t cp = fontsrc::ksToUnicode(index / 94 + 1, index % 94 + 1);
    if (cp == 0x00AD) // the table's soft hyphen is a visible hyphen in this character set
        cp = 0x2010;
    return glyph16(uni, cp, isBoxDrawing(cp) ? Widen::Stretch : Widen::Centre);
}

Glyph specialGlyph(const Unifont &uni, int index) {
    if (index >= 1 && index < 32) return glyph16(uni, kPictures[index], Widen::Centre);
    if (index >= 32 && index < 48) return glyph16(uni, kExtraSymbols[index - 32], Widen::Centre);
    if (index >= 48 && index < 128) {
        char32_t cp = kGraphics[index - 48];
        Widen how = cp >= 0x2591 && cp <= 0x2593   ? Widen::Tile
                    : cp >= 0x2580 && cp <= 0x259F ? Widen::Double
                    : isBoxDrawing(cp)             ? Widen::Stretch
                                                   : Widen::Centre;
        return glyph16(uni, cp, how);
    }
    return {};
}

} // namespace pcglyphs
