#include "hanlib/fonts/jamofit.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace jamofit {

using fontsrc::distance;
using fontsrc::popcount;

// Vowel indices used below.
enum { WA = 10, WAE = 11, OE = 12, U = 14, WEO = 15, WE = 16, WI = 17, YU = 18, UI = 20 };
// Initial and final indices used below.
enum { KIYEOK = 1, CIEUC = 13, KHIEUKH = 16, NIEUN_F = 4 };

static constexpr uint8_t X = 0xFF;

const Layout k8x4x4 = {
    {
        // initial set by vowel: fill, ㅏ..ㅖ, ㅗ, ㅘㅙㅚ, ㅛ, ㅜ, ㅝㅞㅟ, ㅠ, ㅡ, ㅢ, ㅣ
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
         {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5}},
        // vowel set by initial: ㄱ and ㅋ apart from the rest
        {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, X, X},
         {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, X, X}},
        // final set by vowel
        {{3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1},
         {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1}},
    },
    {8, 4, 4},
};

const Layout k2x1x2 = {
    {
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, X},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, X}},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
    },
    {2, 1, 2},
};

// U+AC00 + (initial * 21 + vowel) * 28 + final, the jamo in the same order as our indices.
Jamo splitSyllable(int s) {
    return {s / 588 + 1, s % 588 / 28 + 1, s % 28};
}

Slots slotsOf(const Layout &lay, Jamo j) {
    int has = j.final != 0;
    Slots s;
    s.initial = lay.index[0][has][j.vowel] * 19 + j.initial - 1;
    int base = lay.sets[0] * 19;
    s.vowel = base + lay.index[1][has][j.initial] * 21 + j.vowel - 1;
    base += lay.sets[1] * 21;
    s.final = has ? base + lay.index[2][1][j.vowel] * 27 + j.final - 1 : -1;
    return s;
}

Glyph glyphAt(const unsigned char *body, int index) {
    Glyph g;
    const unsigned char *p = body + size_t(index) * 32;
    for (int r = 0; r < 16; r++)
        g[size_t(r)] = uint16_t(p[size_t(2 * r)] << 8 | p[size_t(2 * r + 1)]);
    return g;
}

void putGlyph(unsigned char *body, int index, const Glyph &g) {
    unsigned char *p = body + size_t(index) * 32;
    for (int r = 0; r < 16; r++) {
        p[size_t(2 * r)] = uint8_t(g[size_t(r)] >> 8);
        p[size_t(2 * r + 1)] = uint8_t(g[size_t(r)]);
    }
}

Glyph compose(const unsigned char *body, const Layout &lay, Jamo j) {
    Slots s = slotsOf(lay, j);
    Glyph g = glyphAt(body, s.initial) | glyphAt(body, s.vowel);
    if (s.final >= 0) g = g | glyphAt(body, s.final);
    return g;
}

Figures measure(const unsigned char *body, const Layout &lay, const std::vector<Glyph> &source,
                const std::vector<int> &syllables) {
    Figures f;
    long total = 0;
    for (int s : syllables) {
        int d = distance(compose(body, lay, splitSyllable(s)), source[size_t(s)]);
        f.count++;
        f.identical += d == 0;
        total += d;
        if (d > f.worst || f.worstSyllable < 0) {
            f.worst = d;
            f.worstSyllable = s;
        }
    }
    f.mean = f.count ? double(total) / f.count : 0;
    return f;
}

// The contexts in which the source draws a jamo differently. Initials follow the player's
// eight sets, except that before ㅘㅙㅚㅢ and before ㅝㅞㅟ (with a final) they differ, and ㅈ
// before ㅜ or ㅠ with a final has a shape of its own; vowels depend on whether the initial is
// ㄱ or ㅋ and on the final (none, ㄴ, other); finals on the vowel.
static int initialContext(Jamo j) {
    int c = k8x4x4.index[0][j.final != 0][j.vowel];
    if (c == 7 && (j.vowel == WEO || j.vowel == WE || j.vowel == WI)) c = 8;
    if (j.initial == CIEUC && j.final != 0 && (j.vowel == U || j.vowel == YU)) c = 9;
    return c;
}

