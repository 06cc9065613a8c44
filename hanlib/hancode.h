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

// ------------------------------------------------------------ code tables
// 5-bit field value -> jamo index (0xFF: not a jamo), for the initial
// consonant [0], the vowel [1] and the final consonant [2].
extern unsigned char _codetbl_COMMON[3][32];
// Jamo index -> field value.
extern unsigned char _invcodetbl_COMMON_initial[20];
extern unsigned char _invcodetbl_COMMON_medial[22];
extern unsigned char _invcodetbl_COMMON_final[28];

// The current code set, and the Johab one.
extern codeset_t *_code;
extern codeset_t _code_KSSM;

// Graphics characters: _HGR1st followed by _HGR2nd + glyph number.
extern unsigned char _HGR1st;
extern unsigned char _HGR2nd;

// ------------------------------------------------------------- fonts
// Set-selection tables of the built-in Hangul fonts.
extern unsigned char _fontindex8x4x4[3][2][22];
extern unsigned char _fontindex2x1x2[3][2][22];
// The built-in Hangul font descriptors: the player's and the tools'.
extern hanfontinfo_t _han8gd1;
extern hanfontinfo_t _han212gd1;

// Fetches the glyph of Hanja number `index` into `buffer` (`size` bytes).
extern void (*_hputhanja)(unsigned char *buffer, int16_t index, int16_t size);

// Composes the glyph of a code record into `buffer`; -1 for an invalid type.
int16_t _hmakefont(unsigned char *buffer, const hancode_t *code, int16_t size);
// The glyph of a single-byte code in the current window's fonts, or null.
unsigned char *_emakefont(unsigned char c, int16_t size);

// Completes a descriptor loaded from a font file (body null) from its image;
// registerhanfont and hsetwindowpxy apply it to the fonts they install.
void _completehanfont(hanfont_t font);
void registerhanfont(hanfont_t font);
void registerengfont(unsigned char *font);
void registerhgrfont(unsigned char *font);
void registerkssfont(unsigned char *font);
