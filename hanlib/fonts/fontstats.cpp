// fontstats: how closely the built-in Hangul fonts reproduce Unifont's syllables, and a
// rendering of a line of text in the built-in fonts.
//
//   fontstats [--unifont FILE]                 figures for both Hangul fonts: over the KS X 1001
//                                              syllables, over all, and over Korean text (the
//                                              syllable counts the fonts are fitted to)
//   fontstats --corpus FILE [--top N] [--tools]
//                                              figures over a UTF-8 text, and its N most
//                                              frequent syllables that differ from Unifont's
//   fontstats --render TEXT [--png FILE] [--tools]
//                                              TEXT (UTF-8) as ASCII art, or a PNG
//   fontstats --worst N [--tools]              the N worst KS X 1001 syllables, ours beside
//                                              Unifont's
//   fontstats --slots N [--tools]              the N jamo glyphs that cost the most pixels
//   fontstats --glyph FONT INDEX               a glyph in the overrides file's format
#include "hanlib/fonts/fontdata.h"
#include "hanlib/fonts/fontsrc.h"
#include "hanlib/fonts/jamofit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <png.h>
#include <sstream>
#include <string>
#include <vector>

using namespace fontsrc;
using jamofit::Layout;

namespace {

// A jamo font with the layout that numbers its glyphs. The two must match, because glyph numbers
// worked out from the layout index body directly.
struct HanFont {
    const char *name;
    const unsigned char *body;
    const Layout *layout;
};

const HanFont kPlayer = {"8x4x4 (_HAN8GD1_font)", _HAN8GD1_font, &jamofit::k8x4x4};
const HanFont kTools = {"2x1x2 (_HAN212GD1_font)", _HAN212GD1_font, &jamofit::k2x1x2};

std::vector<char32_t> decodeUtf8(const std::string &s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte alone sets the length: 0xEA means two more bytes and adds its own low four
        // bits. A sequence cut short by the end of the string still yields one code point, made
        // from the bytes that are there.
        int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        i++;
        for (int k = 0; k < n && i < s.size(); k++, i++)
            cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

// KS X 1001 symbol glyph of a code point, or -1.
int ksSymbolIndex(char32_t cp) {
    // Filled on the first call from all 1,128 cells; i = 94 is row 2, column 1. Unassigned cells
    // give 0 and are left out, and emplace keeps the lowest glyph number should a code point turn
    // up twice.
    static std::map<char32_t, int> table;
    if (table.empty())
        for (int i = 0; i < 1128; i++)
            if (char32_t u = ksToUnicode(i / 94 + 1, i % 94 + 1)) table.emplace(u, i);
    auto it = table.find(cp);
    return it == table.end() ? -1 : it->second;
}

// One line of text as cells of 8 or 16 pixels: Hangul syllables composed from the jamo font,
// ASCII from the English font, KS symbols from their font.
std::vector<Glyph> renderLine(const std::vector<char32_t> &text, const HanFont &font,
                              std::vector<int> &widths) {
    std::vector<Glyph> cells;
    for (char32_t cp : text) {
        // Starts blank, so a character that none of the fonts below holds becomes an empty 16-wide
        // cell.
        Glyph g{};
        int w = 16;
        if (cp >= 0xAC00 && cp <= 0xD7A3) {
            g = jamofit::compose(font.body, *font.layout, jamofit::splitSyllable(int(cp - 0xAC00)));
        } else if (cp < 128) {
            // Each Hangul font has its own English companion. The layout is recognised by its
            // address, so a HanFont must point at jamofit's own object and not at a copy.
            const unsigned char *e =
                (font.layout == &jamofit::k8x4x4 ? _ENGGD5_font : _ENGMD3_font) + size_t(cp) * 16;
            for (int r = 0; r < 16; r++)
                g[size_t(r)] = uint16_t(e[r] << 8);
            w = 8;
        } else if (int k = ksSymbolIndex(cp); k >= 0) {
            g = jamofit::glyphAt(_IKS_font, k);
        }
        // Both vectors grow together, so cell c has width widths[c]. widths is not cleared here
        // and must come in empty.
        cells.push_back(g);
        widths.push_back(w);
    }
    return cells;
}

// Black on white, each pixel drawn as a 2x2 block so that it is easy to read.
int writePng(const char *path, const std::vector<std::string> &rows) {
    const int scale = 2;
    // rows must hold 16 strings of equal length; the first one sets the width of the picture.
    const int width = int(rows[0].size());
    FILE *fp = std::fopen(path, "wb");
    if (!fp) {
        std::perror(path);
        return 1;
    }
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng reports an error by jumping back to this point with a nonzero result, so this has to
    // be in place before the calls below that can fail. The branch then frees the structures and
    // closes the file.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        std::fclose(fp);
        std::fprintf(stderr, "fontstats: cannot write %s\n", path);
        return 1;
    }
    png_init_io(p, fp);
    png_set_IHDR(p, info, png_uint_32(width * scale), 16 * scale, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<png_byte> line(size_t(width * scale));
    // Dividing both coordinates by scale repeats each pixel: output rows 0 and 1 both show glyph
    // row 0.
    for (int y = 0; y < 16 * scale; y++) {
        for (int i = 0; i < width * scale; i++)
            line[size_t(i)] = rows[size_t(y / scale)][size_t(i / scale)] == '#' ? 0 : 255;
        png_write_row(p, line.data());
    }
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    // Buffered data may reach the disk only at fclose, so a full disk can show up here first; its
    // result therefore decides the exit code.
    return std::fclose(fp) == 0 ? 0 : 1;
}

int renderText(const std::string &text, const HanFont &font, const char *png) {
    std::vector<int> widths;
    std::vector<Glyph> cells = renderLine(decodeUtf8(text), font, widths);
    int width = 0;
    for (int w : widths)
        width += w;
    // One grid of '.' and '#' serves both outputs: it is printed as it stands, or handed to
    // writePng.
    std::vector<std::string> rows(16, std::string(size_t(width), '.'));
    int x = 0;
    for (size_t c = 0; c < cells.size(); c++) {
        for (int y = 0; y < 16; y++)
            for (int i = 0; i < widths[c]; i++)
                if (pixel(cells[c], i, y)) rows[size_t(y)][size_t(x) + size_t(i)] = '#';
        // Cells are 8 or 16 wide, so the left edge of the next one is a running sum and not a
        // multiple of the index.
        x += widths[c];
    }
    if (!png) {
        for (const std::string &r : rows)
            std::printf("%s\n", r.c_str());
        return 0;
    }
    return writePng(png, rows);
}

// Takes an offset from U+AC00. The whole syllable block lies in the three-byte range of UTF-8, so
// the form is fixed: offset 0 gives 0xEA 0xB0 0x80. The closing 0 ends the string for the
// conversion on return.
std::string utf8(int syllable) {
    char32_t cp = char32_t(0xAC00 + syllable);
    char b[4] = {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F)), 0};
    return b;
}

