// Font descriptors, font registration and the two glyph builders.
#include <cstddef>
#include <cstring>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"

// Set-selection tables: [0] initial set by vowel, [1] vowel set by initial,
// [2] final set by vowel; row 0 without a final consonant, row 1 with one.
//
// Vowel columns:    fill ㅏ ㅐ ㅑ ㅒ ㅓ ㅔ ㅕ ㅖ ㅗ ㅘ ㅙ ㅚ ㅛ ㅜ ㅝ ㅞ ㅟ ㅠ ㅡ ㅢ ㅣ
// Initial columns:  fill ㄱ ㄲ ㄴ ㄷ ㄸ ㄹ ㅁ ㅂ ㅃ ㅅ ㅆ ㅇ ㅈ ㅉ ㅊ ㅋ ㅌ ㅍ ㅎ - -
unsigned char _fontindex8x4x4[3][2][22] = {
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
     {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5}},
    {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0xFF, 0xFF},
     {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 0xFF, 0xFF}},
    {{3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1},
     {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1}},
};

unsigned char _fontindex2x1x2[3][2][22] = {
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
};

hanfontinfo_t _han8gd1 = {nullptr, _HAN8GD1_font, _fontindex8x4x4, 8, 4, 4};
hanfontinfo_t _han212gd1 = {nullptr, _HAN212GD1_font, _fontindex2x1x2, 2, 1, 2};

void (*_hputhanja)(unsigned char *buffer, int16_t index, int16_t size) = nullptr;

// A descriptor loaded from a font file carries only its image: the tables
// start at byte 22, the set counts are bytes 26 to 28, and the 16-bit word at
// byte 22 is the distance from there to the glyphs.
void _completehanfont(hanfont_t font) {
    if (font == nullptr || font->body != nullptr || font->header == nullptr) return;
    unsigned char *h = font->header;
    font->fontindex = (fontindex_t)(h + 22);
    font->initial = h[26];
    font->medial = h[27];
    font->final = h[28];
    font->body = h + 22 + (uint16_t)(h[22] | (h[23] << 8));
}

void registerhanfont(hanfont_t font) {
    _completehanfont(font);
    _CW->HAN = font;
}

void registerengfont(unsigned char *font) {
    _CW->ENG = font;
}
void registerhgrfont(unsigned char *font) {
    _CW->HGR = font;
}
void registerkssfont(unsigned char *font) {
    _CW->KSS = font;
}

// Copies (or ORs) glyph `n` of `font` into the buffer.
static void putglyph(unsigned char *buffer, const unsigned char *font, int32_t n, int16_t size,
                     int add) {
    const unsigned char *g = font + (ptrdiff_t)n * size;
    if (add)
        farmemadd(buffer, g, (uint16_t)size);
    else
        farmemcpy(buffer, g, (uint16_t)size);
}

// Initial, vowel and final from their shape sets, laid over each other.
static void makesyllable(unsigned char *buffer, const hancode_t *code, int16_t size) {
    hanfont_t f = _CW->HAN;
    unsigned i = (unsigned char)(code->initial - 0x80);
    unsigned v = (unsigned char)(code->medial - 0xA0);
    unsigned fc = (unsigned char)(code->final - 0xC0);

    memset(buffer, 0, (size_t)size);
    // A record that did not come from the decoder may hold anything; its
    // out-of-range jamo or sets are left out rather than read past a table.
    if (f == nullptr || f->body == nullptr || f->fontindex == nullptr) return;
    if (i > 19 || v > 21 || fc > 27) return;
    int has = fc != 0;

    if (i != 0) {
        unsigned s = f->fontindex[0][has][v];
        if (s < f->initial) putglyph(buffer, f->body, (int32_t)(s * 19 + i - 1), size, 0);
    }
    int32_t base = f->initial * 19;
    if (v != 0) {
        unsigned s = f->fontindex[1][has][i];
        if (s < f->medial) putglyph(buffer, f->body, base + (int32_t)(s * 21 + v - 1), size, 1);
    }
    base += f->medial * 21;
    if (fc != 0) {
        unsigned s = f->fontindex[2][1][v];
        if (s < f->final) putglyph(buffer, f->body, base + (int32_t)(s * 27 + fc - 1), size, 1);
    }
}

// Glyph `index` of a flat font of `count` glyphs, or a blank one.
static void flatglyph(unsigned char *buffer, const unsigned char *font, int16_t index,
                      int16_t count, int16_t size) {
    if (font == nullptr || index < 0 || index >= count)
        memset(buffer, 0, (size_t)size);
    else
        putglyph(buffer, font, index, size, 0);
}

int16_t _hmakefont(unsigned char *buffer, const hancode_t *code, int16_t size) {
    switch (code->type) {
    case 1:
        makesyllable(buffer, code, size);
        return 0;
    case 2:
        memset(buffer, 0, (size_t)size);
        if (_hputhanja != nullptr) _hputhanja(buffer, code->index, size);
        return 0;
    case 3:
        flatglyph(buffer, _CW->KSS, code->index, 1128, size);
        return 0;
    case 4:
        flatglyph(buffer, _CW->HGR, code->index, 128, size);
        return 0;
    default:
        return -1;
    }
}

unsigned char *_emakefont(unsigned char c, int16_t size) {
    unsigned char *font;
    int16_t n;
    if (c >= 0x80) {
        font = _CW->EGR;
        n = (int16_t)(c - 0x80);
    } else if (_CW->AUX != nullptr && c >= 0x21 && c <= 0x7E) {
        font = _CW->AUX;
        n = (int16_t)(c - 0x21);
    } else {
        font = _CW->ENG;
        n = c;
    }
    if (font == nullptr) return nullptr;
    return font + (ptrdiff_t)n * size;
}
