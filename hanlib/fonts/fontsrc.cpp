/*
 * Reads the source data for the fonts and supplies the bit operations on glyphs. A Unifont file
 * becomes a map from code point to bitmap, and from it the Hangul block is copied into a vector
 * indexed by offset from U+AC00. The KS X 1001 list and the syllable counts use the same offset,
 * so the three can index one another. For overrides, a header line is first turned into a font and
 * glyph number, then the 16 rows after it are read. The loaders return false with a message in err
 * when they fail, and their output may then be partly filled.
 */
#include "hanlib/fonts/fontsrc.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <sstream>

namespace fontsrc {

int popcount(const Glyph &g) {
    int n = 0;
    for (uint16_t r : g)
        n += std::popcount(r);
    return n;
}

Glyph operator|(const Glyph &a, const Glyph &b) {
    Glyph r;
    for (int i = 0; i < 16; i++)
        r[i] = a[i] | b[i];
    return r;
}

Glyph operator&(const Glyph &a, const Glyph &b) {
    Glyph r;
    for (int i = 0; i < 16; i++)
        r[i] = a[i] & b[i];
    return r;
}

Glyph operator^(const Glyph &a, const Glyph &b) {
    Glyph r;
    for (int i = 0; i < 16; i++)
        r[i] = a[i] ^ b[i];
    return r;
}

// The exclusive or keeps the pixels set in just one of the two glyphs, so the result runs from 0
// for equal glyphs to 256.
int distance(const Glyph &a, const Glyph &b) {
    return popcount(a ^ b);
}

bool pixel(const Glyph &g, int x, int y) {
    // Column 0 is bit 15, so x = 3 shifts down by 12. Neither coordinate is checked: both must lie
    // in 0..15.
    return (g[y] >> (15 - x)) & 1;
}

void setPixel(Glyph &g, int x, int y, bool on) {
    uint16_t bit = uint16_t(1u << (15 - x));
    g[y] = on ? uint16_t(g[y] | bit) : uint16_t(g[y] & ~bit);
}

Glyph dilate(const Glyph &g) {
    Glyph h;
    // Widens sideways first. The cast drops the bit that the left shift moves out past column 0,
    // so nothing wraps to the other edge.
    for (int i = 0; i < 16; i++)
        h[i] = uint16_t(g[i] | (g[i] << 1) | (g[i] >> 1));
    Glyph r = h;
    // The vertical step reads h and not r; reading r would let a pixel spread on from row to row.
    // As h is already widened, this step covers the diagonals too.
    for (int i = 0; i < 16; i++) {
        if (i > 0) r[i] |= h[i - 1];
        if (i < 15) r[i] |= h[i + 1];
    }
    return r;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unifont::load(const std::string &path, std::string &err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        if (line.empty()) continue;
        size_t colon = line.find(':');
        std::string bits = colon == std::string::npos ? "" : line.substr(colon + 1);
        while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' '))
            bits.pop_back();
        // 16 rows of two hex digits make 32 for an 8-wide glyph, and of four digits 64 for a
        // 16-wide one. Other lengths are refused.
        if (colon == std::string::npos || (bits.size() != 32 && bits.size() != 64)) {
            err = path + ":" + std::to_string(lineno) + ": not a glyph line";
            return false;
        }
        UniGlyph g;
        g.width = bits.size() == 32 ? 8 : 16;
        int digits = g.width / 4;
        for (int r = 0; r < 16; r++) {
            unsigned v = 0;
            for (int d = 0; d < digits; d++) {
                int h = hexDigit(bits[size_t(r) * size_t(digits) + size_t(d)]);
                if (h < 0) {
                    err = path + ":" + std::to_string(lineno) + ": bad hex digit";
                    return false;
                }
                v = v << 4 | unsigned(h);
            }
            // An 8-wide row moves to the high byte so that its leftmost pixel is bit 15 as well:
            // 0x18 is stored as 0x1800.
            g.rows[size_t(r)] = uint16_t(g.width == 8 ? v << 8 : v);
        }
        // A later line for the same code point replaces the earlier one.
        glyphs_[char32_t(std::stoul(line.substr(0, colon), nullptr, 16))] = g;
    }
    if (glyphs_.empty()) {
        err = path + ": no glyphs";
        return false;
    }
    return true;
}

// Null when the font lacks the code point. The pointer leads into the map, so it must not outlive
// this object.
const UniGlyph *Unifont::find(char32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? nullptr : &it->second;
}

char32_t ksToUnicode(int row, int col) {
    // Opened on the first call and shared by all later ones.
    static iconv_t cd = iconv_open("UTF-32LE", "EUC-KR");
    if (cd == iconv_t(-1) || row < 1 || row > 94 || col < 1 || col > 94) return 0;
    // Row 16, column 1 gives the bytes 0xB0 0xA1, the first syllable, U+AC00.
    char in[2] = {char(0xA0 + row), char(0xA0 + col)};
    unsigned char out[8] = {};
    char *ip = in, *op = reinterpret_cast<char *>(out);
    size_t il = 2, ol = sizeof out;
    // Puts the shared descriptor back in its initial state, so that an earlier failed conversion
    // leaves no trace in this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // An unassigned cell makes iconv fail. Otherwise both input bytes must be used up and four of
    // the eight output bytes left, which means exactly one code point was written.
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != 4) return 0;
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