static int vowelContext(Jamo j) {
    int k = j.initial == KIYEOK || j.initial == KHIEUKH;
    int f = j.final == 0 ? 0 : j.final == NIEUN_F ? 1 : 2;
    return k * 3 + f;
}

static bool bit(const Glyph &g, int p) {
    return (g[size_t(p >> 4)] >> (15 - (p & 15))) & 1;
}

static void setBit(Glyph &g, int p, bool on) {
    uint16_t m = uint16_t(1u << (15 - (p & 15)));
    uint16_t &r = g[size_t(p >> 4)];
    r = on ? uint16_t(r | m) : uint16_t(r & ~m);
}

Factorisation factorise(const std::vector<Glyph> &source) {
    Factorisation f;
    f.parts.resize(kSyllables);
    std::map<std::array<int, 3>, int> ids; // (group, jamo, context) -> variant
    auto variantOf = [&](int group, int jamo, int ctx) {
        auto [it, added] = ids.try_emplace({group, jamo, ctx}, int(f.variant.size()));
        if (added) {
            f.variant.emplace_back();
            f.variant.back().fill(0xFFFF);
            f.jamo.push_back(jamo);
            f.group.push_back(group);
        }
        return it->second;
    };
    for (int s = 0; s < kSyllables; s++) {
        Jamo j = splitSyllable(s);
        f.parts[size_t(s)] = {variantOf(0, j.initial, initialContext(j)),
                              variantOf(1, j.vowel, vowelContext(j)),
                              j.final ? variantOf(2, j.final, j.vowel) : -1};
    }
    // Uses of each variant, and the start: the pixels every syllable using it has.
    size_t nv = f.variant.size();
    std::vector<std::vector<int>> uses(nv);
    for (int s = 0; s < kSyllables; s++)
        for (int v : f.parts[size_t(s)])
            if (v >= 0) {
                uses[size_t(v)].push_back(s);
                f.variant[size_t(v)] = f.variant[size_t(v)] & source[size_t(s)];
            }

    // Pixel by pixel, give each variant the value with fewer errors over its syllables, the
    // others held, until nothing changes.
    auto others = [&](int s, int v, int p) {
        for (int w : f.parts[size_t(s)])
            if (w >= 0 && w != v && bit(f.variant[size_t(w)], p)) return true;
        return false;
    };
    for (int p = 0; p < 256; p++) {
        for (int sweep = 0; sweep < 64; sweep++) {
            bool changed = false;
            for (size_t v = 0; v < nv; v++) {
                int err0 = 0, err1 = 0;
                for (int s : uses[v]) {
                    bool t = bit(source[size_t(s)], p);
                    err0 += others(s, int(v), p) != t;
                    err1 += !t;
                }
                bool cur = bit(f.variant[v], p);
                bool want = err1 < err0 ? true : err0 < err1 ? false : cur;
                if (want != cur) {
                    setBit(f.variant[v], p, want);
                    changed = true;
                }
            }
            f.sweeps = std::max(f.sweeps, sweep + 1);
            if (!changed) break;
        }
    }

    // Drop pixels a syllable also gets from another of its jamo, where no syllable loses the
    // pixel by it. A pixel is given up first by the variant whose jamo owns it least: the one
    // whose variants, counted by use, draw that pixel least often. So a stroke stays with the
    // jamo that draws it everywhere, not with a neighbour that happens to share it.
    std::map<std::pair<int, int>, std::vector<size_t>> family; // (group, jamo) -> variants
    for (size_t v = 0; v < nv; v++)
        family[{f.group[v], f.jamo[v]}].push_back(v);
    std::vector<double> owned(nv);
    std::vector<size_t> order(nv);
    std::vector<int> cover(kSyllables);
    for (int p = 0; p < 256; p++) {
        for (auto &[key, members] : family) {
            double on = 0, all = 0;
            for (size_t v : members) {
                all += double(uses[v].size());
                on += bit(f.variant[v], p) ? double(uses[v].size()) : 0;
            }
            for (size_t v : members)
                owned[v] = all > 0 ? on / all : 0;
        }
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return owned[a] != owned[b] ? owned[a] < owned[b] : uses[a].size() < uses[b].size();
        });
        for (int s = 0; s < kSyllables; s++) {
            cover[size_t(s)] = 0;
            for (int w : f.parts[size_t(s)])
                cover[size_t(s)] += w >= 0 && bit(f.variant[size_t(w)], p);
        }
        for (size_t v : order) {
            if (!bit(f.variant[v], p)) continue;
            bool shared = std::all_of(uses[v].begin(), uses[v].end(),
                                      [&](int s) { return cover[size_t(s)] >= 2; });
            if (!shared) continue;
            setBit(f.variant[v], p, false);
            for (int s : uses[v])
                cover[size_t(s)]--;
        }
    }

    f.residual = 0;
    for (int s = 0; s < kSyllables; s++) {
        Glyph g{};
        for (int w : f.parts[size_t(s)])
            if (w >= 0) g = g | f.variant[size_t(w)];
        f.residual += distance(g, source[size_t(s)]);
    }
    return f;
}