// s is an offset from U+AC00 and indexes src directly, so src must hold the full block in code
// order. A result of 0 means the syllable is drawn exactly as in Unifont.
int syllableDistance(const HanFont &font, const std::vector<Glyph> &src, int s) {
    return distance(jamofit::compose(font.body, *font.layout, jamofit::splitSyllable(s)),
                    src[size_t(s)]);
}

// How closely a font draws text whose syllables were counted: the share of syllables, as
// they occur, drawn exactly as Unifont draws them, the mean of the pixels off, and the worst
// of the most frequent.
struct TextFigures {
    // Both count occurrences, not distinct syllables; byFrequency.size() gives the distinct ones.
    long count = 0, identical = 0;
    double mean = 0;
    std::vector<int> byFrequency; // syllables that occur, the most frequent first
    // These cover only the first kTopSyllables of byFrequency: the largest distance, the syllable
    // it belongs to, and how many lie more than kFewPixels off. The -1 stands until a first
    // syllable has been looked at.
    int worstOfTop = 0, worstOfTopSyllable = -1, offOfTop = 0;
};

constexpr int kTopSyllables = 200;
constexpr int kFewPixels = 4;

TextFigures measureText(const HanFont &font, const std::vector<Glyph> &src,
                        const std::vector<long> &counts) {
    TextFigures t;
    double pixels = 0;
    for (int s = 0; s < jamofit::kSyllables; s++) {
        long n = counts[size_t(s)];
        // Syllables that do not occur are not composed at all and stay out of byFrequency.
        if (!n) continue;
        int d = syllableDistance(font, src, s);
        t.count += n;
        t.identical += d == 0 ? n : 0;
        // Weighted by occurrence: a syllable 3 pixels off that occurs 10 times adds 30 here and 10
        // to count.
        pixels += double(d) * double(n);
        t.byFrequency.push_back(s);
    }
    // The list is built in code order and the sort is stable, so syllables with equal counts stay
    // in that order and the ranking is the same on each run.
    std::stable_sort(t.byFrequency.begin(), t.byFrequency.end(),
                     [&](int a, int b) { return counts[size_t(a)] > counts[size_t(b)]; });
    t.mean = t.count ? pixels / double(t.count) : 0;
    for (size_t i = 0; i < t.byFrequency.size() && i < kTopSyllables; i++) {
        int s = t.byFrequency[i], d = syllableDistance(font, src, s);
        t.offOfTop += d > kFewPixels;
        // The second test accepts the first syllable even at distance 0, so that a text drawn
        // perfectly still has a syllable to name as its worst.
        if (d > t.worstOfTop || t.worstOfTopSyllable < 0) {
            t.worstOfTop = d;
            t.worstOfTopSyllable = s;
        }
    }
    return t;
}

