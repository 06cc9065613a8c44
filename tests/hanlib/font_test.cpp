// Glyph composition from the window's fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"

namespace {

// A jamo body in which every glyph names itself: glyph n holds n + 1 as a
// 16-bit number in bytes 0-1 (initial group), 2-3 (vowel group) or 4-5
// (final group), so the OR of one glyph of each group can be read back.
std::vector<unsigned char> namedbody(int initial, int medial, int final) {
    int groups[3] = {initial * 19, medial * 21, final * 27};
    std::vector<unsigned char> body((groups[0] + groups[1] + groups[2]) * 32, 0);
    int n = 0;
    for (int g = 0; g < 3; g++)
        for (int i = 0; i < groups[g]; i++, n++) {
            body[n * 32 + 2 * g] = (unsigned char)((n + 1) >> 8);
            body[n * 32 + 2 * g + 1] = (unsigned char)(n + 1);
        }
    return body;
}

// The glyph numbers a composed glyph was made of (-1: none).
struct Parts {
    int initial, vowel, final;
};
Parts partsof(const unsigned char *g) {
    return {((g[0] << 8) | g[1]) - 1, ((g[2] << 8) | g[3]) - 1, ((g[4] << 8) | g[5]) - 1};
}

class FontTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = _CW;
        memset(&win_, 0, sizeof win_);
        _CW = &win_;
    }
    void TearDown() override {
        _CW = saved_;
        _hputhanja = nullptr;
    }
    Parts compose(unsigned char c1, unsigned char c2) {
        hancode_t code;
        _code->decode(&code, c1, c2);
        unsigned char g[32];
        memset(g, 0xAA, sizeof g);
        EXPECT_EQ(_hmakefont(g, &code, 32), 0);
        for (int i = 6; i < 32; i++)
            EXPECT_EQ(g[i], 0) << "byte " << i;
        return partsof(g);
    }
    window_t win_;
    window_t *saved_ = nullptr;
};

struct SyllableCase {
    unsigned char c1, c2;
    const char *name;
    Parts parts;
};

// Glyph numbers worked out by hand from the set-selection tables.
TEST_F(FontTest, SyllablesPickTheirSetsIn8x4x4) {
    std::vector<unsigned char> body = namedbody(8, 4, 4);
    hanfontinfo_t font = {nullptr, body.data(), _fontindex8x4x4, 8, 4, 4};
    win_.HAN = &font;
    const SyllableCase cases[] = {
        {0xD0, 0x65, "han", {113, 215, 239}},   // initial set 5, vowel set 3, final set 0
        {0x88, 0x61, "ga", {0, 152, -1}},       // sets 0 and 0, no final
        {0x84, 0x41, "fill", {-1, -1, -1}},     // nothing at all
        {0x8D, 0xC2, "kkwak", {134, 224, 236}}, // sets 7, 3, 0
        {0xA2, 0xA1, "mwo", {82, 187, -1}},     // sets 4, 1
        {0xC4, 0x61, "ka", {15, 152, -1}},      // initial k: vowel set 0
        {0xC4, 0x62, "kak", {110, 194, 236}},   // initial k with a final: vowel set 2
        {0xB7, 0x61, "eu", {30, 191, -1}},      // sets 1, 1
        {0xB7, 0x65, "eun", {125, 233, 320}},   // sets 6, 3, 3
        {0x84, 0x45, "fill-n", {-1, -1, 320}},  // final after the fill vowel: set 3
        {0x84, 0xE1, "fill-eo", {-1, 177, -1}}, // vowel after the fill initial: set 1
        {0x96, 0xE1, "dwi", {79, 189, -1}},     // sets 4, 1
        {0x89, 0xE5, "gwaen", {133, 204, 293}}, // sets 7, 2, 2
        {0xD2, 0xE9, "hwil", {151, 231, 270}},  // sets 7, 3, 1
    };
    for (const SyllableCase &t : cases) {
        SCOPED_TRACE(t.name);
        Parts p = compose(t.c1, t.c2);
        EXPECT_EQ(p.initial, t.parts.initial);
        EXPECT_EQ(p.vowel, t.parts.vowel);
        EXPECT_EQ(p.final, t.parts.final);
    }
}