// A syllable outside KS X 1001 is seldom written; it counts for less than one inside.
constexpr double kRareWeight = 0.2;

std::vector<double> syllableWeights(const std::vector<long> &counts, double corpusShare) {
    double total = 0;
    for (long c : counts)
        total += double(c);
    std::vector<double> w(kSyllables, kRareWeight);
    for (int s : fontsrc::ksSyllables())
        w[size_t(s)] = 1.0;
    if (total > 0)
        for (size_t s = 0; s < w.size() && s < counts.size(); s++)
            w[s] += corpusShare * kSyllables * double(counts[s]) / total;
    return w;
}

Glyph moved(const Glyph &drawn, const Glyph &source) {
    Glyph both = drawn & source, missing = source ^ both, extra = drawn ^ both;
    auto across = [](const Glyph &g) { // the pixels above and below
        Glyph n{};
        for (int r = 0; r < 16; r++)
            n[size_t(r)] =
                uint16_t((r > 0 ? g[size_t(r - 1)] : 0) | (r < 15 ? g[size_t(r + 1)] : 0));
        return n;
    };
    auto along = [](const Glyph &g) { // the pixels left and right
        Glyph n;
        for (int r = 0; r < 16; r++)
            n[size_t(r)] = uint16_t(g[size_t(r)] << 1 | g[size_t(r)] >> 1);
        return n;
    };
    Glyph m = missing & ((across(extra) & along(source)) | (along(extra) & across(source)));
    Glyph e = extra & ((across(missing) & along(drawn)) | (along(missing) & across(drawn)));
    return m | e;
}

namespace {

// Pixels of the rest of the syllable that a jamo touches or covers, and those it covers.
int contact(const Glyph &jamo, const Glyph &rest) {
    return popcount(fontsrc::dilate(jamo) & rest);
}
int overlap(const Glyph &jamo, const Glyph &rest) {
    return popcount(jamo & rest);
}

// Penalties per pixel of contact and of overlap beyond the source's own, on top of the
// pixels that differ: jamo that newly touch, or run into each other, make a syllable hard
// to read even when few pixels differ.
constexpr int kContactPenalty = 1;
constexpr int kOverlapPenalty = 2;

// What a syllable costs drawn so: being off at all counts most, so that the pixels a syllable
// must lose go to syllables that are off already; each pixel counts a little, and being more
// than a few pixels off counts again. Where moves are cheap, a pixel of a stroke moved by one
// counts a quarter: a reader notices a bar a row off less than a stroke missing or doubled.
constexpr double kPixelCost = 0.1;
constexpr double kMovedShare = 0.25;
constexpr int kFewPixels = 4;
constexpr double kManyPixelsCost = 1.0;
double syllableCost(const Glyph &drawn, const Glyph &source, bool movesCheap) {
    int d = distance(drawn, source);
    if (d == 0) return 0;
    double seen = movesCheap ? d - (1 - kMovedShare) * popcount(moved(drawn, source)) : d;
    return 1 + kPixelCost * seen + (d > kFewPixels ? kManyPixelsCost : 0);
}

// Rounds of the pixel search, its passes of flips with their neighbours, and the least
// change in cost that counts.
constexpr int kRefineRounds = 4;
constexpr int kKickPasses = 3;
constexpr double kEpsilon = 1e-9;

struct Filler {
    const Factorisation &f;
    const std::vector<Glyph> &source;
    const Layout &lay;
    std::vector<Slots> slots;            // per syllable
    std::vector<std::vector<int>> users; // per glyph: syllables composed through it
    std::vector<Glyph> body;

