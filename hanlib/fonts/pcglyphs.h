// The non-Hangul built-in glyphs, taken from Unifont and fitted to their cells.
#pragma once

#include "hanlib/fonts/fontsrc.h"

namespace pcglyphs {

using fontsrc::Glyph;
using fontsrc::Unifont;

// Code point Unifont draws PC character code c (1..255 except 0x20..0x7E), 0 for none.
char32_t pcCharacter(int c);

// 8x16 English glyph of code 0..127 (in the high byte of each row).
Glyph englishGlyph(const Unifont &uni, int code);

// KS X 1001 symbol glyph number (row - 1) * 94 + (column - 1), rows 1..12.
Glyph ksSymbolGlyph(const Unifont &uni, int index);

// Special and graphics character glyph 0..127.
Glyph specialGlyph(const Unifont &uni, int index);

} // namespace pcglyphs