void printTextFigures(const char *label, const TextFigures &t) {
    // With nothing counted the percentage would divide by zero, and worstOfTopSyllable would still
    // be -1, which utf8 cannot encode.
    if (!t.count) {
        std::printf("  %-20s %7d: no Hangul syllables\n", label, 0);
        return;
    }
    std::printf("  %-20s %7ld: %6.2f %% identical, mean %.2f pixels off; of the %d most frequent, "
                "%d more than %d pixels off, worst %s %d pixels\n",
                label, t.count, 100.0 * double(t.identical) / double(t.count), t.mean,
                kTopSyllables, t.offOfTop, kFewPixels, utf8(t.worstOfTopSyllable).c_str(),
                t.worstOfTop);
}

void printFigures(const HanFont &font, const std::vector<Glyph> &src,
                  const std::vector<long> &counts) {
    // The offsets 0, 1, 2 and so on, so that measure can run over the whole block in the same way
    // as over the KS X 1001 list.
    std::vector<int> all(jamofit::kSyllables);
    for (int s = 0; s < jamofit::kSyllables; s++)
        all[size_t(s)] = s;
    std::printf("%s\n", font.name);
    for (auto &[label, set] :
         {std::pair{"KS X 1001 syllables", ksSyllables()}, std::pair{"all syllables", all}}) {
        // Here each syllable of the set weighs the same; only the Korean text line further down
        // weighs them by how often they occur.
        jamofit::Figures f = jamofit::measure(font.body, *font.layout, src, set);
        std::printf("  %-20s %7d: %6.2f %% identical, mean %.2f pixels off, worst %s "
                    "(U+%04X) %d pixels\n",
                    label, f.count, 100.0 * f.identical / f.count, f.mean,
                    utf8(f.worstSyllable).c_str(), unsigned(0xAC00 + f.worstSyllable), f.worst);
    }
    printTextFigures("Korean text", measureText(font, src, counts));
}

const char *const kGroupName[3] = {"initial", "vowel", "final"};

// Compatibility letters of the jamo, for the reasons below.
const char *const kJamo[3][27] = {{"ㄱ", "ㄲ", "ㄴ", "ㄷ", "ㄸ", "ㄹ", "ㅁ", "ㅂ", "ㅃ", "ㅅ", "ㅆ",
                                   "ㅇ", "ㅈ", "ㅉ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"},
                                  {"ㅏ", "ㅐ", "ㅑ", "ㅒ", "ㅓ", "ㅔ", "ㅕ", "ㅖ", "ㅗ", "ㅘ", "ㅙ",
                                   "ㅚ", "ㅛ", "ㅜ", "ㅝ", "ㅞ", "ㅟ", "ㅠ", "ㅡ", "ㅢ", "ㅣ"},
                                  {"ㄱ", "ㄲ", "ㄳ", "ㄴ", "ㄵ", "ㄶ", "ㄷ", "ㄹ", "ㄺ",
                                   "ㄻ", "ㄼ", "ㄽ", "ㄾ", "ㄿ", "ㅀ", "ㅁ", "ㅂ", "ㅄ",
                                   "ㅅ", "ㅆ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"}};

