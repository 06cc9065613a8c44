// The built-in fonts, generated at build time (see mkfonts.cpp).
//
// 16x16 glyphs are 32 bytes: 16 rows top to bottom, two bytes a row, the most significant bit
// of the first byte the leftmost pixel. 8x16 glyphs are 16 rows of one byte. A set bit is
// foreground. The arrays are writable because the library's font pointers are plain pointers.
#pragma once

// Jamo glyphs of the player's Hangul font: 8 sets of 19 initials, 4 sets of 21 vowels and
// 4 sets of 27 finals, set-major within each group (glyph = set * count + jamo - 1).
extern unsigned char _HAN8GD1_font[344 * 32];

// The same for the tools' font: 2 initial sets, 1 vowel set, 2 final sets.
extern unsigned char _HAN212GD1_font[113 * 32];

// English 8x16 fonts by code 0..127: 32-126 printable ASCII, 1-31 and 127 the PC pictures.
extern unsigned char _ENGGD5_font[128 * 16];
extern unsigned char _ENGMD3_font[128 * 16];

// KS X 1001 symbols, rows 1-12: glyph (row - 1) * 94 + (column - 1); unassigned cells blank.
extern unsigned char _IKS_font[1128 * 32];

// Special and graphics characters, 16x16: 1-31 the PC pictures, 32-47 further symbols,
// 48-127 the PC graphics characters 0xB0-0xFF.
extern unsigned char _ISPC_font[128 * 32];