    std::vector<bool> fixed;                  // per glyph: drawn by hand, left as it is
    const std::vector<double> &weight;        // per syllable
    std::vector<std::vector<int>> neighbours; // per glyph: the glyphs it meets in a syllable

    Filler(const Factorisation &f_, const std::vector<Glyph> &src, const Layout &l,
           const std::vector<double> &w)
        : f(f_), source(src), lay(l), slots(kSyllables), users(size_t(l.glyphs())),
          body(size_t(l.glyphs())), fixed(size_t(l.glyphs())), weight(w) {
        for (int s = 0; s < kSyllables; s++) {
            slots[size_t(s)] = slotsOf(lay, splitSyllable(s));
            Slots &sl = slots[size_t(s)];
            for (int g : {sl.initial, sl.vowel, sl.final})
                if (g >= 0) users[size_t(g)].push_back(s);
        }
        neighbours.resize(size_t(l.glyphs()));
        for (int g = 0; g < l.glyphs(); g++) {
            std::set<int> meet;
            for (int s : users[size_t(g)]) {
                const Slots &sl = slots[size_t(s)];
                for (int h : {sl.initial, sl.vowel, sl.final})
                    if (h >= 0 && h != g) meet.insert(h);
            }
            neighbours[size_t(g)].assign(meet.begin(), meet.end());
        }
    }

    // Which part of a syllable a glyph serves: 0 initial, 1 vowel, 2 final.
    int groupOf(int glyph) const {
        int a = lay.sets[0] * 19, b = a + lay.sets[1] * 21;
        return glyph < a ? 0 : glyph < b ? 1 : 2;
    }

    Glyph rest(int s, int group) const {
        const Slots &sl = slots[size_t(s)];
        Glyph g{};
        if (group != 0) g = g | body[size_t(sl.initial)];
        if (group != 1) g = g | body[size_t(sl.vowel)];
        if (group != 2 && sl.final >= 0) g = g | body[size_t(sl.final)];
        return g;
    }

    Glyph sourceRest(int s, int group) const {
        Glyph g{};
        for (int k = 0; k < 3; k++) {
            int v = f.parts[size_t(s)][size_t(k)];
            if (k != group && v >= 0) g = g | f.variant[size_t(v)];
        }
        return g;
    }

    // Final slots: the per-pixel majority of the variants they stand for, each counted as
    // often as a syllable uses it through the slot.
    void fillFinal(int glyph) {
        double acc[256] = {}, total = 0;
        for (int s : users[size_t(glyph)]) {
            const Glyph &v = f.variant[size_t(f.parts[size_t(s)][2])];
            total += weight[size_t(s)];
            for (int p = 0; p < 256; p++)
                if (bit(v, p)) acc[p] += weight[size_t(s)];
        }
        Glyph g{};
        for (int p = 0; p < 256; p++)
            setBit(g, p, acc[p] * 2 > total);
        body[size_t(glyph)] = g;
    }