// Why a syllable cannot be drawn as Unifont draws it. For each of its jamo whose own shape
// (as Unifont draws the jamo there) lies where the pixels differ: the most written syllable
// (by the table of counts) that takes the jamo from the same glyph but whose jamo Unifont
// draws otherwise. The layout gives both one glyph, so at most one of them has its own shape.
std::string reason(const HanFont &font, const std::vector<Glyph> &src,
                   const jamofit::Factorisation &fac, const std::vector<long> &written, int s) {
    jamofit::Jamo j = jamofit::splitSyllable(s);
    jamofit::Slots sl = jamofit::slotsOf(*font.layout, j);
    // The pixels where our drawing and Unifont's disagree, whichever of the two has them set.
    Glyph diff = jamofit::compose(font.body, *font.layout, j) ^ src[size_t(s)];
    int glyph[3] = {sl.initial, sl.vowel, sl.final};
    int jamo[3] = {j.initial, j.vowel, j.final};
    std::string why;
    for (int k = 0; k < 3; k++) {
        // A negative glyph number means that the syllable lacks this part, such as a final.
        if (glyph[k] < 0) continue;
        // parts gives, for syllable s and part k, the index in variant of the shape taken as
        // Unifont's own for that jamo in that place.
        const Glyph &own = fac.variant[size_t(fac.parts[size_t(s)][size_t(k)])];
        // Widened by one pixel, so that a difference right beside the jamo's shape is put down to
        // it too. A jamo away from all the differences is not named.
        if (popcount(dilate(own) & diff) == 0) continue;
        int rival = -1;
        for (int t = 0; t < jamofit::kSyllables; t++) {
            jamofit::Slots ts = jamofit::slotsOf(*font.layout, jamofit::splitSyllable(t));
            int tg[3] = {ts.initial, ts.vowel, ts.final};
            // A rival has to use the same glyph of our font yet have another shape in Unifont.
            // This also rules out s itself.
            if (tg[k] != glyph[k] || fac.variant[size_t(fac.parts[size_t(t)][size_t(k)])] == own)
                continue;
            // The first candidate is taken even with a count of 0. After that only a strictly
            // higher count wins, so ties go to the lowest code.
            if (rival < 0 || written[size_t(t)] > written[size_t(rival)]) rival = t;
        }
        why += why.empty() ? "" : "; ";
        why += std::string(kGroupName[k]) + " " + kJamo[k][jamo[k] - 1];
        // Without a rival, all the syllables that use this glyph agree on the jamo's shape, so a
        // clash over it cannot be the reason.
        why += rival < 0 ? " drawn to suit the syllables around it"
                         : " takes its glyph with " + utf8(rival) + ", drawn otherwise there";
    }
    // Reached with an empty text when the differences lie near none of the syllable's jamo.
    return why.empty() ? "pixels traded with other syllables" : why;
}

int corpusFigures(const HanFont &font, const std::vector<Glyph> &src, const char *path, int top) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fontstats: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<long> counts;
    countSyllables(text.str(), counts);
    TextFigures t = measureText(font, src, counts);
    std::printf("%s over %s (%zu distinct syllables)\n", font.name, path, t.byFrequency.size());
    printTextFigures("syllables", t);
    // The list below has nothing to show for such a text, so the work of factorising is spared.
    if (!t.count) return 0;
    jamofit::Factorisation fac = jamofit::factorise(src);
    std::vector<long> written;
    std::string err;
    // reason ranks rivals by the general table of counts. If that cannot be read, the counts of
    // this text take its place and the report goes on.
    if (!loadSyllableCounts(QSK_SYLLABLE_COUNTS, written, err)) written = counts;
    int listed = 0;
    // Syllables drawn exactly are passed over without counting towards top, but i still advances.
    // The printed rank is therefore the place among all syllables of the text, and ranks may jump.
    for (size_t i = 0; i < t.byFrequency.size() && listed < top; i++) {
        int s = t.byFrequency[i], d = syllableDistance(font, src, s);
        if (!d) continue;
        // The heading comes out just before the first entry, and not at all when nothing differs.
        // The increment counts the entry itself.
        if (!listed++)
            std::printf("  the most frequent that differ (rank, count, pixels off, of them in a "
                        "stroke moved by one: why)\n");
        long n = counts[size_t(s)];
        Glyph drawn = jamofit::compose(font.body, *font.layout, jamofit::splitSyllable(s));
        std::printf("    %s %4zu %7ld (%5.2f %%) %2d %2d: %s\n", utf8(s).c_str(), i + 1, n,
                    100.0 * double(n) / double(t.count), d,
                    popcount(jamofit::moved(drawn, src[size_t(s)])),
                    reason(font, src, fac, written, s).c_str());
    }
    return 0;
}

