/*
 * Draws text into a grid of dots from a table of small glyphs. The text is split into lines first,
 * because the longest line and the number of lines fix the grid's size before a dot can be set.
 * Each byte of a line then has a cell of its own, where its glyph is copied.
 */
#include "front/reader/indicator.h"

#include <algorithm>
#include <array>

namespace pc::front {
namespace {

// A cell is the glyph with one blank column to its right and two blank rows below.
constexpr int kGlyphW = 3, kGlyphH = 5, kCellW = 4, kCellH = 7;

struct Glyph {
    char c;
    std::array<uint8_t, kGlyphH> rows; // bit 2 the left dot
};

// Each number is a row, top first: 5 is binary 101, the two outer dots.
constexpr Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}},
    {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'Y', {5, 5, 2, 2, 2}},
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}}, {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}}, {'%', {5, 1, 2, 4, 5}}, {'.', {0, 0, 0, 0, 2}},
    {'-', {0, 0, 7, 0, 0}}, {'/', {1, 1, 2, 4, 4}},
};

const Glyph *glyph(char c) {
    for (const Glyph &g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

} // namespace

Dots indicator_dots(const std::string &text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    size_t longest = 0;
    for (const auto &l : lines)
        longest = std::max(longest, l.size());
    Dots d;
    // Without this, text with no characters would get a width of -1.
    if (longest == 0) return d;
    // The gaps after the last column and line are cut: "AUTO" over "BACK 3" is 6 * 4 - 1 = 23 wide
    // and 2 * 7 - 2 = 12 high.
    d.width = static_cast<int>(longest) * kCellW - 1;
    d.height = static_cast<int>(lines.size()) * kCellH - 2;
    d.lit.assign(static_cast<size_t>(d.width) * d.height, 0);
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t i = 0; i < lines[l].size(); ++i) {
            const Glyph *g = glyph(lines[l][i]);
            if (!g) continue;
            for (int y = 0; y < kGlyphH; ++y)
                for (int x = 0; x < kGlyphW; ++x)
                    if (g->rows[y] >> (kGlyphW - 1 - x) & 1)
                        d.lit[static_cast<size_t>(static_cast<int>(l) * kCellH + y) * d.width +
                              static_cast<int>(i) * kCellW + x] = 1;
        }
    return d;
}

} // namespace pc::front