TEST_F(FontTest, SyllablesPickTheirSetsIn2x1x2) {
    std::vector<unsigned char> body = namedbody(2, 1, 2);
    hanfontinfo_t font = {nullptr, body.data(), _fontindex2x1x2, 2, 1, 2};
    win_.HAN = &font;
    const SyllableCase cases[] = {
        {0xD0, 0x65, "han", {18, 38, 62}},
        {0xD2, 0x81, "hu", {37, 51, -1}},
        {0xD2, 0x85, "hun", {37, 51, 89}},
    };
    for (const SyllableCase &t : cases) {
        SCOPED_TRACE(t.name);
        Parts p = compose(t.c1, t.c2);
        EXPECT_EQ(p.initial, t.parts.initial);
        EXPECT_EQ(p.vowel, t.parts.vowel);
        EXPECT_EQ(p.final, t.parts.final);
    }
}

TEST_F(FontTest, BuiltInDescriptorsUseTheBuiltInGlyphs) {
    EXPECT_EQ(_han8gd1.header, nullptr);
    EXPECT_EQ(_han8gd1.body, _HAN8GD1_font);
    EXPECT_EQ(_han8gd1.fontindex, _fontindex8x4x4);
    EXPECT_EQ(_han212gd1.body, _HAN212GD1_font);
    EXPECT_EQ(_han212gd1.fontindex, _fontindex2x1x2);
    EXPECT_EQ(_han8gd1.initial * 19 + _han8gd1.medial * 21 + _han8gd1.final * 27, 344);
    EXPECT_EQ(_han212gd1.initial * 19 + _han212gd1.medial * 21 + _han212gd1.final * 27, 113);

    // 한 from the real font is exactly the OR of its three jamo glyphs.
    win_.HAN = &_han8gd1;
    hancode_t code;
    _code->decode(&code, 0xD0, 0x65);
    unsigned char g[32];
    ASSERT_EQ(_hmakefont(g, &code, 32), 0);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(g[i], _HAN8GD1_font[113 * 32 + i] | _HAN8GD1_font[215 * 32 + i] |
                            _HAN8GD1_font[239 * 32 + i]);
}

TEST_F(FontTest, WithoutAHangulFontSyllablesAreBlank) {
    hancode_t code;
    _code->decode(&code, 0xD0, 0x65);
    unsigned char g[32];
    memset(g, 0xAA, sizeof g);
    EXPECT_EQ(_hmakefont(g, &code, 32), 0);
    for (unsigned char b : g)
        EXPECT_EQ(b, 0);
}

// A flat 16x16 font whose glyph n starts with the bytes n >> 8, n.
std::vector<unsigned char> flatfont(int count) {
    std::vector<unsigned char> f(count * 32, 0);
    for (int n = 0; n < count; n++) {
        f[n * 32] = (unsigned char)(n >> 8);
        f[n * 32 + 1] = (unsigned char)n;
        f[n * 32 + 31] = 0x5A;
    }
    return f;
}

TEST_F(FontTest, SymbolsAndGraphicsComeFromTheirFonts) {
    std::vector<unsigned char> kss = flatfont(1128), hgr = flatfont(128);
    struct {
        unsigned char c1, c2;
        int glyph; // -1: blank
        bool withfonts;
    } cases[] = {
        {0xD9, 0xA1, 94, true},   {0xDE, 0xFE, 1127, true}, {0xD4, 0xB3, 0x33, true},
        {0xD4, 0xFA, 0x7A, true}, {0xD9, 0xA1, -1, false},  {0xD4, 0xB3, -1, false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(t.c1) << " " << int(t.c2));
        win_.KSS = t.withfonts ? kss.data() : nullptr;
        win_.HGR = t.withfonts ? hgr.data() : nullptr;
        hancode_t code;
        _code->decode(&code, t.c1, t.c2);
        unsigned char g[32];
        memset(g, 0xAA, sizeof g);
        ASSERT_EQ(_hmakefont(g, &code, 32), 0);
        if (t.glyph < 0) {
            for (unsigned char b : g)
                EXPECT_EQ(b, 0);
        } else {
            EXPECT_EQ((g[0] << 8) | g[1], t.glyph);
            EXPECT_EQ(g[31], 0x5A);
        }
    }
}

int hanjacalls;
int16_t hanjaindex, hanjasize;
void fakehanja(unsigned char *buffer, int16_t index, int16_t size) {
    hanjacalls++;
    hanjaindex = index;
    hanjasize = size;
    buffer[0] = 0x77;
}

TEST_F(FontTest, HanjaComesFromTheHook) {
    hancode_t code;
    _code->decode(&code, 0xF9, 0xFE);
    unsigned char g[32];
    memset(g, 0xAA, sizeof g);
    ASSERT_EQ(_hmakefont(g, &code, 32), 0);
    for (unsigned char b : g)
        EXPECT_EQ(b, 0); // no hook: blank

    hanjacalls = 0;
    _hputhanja = fakehanja;
    ASSERT_EQ(_hmakefont(g, &code, 32), 0);
    EXPECT_EQ(hanjacalls, 1);
    EXPECT_EQ(hanjaindex, 4887);
    EXPECT_EQ(hanjasize, 32);
    EXPECT_EQ(g[0], 0x77);
}

