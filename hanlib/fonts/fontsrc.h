// Host-side helpers of the font generator and its tools: bitmaps, the Unifont source, the
// KS X 1001 code table (through iconv) and the hand-drawn overrides file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace fontsrc {

// A 16x16 bitmap: 16 rows top to bottom, bit 15 of a row is the leftmost pixel. An 8-wide
// glyph uses the high byte of each row. (A type of our own so that the operators below are
// found wherever glyphs are combined.)
struct Glyph : std::array<uint16_t, 16> {};

int popcount(const Glyph &g);
Glyph operator|(const Glyph &a, const Glyph &b);
Glyph operator&(const Glyph &a, const Glyph &b);
Glyph operator^(const Glyph &a, const Glyph &b);
int distance(const Glyph &a, const Glyph &b);
bool pixel(const Glyph &g, int x, int y);
void setPixel(Glyph &g, int x, int y, bool on);
// The 8-neighbourhood of every set pixel, the pixels themselves included.
Glyph dilate(const Glyph &g);

struct UniGlyph {
    int width = 0; // 8 or 16
    Glyph rows{};
};

// The glyphs of a Unifont .hex file, keyed by code point.
class Unifont {
  public:
    // Reads the file; on failure returns false with a message in err.
    bool load(const std::string &path, std::string &err);
    const UniGlyph *find(char32_t cp) const;

  private:
    std::unordered_map<char32_t, UniGlyph> glyphs_;
};

// Code point of the KS X 1001 character at row 1..94, column 1..94 (EUC-KR bytes 0xA0 + row,
// 0xA0 + column), or 0 when the cell is unassigned.
char32_t ksToUnicode(int row, int col);

// The 2,350 precomposed syllables of KS X 1001 (rows 16 to 40), as offsets from U+AC00, in
// code order.
std::vector<int> ksSyllables();

// The 11,172 precomposed syllables U+AC00-U+D7A3, which must all be 16 wide.
bool unifontSyllables(const Unifont &uni, std::vector<Glyph> &out, std::string &err);

// Reads a table of syllable counts: one syllable (UTF-8) and its count a line, '#' starts a
// comment line. counts has an entry for each of the 11,172 syllables, offset from U+AC00.
bool loadSyllableCounts(const std::string &path, std::vector<long> &counts, std::string &err);

// Counts the precomposed syllables of UTF-8 text into counts (11,172 entries).
void countSyllables(const std::string &text, std::vector<long> &counts);

// Font slots the overrides file may name.
enum class FontId { HAN8, HAN212, ENGGD5, ENGMD3, IKS, ISPC };

struct Override {
    FontId font;
    int index;  // glyph number in the font
    Glyph rows; // 8-wide fonts use the high byte
    int line;   // line of the header in the file, for messages
};

// Glyph counts and set layouts, needed to turn "HAN8 vowel 3 ㅘ" into a glyph number.
int fontGlyphCount(FontId f);
int fontWidth(FontId f);

// Reads an overrides file. Format, '#' starts a comment line:
//   <FONT> <index>                         FONT: HAN8 HAN212 ENGGD5 ENGMD3 IKS ISPC
//   <FONT> initial|vowel|final <set> <jamo> (HAN8, HAN212; jamo a compatibility letter or 1-based)
// each followed by 16 rows of '.' and '#', 16 characters wide (8 for ENGGD5 and ENGMD3).
bool loadOverrides(const std::string &path, std::vector<Override> &out, std::string &err);

// Writes a glyph in the overrides format (header line left to the caller).
std::string glyphText(const Glyph &g, int width);

} // namespace fontsrc