    // Initial and vowel slots: the whole variant of that jamo that costs least, a syllable's
    // cost counted in pixels, with the contact and overlap penalties on top.
    bool pickWhole(int glyph) {
        const std::vector<int> &us = users[size_t(glyph)];
        if (us.empty()) return false;
        int group = groupOf(glyph);
        int jamo = group == 0 ? splitSyllable(us[0]).initial : splitSyllable(us[0]).vowel;
        double best = 0;
        int bestV = -1;
        for (size_t v = 0; v < f.variant.size(); v++) {
            if (f.group[v] != group || f.jamo[v] != jamo) continue;
            const Glyph &c = f.variant[v];
            double cost = 0;
            for (int s : us) {
                Glyph r = rest(s, group);
                int own = f.parts[size_t(s)][size_t(group)];
                int extra = contact(c, r) - contact(f.variant[size_t(own)], sourceRest(s, group));
                int over = overlap(c, r) - overlap(f.variant[size_t(own)], sourceRest(s, group));
                cost +=
                    weight[size_t(s)] *
                    (syllableCost(c | r, source[size_t(s)], false) / kPixelCost +
                     kContactPenalty * std::max(0, extra) + kOverlapPenalty * std::max(0, over));
            }
            if (bestV < 0 || cost < best) {
                best = cost;
                bestV = int(v);
            }
        }
        if (body[size_t(glyph)] == f.variant[size_t(bestV)]) return false;
        body[size_t(glyph)] = f.variant[size_t(bestV)];
        return true;
    }

    // Start from the variant most used through each slot.
    void start(int glyph) {
        std::map<int, double> use;
        int group = groupOf(glyph);
        for (int s : users[size_t(glyph)])
            use[f.parts[size_t(s)][size_t(group)]] += weight[size_t(s)];
        int best = -1;
        for (auto [v, w] : use)
            if (best < 0 || w > use[best]) best = v;
        if (best >= 0) body[size_t(glyph)] = f.variant[size_t(best)];
    }

    // One pixel of every glyph, on or off, so that the syllables cost least with their other
    // pixels held (price: what each syllable loses by having this pixel wrong). A descent over
    // single flips, then each glyph flipped in turn with its neighbours brought back into line
    // around it, kept where that pays: this moves a stroke from one glyph to the many that
    // share its syllables, which no single flip can. Returns whether the pixel changed.
    bool searchPixel(int p, const std::vector<double> &price) {
        int n = lay.glyphs();
        std::vector<char> target(kSyllables), on(static_cast<size_t>(n));
        std::vector<int> lit(kSyllables); // glyphs of the syllable that draw the pixel
        for (int g = 0; g < n; g++)
            on[size_t(g)] = bit(body[size_t(g)], p);
        for (int s = 0; s < kSyllables; s++) {
            const Slots &sl = slots[size_t(s)];
            target[size_t(s)] = bit(source[size_t(s)], p);
            lit[size_t(s)] = on[size_t(sl.initial)] + on[size_t(sl.vowel)] +
                             (sl.final >= 0 ? on[size_t(sl.final)] : 0);
        }
        std::vector<int> candidates; // glyphs that may draw the pixel to any use
        for (int g = 0; g < n; g++) {
            if (fixed[size_t(g)]) continue;
            bool useful = on[size_t(g)];
            for (int s : users[size_t(g)])
                useful |= target[size_t(s)] != 0;
            if (useful) candidates.push_back(g);
        }
        auto delta = [&](int g) { // the change in cost of flipping glyph g
            double d = 0;
            for (int s : users[size_t(g)]) {
                double w = target[size_t(s)] ? price[size_t(s)] : -price[size_t(s)];
                if (on[size_t(g)] && lit[size_t(s)] == 1) d += w;
                if (!on[size_t(g)] && lit[size_t(s)] == 0) d -= w;
            }
            return d;
        };
        std::vector<int> flipped;
        auto flip = [&](int g) {
            on[size_t(g)] = !on[size_t(g)];
            for (int s : users[size_t(g)])
                lit[size_t(s)] += on[size_t(g)] ? 1 : -1;
            flipped.push_back(g);
        };
        auto descend = [&](const std::vector<int> &among, int except) {
            double gain = 0;
            for (bool again = true; again;) {
                again = false;
                for (int g : among) {
                    if (g == except || fixed[size_t(g)]) continue;
                    double d = delta(g);
                    if (d < -kEpsilon) {
                        flip(g);
                        gain += d;
                        again = true;
                    }
                }
            }
            return gain;
        };
        double gain = descend(candidates, -1);
        for (int pass = 0; pass < kKickPasses; pass++) {
            bool kept = false;
            for (int g : candidates) {
                flipped.clear();
                double d = delta(g);
                flip(g);
                d += descend(neighbours[size_t(g)], g);
                if (d < -kEpsilon) {
                    gain += d;
                    kept = true;
                    continue;
                }
                std::vector<int> undo;
                undo.swap(flipped);
                for (size_t i = undo.size(); i-- > 0;)
                    flip(undo[i]);
            }
            if (!kept) break;
        }
        if (gain > -kEpsilon) return false;
        for (int g : candidates)
            setBit(body[size_t(g)], p, on[size_t(g)]);
        return true;
    }