void sideBySide(const Glyph &a, const Glyph &b) {
    for (int y = 0; y < 16; y++) {
        std::string l, r;
        for (int x = 0; x < 16; x++) {
            bool pa = pixel(a, x, y), pb = pixel(b, x, y);
            // On the left '#' is set in both, '+' only in a and '-' only in b; the right side
            // shows b alone.
            l += pa ? (pb ? '#' : '+') : (pb ? '-' : '.');
            r += pb ? '#' : '.';
        }
        std::printf("  %s   %s\n", l.c_str(), r.c_str());
    }
}

const char *const kGroup[3] = {"initial", "vowel", "final"};

// Undoes the glyph numbering: takes off whole groups, then splits the rest into set and 1-based
// jamo. With 8, 4 and 4 sets, glyph 224 loses the 152 initials; the remaining 72 is set 3 (63) and
// 9 more, so vowel 3 10.
void describeSlot(const Layout &lay, int glyph, int &group, int &set, int &jamo) {
    int counts[3] = {19, 21, 27};
    group = 0;
    while (group < 2 && glyph >= lay.sets[group] * counts[group]) {
        glyph -= lay.sets[group] * counts[group];
        group++;
    }
    set = glyph / counts[group];
    jamo = glyph % counts[group] + 1;
}

void worstSyllables(const HanFont &font, const std::vector<Glyph> &src, int n) {
    // Distance, negated, and syllable. An ascending sort then puts the worst first and keeps equal
    // distances in code order; the sign is turned back for printing.
    std::vector<std::pair<int, int>> d;
    for (int s : ksSyllables())
        d.emplace_back(
            -distance(jamofit::compose(font.body, *font.layout, jamofit::splitSyllable(s)),
                      src[size_t(s)]),
            s);
    std::sort(d.begin(), d.end());
    for (int i = 0; i < n && i < int(d.size()); i++) {
        int s = d[size_t(i)].second;
        jamofit::Jamo j = jamofit::splitSyllable(s);
        jamofit::Slots sl = jamofit::slotsOf(*font.layout, j);
        std::printf("U+%04X %d pixels off (ours: + extra, - missing; Unifont right); glyphs",
                    0xAC00 + s, -d[size_t(i)].first);
        // Lists the glyphs the syllable is made of, leaving out a part it does not have.
        for (int g : {sl.initial, sl.vowel, sl.final})
            if (g >= 0) {
                int group, set, jamo;
                describeSlot(*font.layout, g, group, set, jamo);
                std::printf(" %d (%s %d %d)", g, kGroup[group], set, jamo);
            }
        std::printf("\n");
        sideBySide(jamofit::compose(font.body, *font.layout, j), src[size_t(s)]);
    }
}

void costlySlots(const HanFont &font, const std::vector<Glyph> &src, int n) {
    std::map<int, std::pair<int, int>> cost; // glyph -> pixels off, syllables
    for (int s : ksSyllables()) {
        jamofit::Jamo j = jamofit::splitSyllable(s);
        int d = distance(jamofit::compose(font.body, *font.layout, j), src[size_t(s)]);
        if (!d) continue;
        jamofit::Slots sl = jamofit::slotsOf(*font.layout, j);
        for (int g : {sl.initial, sl.vowel, sl.final})
            if (g >= 0) {
                // The full distance is charged to each glyph of the syllable, as it is not split
                // between them. A syllable 6 pixels off with three glyphs adds 6 to each, so the
                // costs add up to more than the pixels that are really off.
                cost[g].first += d;
                cost[g].second++;
            }
    }
    // Negated cost and glyph number, so that the dearest glyph sorts first and ties go by glyph
    // number.
    std::vector<std::pair<int, int>> order;
    for (auto &[g, c] : cost)
        order.emplace_back(-c.first, g);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < n && i < int(order.size()); i++) {
        int g = order[size_t(i)].second, group, set, jamo;
        describeSlot(*font.layout, g, group, set, jamo);
        std::printf("glyph %3d (%s set %d jamo %2d): %5d pixels off in %4d imperfect syllables\n",
                    g, kGroup[group], set, jamo, cost[g].first, cost[g].second);
    }
}

