// Writes glyph_data.cpp: the Unifont glyphs of the characters a story's text
// is made of (ASCII, Latin-1, general punctuation, CJK symbols, Hangul jamo
// and syllables, full-width forms), for the window's own text view, which
// draws a page's text over the picture without the player's font.
//
//   mkglyphs UNIFONT.hex OUT.cpp
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool wanted(unsigned long cp) {
    return (cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF) ||
           (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x2190 && cp <= 0x21FF) ||
           (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x3131 && cp <= 0x318E) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xFF01 && cp <= 0xFF5E);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkglyphs UNIFONT.hex OUT.cpp\n");
        return 2;
    }
    FILE *in = std::fopen(argv[1], "r");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    FILE *out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by mkglyphs from GNU Unifont; not to be edited.\n"
                      "#include \"front/text/glyphs.h\"\n\n"
                      "namespace pc::front {\n\nconst Glyph kGlyphs[] = {\n");
    char line[256];
    long count = 0;
    while (std::fgets(line, sizeof line, in)) {
        char *colon = std::strchr(line, ':');
        if (!colon) continue;
        const unsigned long cp = std::strtoul(line, nullptr, 16);
        std::string hex(colon + 1);
        while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
            hex.pop_back();
        if (!wanted(cp) || (hex.size() != 32 && hex.size() != 64)) continue;
        const bool wide = hex.size() == 64;
        std::fprintf(out, "{0x%lX, %d, {", cp, wide ? 1 : 0);
        // 16 rows of 16 bits: a narrow glyph's 8 bits stand at the left.
        for (int row = 0; row < 16; ++row) {
            const std::string bits = wide ? hex.substr(row * 4, 4) : hex.substr(row * 2, 2) + "00";
            std::fprintf(out, "0x%s%s", bits.c_str(), row < 15 ? "," : "");
        }
        std::fprintf(out, "}},\n");
        ++count;
    }
    std::fprintf(out, "};\nconst size_t kGlyphCount = %ld;\n\n} // namespace pc::front\n", count);
    std::fclose(in);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return count > 0 ? 0 : 1;
}