std::vector<int> ksSyllables() {
    std::vector<int> v;
    for (int row = 16; row <= 40; row++)
        for (int col = 1; col <= 94; col++) {
            char32_t cp = ksToUnicode(row, col);
            // Unassigned cells come back as 0 and drop out here.
            if (cp >= 0xAC00 && cp <= 0xD7A3) v.push_back(int(cp - 0xAC00));
        }
    return v;
}

bool unifontSyllables(const Unifont &uni, std::vector<Glyph> &out, std::string &err) {
    out.clear();
    // Goes in code order so that a glyph's index is its offset from U+AC00. The first gap ends the
    // run, since skipping it would shift all the glyphs after it.
    for (char32_t cp = 0xAC00; cp <= 0xD7A3; cp++) {
        const UniGlyph *g = uni.find(cp);
        if (!g || g->width != 16) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "no 16-wide glyph for U+%04X", unsigned(cp));
            err = buf;
            return false;
        }
        out.push_back(g->rows);
    }
    return true;
}

// The code point of a UTF-8 sequence at s[i], advancing i; U+FFFD for a malformed one.
static char32_t nextCodePoint(const std::string &s, size_t &i) {
    // The caller must ensure i < s.size(). At least this byte is used up even when it is
    // malformed, so a loop over the text always moves on.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    // The number of continuation bytes. 0xC0 and 0xC1 could only start overlong forms, and 0xF5
    // upwards would pass U+10FFFF, so they give -1, as a stray continuation byte does.
    int n = c < 0x80                ? 0
            : c >= 0xC2 && c < 0xE0 ? 1
            : c >= 0xE0 && c < 0xF0 ? 2
            : c >= 0xF0 && c < 0xF5 ? 3
                                    : -1;
    if (n < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For 0xEA 0xB0 0x80, n is 2 and the mask 0x0F,
    // leaving 0x0A; the loop makes that 0x2B0 and then 0xAC00.
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 0; k < n; k++) {
        // The byte that breaks the sequence is not used up, so the next call reads it as a start
        // of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

void countSyllables(const std::string &text, std::vector<long> &counts) {
    // Keeps counts already present, so calls for several texts add up; entries added here start at
    // zero.
    counts.resize(11172);
    for (size_t i = 0; i < text.size();) {
        char32_t cp = nextCodePoint(text, i);
        if (cp >= 0xAC00 && cp <= 0xD7A3) counts[cp - 0xAC00]++;
    }
}

bool loadSyllableCounts(const std::string &path, std::vector<long> &counts, std::string &err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    counts.assign(11172, 0);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const std::string &msg) {
            err = path + ":" + std::to_string(lineno) + ": " + msg;
            return false;
        };
        size_t i = 0;
        char32_t cp = nextCodePoint(line, i);
        if (cp < 0xAC00 || cp > 0xD7A3 || i >= line.size() || line[i] != ' ')
            return fail("expected a syllable, a space and its count");
        char *end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // look like a bad count.
        errno = 0;
        long n = std::strtol(line.c_str() + i + 1, &end, 10);
        if (end == line.c_str() + i + 1 || *end || errno || n < 0)
            return fail("bad count '" + line.substr(i + 1) + "'");
        if (counts[cp - 0xAC00]) return fail("syllable counted twice");
        counts[cp - 0xAC00] = n;
    }
    return true;
}

int fontGlyphCount(FontId f) {
    switch (f) {
    case FontId::HAN8:
        // 8 * 19 initials + 4 * 21 vowels + 4 * 27 finals = 152 + 84 + 108.
        return 344;
    case FontId::HAN212:
        // 2 * 19 + 1 * 21 + 2 * 27 = 38 + 21 + 54.
        return 113;
    case FontId::ENGGD5:
    case FontId::ENGMD3:
    case FontId::ISPC:
        return 128;
    case FontId::IKS:
        return 1128;
    }
    return 0;
}

int fontWidth(FontId f) {
    return f == FontId::ENGGD5 || f == FontId::ENGMD3 ? 8 : 16;
}