// Prints a glyph of a built-in font and returns 0, or returns 2 for an unknown font name or a
// number outside the font.
int printGlyph(const char *font, const char *index) {
    struct {
        const char *name;
        const unsigned char *data;
        int count, bytes;
    } fonts[] = {{"HAN8", _HAN8GD1_font, 344, 32},  {"HAN212", _HAN212GD1_font, 113, 32},
                 {"ENGGD5", _ENGGD5_font, 128, 16}, {"ENGMD3", _ENGMD3_font, 128, 16},
                 {"IKS", _IKS_font, 1128, 32},      {"ISPC", _ISPC_font, 128, 32}};
    long i = std::strtol(index, nullptr, 0);
    for (auto &f : fonts)
        if (!std::strcmp(f.name, font) && i >= 0 && i < f.count) {
            Glyph g{};
            // A 32-byte glyph has two bytes a row, the high one first. A 16-byte glyph has one,
            // moved to the high byte, where pixel looks for its eight columns.
            for (int r = 0; r < 16; r++)
                g[size_t(r)] =
                    f.bytes == 32
                        ? uint16_t(f.data[i * 32 + 2L * r] << 8 | f.data[i * 32 + 2L * r + 1])
                        : uint16_t(f.data[i * 16 + long(r)] << 8);
            // The line above the rows is a valid overrides header, so the output can go into that
            // file as it stands and be edited there.
            std::printf("%s %ld\n%s", font, i, glyphText(g, f.bytes == 32 ? 16 : 8).c_str());
            return 0;
        }
    std::fprintf(stderr, "fontstats: no glyph %s %s\n", font, index);
    return 2;
}

// Returns 2 for main to pass on, which sets a wrong command line apart from a file that could not
// be read or written, for which the code is 1.
int usage() {
    std::fprintf(stderr, "usage: fontstats [--unifont FILE] [--tools] [--render TEXT [--png FILE]"
                         " | --corpus FILE [--top N] | --worst N | --slots N"
                         " | --glyph FONT INDEX]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::string unifont = QSK_UNIFONT_HEX;
    const char *render = nullptr, *png = nullptr, *glyphFont = nullptr, *glyphIndex = nullptr;
    const char *corpus = nullptr;
    int worst = 0, slots = 0, top = 20;
    const HanFont *font = &kPlayer;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option that lacks its value fails its own test, runs down the chain and ends in
        // usage.
        bool more = i + 1 < argc;
        if (a == "--unifont" && more)
            unifont = argv[++i];
        else if (a == "--render" && more)
            render = argv[++i];
        else if (a == "--png" && more)
            png = argv[++i];
        else if (a == "--corpus" && more)
            corpus = argv[++i];
        else if (a == "--top" && more)
            top = std::atoi(argv[++i]);
        else if (a == "--worst" && more)
            worst = std::atoi(argv[++i]);
        else if (a == "--slots" && more)
            slots = std::atoi(argv[++i]);
        else if (a == "--glyph" && i + 2 < argc) {
            glyphFont = argv[++i];
            glyphIndex = argv[++i];
        } else if (a == "--tools")
            font = &kTools;
        else
            return usage();
    }
    // These two draw from the built-in fonts alone, so they come before the Unifont file is loaded
    // and work without it. If both are given, the glyph wins.
    if (glyphFont) return printGlyph(glyphFont, glyphIndex);
    if (render) return renderText(render, *font, png);

    Unifont uni;
    std::string err;
    std::vector<Glyph> src;
    // The order matters: the syllables are copied out of the map that load fills. All the modes
    // below compare against src.
    if (!uni.load(unifont, err) || !unifontSyllables(uni, src, err)) {
        std::fprintf(stderr, "fontstats: %s\n", err.c_str());
        return 1;
    }
    if (corpus) return corpusFigures(*font, src, corpus, top);
    // A number of zero or less has the same effect as leaving the option out. With both options
    // given, --worst comes first.
    if (worst > 0)
        worstSyllables(*font, src, worst);
    else if (slots > 0)
        costlySlots(*font, src, slots);
    else {
        std::vector<long> counts;
        if (!loadSyllableCounts(QSK_SYLLABLE_COUNTS, counts, err)) {
            std::fprintf(stderr, "fontstats: %s\n", err.c_str());
            return 1;
        }
        // Both fonts are always reported here, so --tools makes no difference without one of the
        // other modes.
        printFigures(kPlayer, src, counts);
        printFigures(kTools, src, counts);
    }
    return 0;
}
