// Lines of UTF-8 laid out in Unifont's glyphs for the window's text view.

#include "front/text/glyphs.h"

#include <algorithm>

namespace pc::front {
namespace {

constexpr int kLineHeight = 16;

const Glyph *find_glyph(uint32_t cp) {
    const Glyph *end = kGlyphs + kGlyphCount;
    const Glyph *g =
        std::lower_bound(kGlyphs, end, cp, [](const Glyph &a, uint32_t c) { return a.cp < c; });
    return g != end && g->cp == cp ? g : nullptr;
}

// The code points of a UTF-8 line; a byte that starts no sequence is taken
// as U+FFFD (which has no glyph here, so it stays blank).
std::vector<uint32_t> code_points(const std::string &s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

int advance(uint32_t cp) {
    const Glyph *g = find_glyph(cp);
    return g && g->wide ? 16 : 8;
}

// One line cut into lines of at most `max_width` dots.
void wrap(const std::vector<uint32_t> &line, int max_width,
          std::vector<std::vector<uint32_t>> &out) {
    size_t start = 0;
    while (start < line.size()) {
        int width = 0;
        size_t end = start, last_blank = std::string::npos;
        while (end < line.size() && width + advance(line[end]) <= max_width) {
            if (line[end] == ' ') last_blank = end;
            width += advance(line[end]);
            ++end;
        }
        if (end < line.size() && last_blank != std::string::npos && last_blank > start)
            end = last_blank + 1;
        if (end == start) end = start + 1; // narrower than one glyph: one a line
        out.emplace_back(line.begin() + static_cast<long>(start),
                         line.begin() + static_cast<long>(end));
        start = end;
    }
    if (line.empty()) out.emplace_back();
}

} // namespace

Dots text_dots(const std::vector<std::string> &lines, int max_width) {
    std::vector<std::vector<uint32_t>> laid;
    for (const std::string &l : lines)
        wrap(code_points(l), std::max(16, max_width), laid);
    Dots d;
    for (const auto &l : laid) {
        int w = 0;
        for (uint32_t cp : l)
            w += advance(cp);
        d.width = std::max(d.width, w);
    }
    d.height = static_cast<int>(laid.size()) * kLineHeight;
    d.lit.assign(static_cast<size_t>(d.width) * d.height, 0);
    for (size_t row = 0; row < laid.size(); ++row) {
        int x = 0;
        for (uint32_t cp : laid[row]) {
            const Glyph *g = find_glyph(cp);
            if (g)
                for (int y = 0; y < kLineHeight; ++y)
                    for (int b = 0; b < (g->wide ? 16 : 8); ++b)
                        if (g->rows[y] & (0x8000 >> b))
                            d.lit[(row * kLineHeight + y) * d.width + x + b] = 1;
            x += advance(cp);
        }
    }
    return d;
}

} // namespace pc::front