TEST_F(FontTest, InvalidCodesReportMinusOneAndLeaveTheBuffer) {
    std::vector<unsigned char> body = namedbody(8, 4, 4);
    hanfontinfo_t font = {nullptr, body.data(), _fontindex8x4x4, 8, 4, 4};
    win_.HAN = &font;
    const unsigned char codes[][2] = {{0x83, 0x61}, {0xD9, 0x7F}, {0xD4, 0x41}};
    for (const auto &c : codes) {
        hancode_t code;
        _code->decode(&code, c[0], c[1]);
        unsigned char g[32];
        memset(g, 0xAA, sizeof g);
        EXPECT_EQ(_hmakefont(g, &code, 32), -1);
        for (unsigned char b : g)
            EXPECT_EQ(b, 0xAA);
    }
}

TEST_F(FontTest, SingleByteGlyphsByCode) {
    unsigned char eng[128 * 16], aux[94 * 16], egr[128 * 16];
    struct {
        bool withaux, withegr, witheng;
        unsigned char c;
        unsigned char *expect;
    } cases[] = {
        {false, false, true, 0x41, eng + 0x41 * 16},
        {false, false, true, 0x00, eng},
        {true, false, true, 0x41, aux + 0x20 * 16},
        {true, false, true, 0x21, aux},
        {true, false, true, 0x7E, aux + 93 * 16},
        {true, false, true, 0x20, eng + 0x20 * 16}, // the space stays with ENG
        {true, false, true, 0x7F, eng + 0x7F * 16},
        {false, true, true, 0x80, egr},
        {false, true, true, 0xFF, egr + 0x7F * 16},
        {false, false, true, 0x80, nullptr}, // no EGR font
        {false, false, false, 0x41, nullptr},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(t.c) << " aux " << t.withaux);
        win_.ENG = t.witheng ? eng : nullptr;
        win_.AUX = t.withaux ? aux : nullptr;
        win_.EGR = t.withegr ? egr : nullptr;
        EXPECT_EQ(_emakefont(t.c, 16), t.expect);
    }
}

TEST_F(FontTest, RegisteringFontsSetsTheCurrentWindow) {
    unsigned char eng[16], hgr[32], kss[32];
    registerengfont(eng);
    registerhgrfont(hgr);
    registerkssfont(kss);
    registerhanfont(&_han8gd1);
    EXPECT_EQ(win_.ENG, eng);
    EXPECT_EQ(win_.HGR, hgr);
    EXPECT_EQ(win_.KSS, kss);
    EXPECT_EQ(win_.HAN, &_han8gd1);
    EXPECT_EQ(_han8gd1.body, _HAN8GD1_font); // a complete descriptor is left alone
}

TEST_F(FontTest, AFontFileImageCompletesItsDescriptor) {
    // Image: tables from byte 22 (whose first word is the distance to the
    // glyphs), set counts in bytes 26-28, glyphs 22 + distance on.
    std::vector<unsigned char> body = namedbody(2, 1, 2);
    const int distance = 3 * 2 * 22;
    std::vector<unsigned char> image(22 + distance + body.size(), 0);
    memcpy(&image[22], _fontindex2x1x2, sizeof _fontindex2x1x2);
    image[22] = distance & 0xFF;
    image[23] = distance >> 8;
    image[26] = 2;
    image[27] = 1;
    image[28] = 2;
    memcpy(&image[22 + distance], body.data(), body.size());
    hanfontinfo_t font = {image.data(), nullptr, nullptr, 0, 0, 0};

    registerhanfont(&font);
    EXPECT_EQ(win_.HAN, &font);
    EXPECT_EQ(font.body, image.data() + 22 + distance);
    EXPECT_EQ((unsigned char *)font.fontindex, image.data() + 22);
    EXPECT_EQ(font.initial, 2);
    EXPECT_EQ(font.medial, 1);
    EXPECT_EQ(font.final, 2);

    // The overwritten table entries (bytes 22, 23, 26-28) do not matter for
    // 후: its vowel ㅜ is column 14 of the initial table, row 0.
    Parts p = compose(0xD2, 0x81);
    EXPECT_EQ(p.initial, 37);
    EXPECT_EQ(p.vowel, 51);
}

} // namespace
