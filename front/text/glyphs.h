// The window's text view: a page's text in Unifont's glyphs, as dots the
// window draws over its picture in a size and colours of its own (white on
// black, for readers who need it plainer or larger than the story's text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "front/reader/indicator.h"

namespace pc::front {

struct Glyph {
    uint32_t cp;
    uint8_t wide;      // 16 dots wide, else 8
    uint16_t rows[16]; // bit 15 is the leftmost dot
};
// Sorted by code point (glyph_data.cpp, made by mkglyphs at build time).
extern const Glyph kGlyphs[];
extern const size_t kGlyphCount;

// The UTF-8 lines as dots, 16 a line, wrapped at a blank (or anywhere, for a
// word too long) so that no line is wider than `max_width` dots. Characters
// without a glyph are blank.
Dots text_dots(const std::vector<std::string> &lines, int max_width);

} // namespace pc::front
