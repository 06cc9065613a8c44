// Jamo sets for the composing Hangul fonts, derived from a font's precomposed syllables.
//
// The source draws every syllable as the OR of three jamo shapes, each drawn in several
// variants according to its neighbours. We recover those variants from the 11,172 syllables
// (factorise), then fill the slots of a font layout with the variants that serve the layout's
// composition rule best (fill). The rule itself lives in compose().
#pragma once

#include "hanlib/fonts/fontsrc.h"

#include <cstdint>
#include <map>
#include <vector>

namespace jamofit {

using fontsrc::Glyph;

constexpr int kSyllables = 11172;

// A jamo font layout: three set-selection tables of two rows (row 1 when the syllable has a
// final consonant) of 22 entries, and the number of initial, vowel and final sets.
struct Layout {
    uint8_t index[3][2][22];
    int sets[3];
    int glyphs() const { return sets[0] * 19 + sets[1] * 21 + sets[2] * 27; }
};

extern const Layout k8x4x4; // the player's font
extern const Layout k2x1x2; // the tools' font

// Jamo indices of a syllable (offset from U+AC00): initial 1..19, vowel 1..21, final 0..27.
struct Jamo {
    int initial, vowel, final;
};
Jamo splitSyllable(int syllable);

// Glyph number of each jamo's slot under the layout's rule; final is -1 without a final.
struct Slots {
    int initial, vowel, final;
};
Slots slotsOf(const Layout &lay, Jamo j);

Glyph glyphAt(const unsigned char *body, int index);
void putGlyph(unsigned char *body, int index, const Glyph &g);

// The syllable as the layout's composition rule draws it from the font body.
Glyph compose(const unsigned char *body, const Layout &lay, Jamo j);

// How closely a font body reproduces the source syllables over a set of syllables.
struct Figures {
    int count = 0;
    int identical = 0;
    double mean = 0; // pixels off per syllable
    int worst = 0;   // pixels off of the worst syllable
    int worstSyllable = -1;
};
Figures measure(const unsigned char *body, const Layout &lay, const std::vector<Glyph> &source,
                const std::vector<int> &syllables);

// The pixels of a syllable drawn wrong because a stroke moved by a pixel across its length:
// a pixel missing beside one added, where the stroke runs the other way (a bar a row off),
// not a stem cut short or run on. A reader notices these least.
Glyph moved(const Glyph &drawn, const Glyph &source);

// The source's jamo variants and which of them each syllable is made of.
struct Factorisation {
    std::vector<Glyph> variant;
    std::vector<int> jamo;                 // jamo index of each variant
    std::vector<int> group;                // 0 initial, 1 vowel, 2 final
    std::vector<std::array<int, 3>> parts; // per syllable: variant of initial, vowel, final (-1)
    int residual = 0; // pixels the variants fail to reproduce, over all syllables
    int sweeps = 0;
};
Factorisation factorise(const std::vector<Glyph> &source);

// Weights for the fit, per syllable: a base of one (less for a syllable outside KS X 1001),
// and a share by how often the syllable is written, from a table of counts: in all the
// counted text weighs corpusShare times as much as the 11,172 syllables alike.
std::vector<double> syllableWeights(const std::vector<long> &counts, double corpusShare);

// Fills the layout's slots from the variants, each syllable counting by its weight: first
// whole variants for initials and vowels, then pixel by pixel, so that the syllables written
// most are drawn exactly, the pixels that must be lost going to syllables already off, and
// then so that those are off by strokes moved a pixel rather than missing or doubled. Glyphs
// drawn by hand (glyph number -> bitmap) are kept as they are, and the others chosen to suit
// them.
std::vector<unsigned char> fill(const Factorisation &f, const std::vector<Glyph> &source,
                                const Layout &lay, const std::map<int, Glyph> &drawn,
                                const std::vector<double> &weight);

} // namespace jamofit