    // Rounds over the pixels until none improves, each syllable priced by its own weight and
    // by what having the pixel wrong adds to its cost, its other pixels as they are.
    void refinePixels(bool movesCheap) {
        std::vector<Glyph> drawn(kSyllables);
        std::vector<double> price(kSyllables);
        auto compose = [&] {
            for (int s = 0; s < kSyllables; s++) {
                const Slots &sl = slots[size_t(s)];
                Glyph g = body[size_t(sl.initial)] | body[size_t(sl.vowel)];
                drawn[size_t(s)] = sl.final >= 0 ? g | body[size_t(sl.final)] : g;
            }
        };
        compose();
        for (int round = 0; round < kRefineRounds; round++) {
            bool improved = false;
            for (int p = 0; p < 256; p++) {
                for (int s = 0; s < kSyllables; s++) {
                    const Glyph &src = source[size_t(s)];
                    double w = weight[size_t(s)];
                    if (drawn[size_t(s)] == src) { // the usual case, and a quick one
                        price[size_t(s)] = w * (1 + kPixelCost);
                        continue;
                    }
                    Glyph right = drawn[size_t(s)], wrong = right;
                    setBit(right, p, bit(src, p));
                    setBit(wrong, p, !bit(src, p));
                    price[size_t(s)] = w * (syllableCost(wrong, src, movesCheap) -
                                            syllableCost(right, src, movesCheap));
                }
                if (searchPixel(p, price)) {
                    improved = true;
                    compose();
                }
            }
            if (!improved) break;
        }
    }

    void run() {
        int n = lay.glyphs();
        for (int g = 0; g < n; g++) {
            if (fixed[size_t(g)]) continue;
            if (groupOf(g) == 2)
                fillFinal(g);
            else
                start(g);
        }
        for (int round = 0; round < 8; round++) {
            bool changed = false;
            for (int g = 0; g < n; g++)
                if (groupOf(g) != 2 && !fixed[size_t(g)]) changed |= pickWhole(g);
            if (!changed) break;
        }
        // First which syllables are drawn exactly, then how the others are off.
        refinePixels(false);
        refinePixels(true);
    }
};

} // namespace

std::vector<unsigned char> fill(const Factorisation &f, const std::vector<Glyph> &source,
                                const Layout &lay, const std::map<int, Glyph> &drawn,
                                const std::vector<double> &weight) {
    Filler filler(f, source, lay, weight);
    for (auto &[g, glyph] : drawn) {
        filler.body[size_t(g)] = glyph;
        filler.fixed[size_t(g)] = true;
    }
    filler.run();
    std::vector<unsigned char> out(size_t(lay.glyphs()) * 32);
    for (int g = 0; g < lay.glyphs(); g++)
        putGlyph(out.data(), g, filler.body[size_t(g)]);
    return out;
}

} // namespace jamofit
