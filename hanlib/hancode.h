// Johab codes and font descriptors of the Hangul display library.
#pragma once

#include <cstdint>

// One decoded double-byte character.
typedef struct {
    int16_t type;          // 0 invalid, 1 Hangul syllable, 2 Hanja, 3 KS symbol, 4 graphics
    unsigned char c1;      // first byte of the code
    unsigned char c2;      // second byte
    unsigned char initial; // 0x80 + initial consonant index (0x80 = fill)
    unsigned char medial;  // 0xA0 + vowel index (0xA0 = fill)
    unsigned char final;   // 0xC0 + final consonant index (0xC0 = none)
    int16_t index;         // types 2 to 4: glyph number in the type's font
} hancode_t;

// Decoder and encoder of a code set.
typedef struct {
    void (*decode)(hancode_t *code, unsigned char c1, unsigned char c2);
    void (*encode)(unsigned char *c1, unsigned char *c2, const hancode_t *code);
} codeset_t;

// Set-selection tables: [table][has final][index], 3 tables of 2 rows of 22.
typedef unsigned char (*fontindex_t)[2][22];

typedef struct {
    unsigned char *header; // font-file image; null for a built-in font
    unsigned char *body;   // the glyphs
    fontindex_t fontindex; // set-selection tables
    unsigned char initial; // number of initial consonant sets
    unsigned char medial;  // number of vowel sets
    unsigned char final;   // number of final consonant sets
} hanfontinfo_t;

typedef hanfontinfo_t *hanfont_t;