// Hangul compatibility letters in jamo order (UTF-8), for readable override headers.
static const char *const kInitials[19] = {"ㄱ", "ㄲ", "ㄴ", "ㄷ", "ㄸ", "ㄹ", "ㅁ",
                                          "ㅂ", "ㅃ", "ㅅ", "ㅆ", "ㅇ", "ㅈ", "ㅉ",
                                          "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};
static const char *const kVowels[21] = {"ㅏ", "ㅐ", "ㅑ", "ㅒ", "ㅓ", "ㅔ", "ㅕ",
                                        "ㅖ", "ㅗ", "ㅘ", "ㅙ", "ㅚ", "ㅛ", "ㅜ",
                                        "ㅝ", "ㅞ", "ㅟ", "ㅠ", "ㅡ", "ㅢ", "ㅣ"};
static const char *const kFinals[27] = {"ㄱ", "ㄲ", "ㄳ", "ㄴ", "ㄵ", "ㄶ", "ㄷ", "ㄹ", "ㄺ",
                                        "ㄻ", "ㄼ", "ㄽ", "ㄾ", "ㄿ", "ㅀ", "ㅁ", "ㅂ", "ㅄ",
                                        "ㅅ", "ㅆ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};

// Returns the 1-based place of a jamo given as a letter or a number, or 0 for neither. The place
// depends on the list: ㄴ is 3 among the initials but 4 among the finals.
static int jamoNumber(const std::string &s, const char *const *names, int count) {
    for (int i = 0; i < count; i++)
        if (s == names[i]) return i + 1;
    char *end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    if (end && *end == 0 && n >= 1 && n <= count) return int(n);
    return 0;
}

static bool parseFont(const std::string &s, FontId &f) {
    static const std::pair<const char *, FontId> names[] = {
        {"HAN8", FontId::HAN8},     {"HAN212", FontId::HAN212}, {"ENGGD5", FontId::ENGGD5},
        {"ENGMD3", FontId::ENGMD3}, {"IKS", FontId::IKS},       {"ISPC", FontId::ISPC}};
    for (auto &[name, id] : names)
        if (s == name) {
            f = id;
            return true;
        }
    return false;
}

// Parses a header line into font and glyph number; returns an empty string or a message.
static std::string parseHeader(const std::string &line, FontId &font, int &index) {
    std::istringstream ss(line);
    std::string fname, a, b, c, extra;
    ss >> fname >> a;
    if (!parseFont(fname, font)) return "unknown font '" + fname + "'";
    if (a == "initial" || a == "vowel" || a == "final") {
        if (font != FontId::HAN8 && font != FontId::HAN212)
            return "jamo slots exist only in HAN8 and HAN212";
        ss >> b >> c;
        if (ss >> extra) return "trailing text";
        int sets[3] = {8, 4, 4};
        if (font == FontId::HAN212) sets[0] = 2, sets[1] = 1, sets[2] = 2;
        int group = a == "initial" ? 0 : a == "vowel" ? 1 : 2;
        static const int counts[3] = {19, 21, 27};
        static const char *const *names[3] = {kInitials, kVowels, kFinals};
        char *end = nullptr;
        long set = std::strtol(b.c_str(), &end, 10);
        if (b.empty() || *end || set < 0 || set >= sets[group]) return "bad set number '" + b + "'";
        int jamo = jamoNumber(c, names[group], counts[group]);
        if (!jamo) return "bad jamo '" + c + "'";
        // Skips the groups before this one, then the sets before this one. HAN8 vowel 3 ㅘ: 152
        // initials, 3 * 21 = 63, and 9 for the tenth vowel give glyph 224.
        index = 0;
        for (int g = 0; g < group; g++)
            index += sets[g] * counts[g];
        index += int(set) * counts[group] + jamo - 1;
        return "";
    }
    if (ss >> extra) return "trailing text";
    char *end = nullptr;
    // Base 0 takes decimal, hexadecimal with 0x, and octal with a leading 0, so 010 means glyph 8.
    long n = std::strtol(a.c_str(), &end, 0);
    if (a.empty() || *end || n < 0 || n >= fontGlyphCount(font))
        return "bad glyph number '" + a + "'";
    index = int(n);
    return "";
}

bool loadOverrides(const std::string &path, std::vector<Override> &out, std::string &err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    int lineno = 0;
    // lineno is captured by reference, so a message names the line being read when the check
    // fails.
    auto fail = [&](const std::string &msg) {
        err = path + ":" + std::to_string(lineno) + ": " + msg;
        return false;
    };
    while (std::getline(in, line)) {
        lineno++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Override o{};
        std::string msg = parseHeader(line, o.font, o.index);
        if (!msg.empty()) return fail(msg);
        o.line = lineno;
        for (const Override &p : out)
            if (p.font == o.font && p.index == o.index)
                return fail("glyph already overridden at line " + std::to_string(p.line));
        int w = fontWidth(o.font);
        // Inside a glyph blank lines and comments are not skipped: a '#' at the start of a row is
        // a set pixel.
        for (int r = 0; r < 16; r++) {
            if (!std::getline(in, line)) return fail("file ends inside a glyph");
            lineno++;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (int(line.size()) != w)
                return fail("glyph row must be " + std::to_string(w) + " characters");
            for (int x = 0; x < w; x++) {
                if (line[size_t(x)] != '.' && line[size_t(x)] != '#')
                    return fail("glyph rows hold only '.' and '#'");
                setPixel(o.rows, x, r, line[size_t(x)] == '#');
            }
        }
        out.push_back(o);
    }
    return true;
}

// Writes the rows as loadOverrides reads them. Width 8 shows the high byte only.
std::string glyphText(const Glyph &g, int width) {
    std::string s;
    for (int r = 0; r < 16; r++) {
        for (int x = 0; x < width; x++)
            s += pixel(g, x, r) ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace fontsrc
