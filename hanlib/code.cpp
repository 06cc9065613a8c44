// Johab code conversion: the jamo field tables and the code set that splits
// a double-byte character into its code record and builds it back.
#include "hanlib/hancode.h"

#define XX 0xFF

// 5-bit field value -> jamo index; XX where the value is not a jamo.
unsigned char _codetbl_COMMON[3][32] = {
    // initial consonant: 1 = fill, 2..20 = the 19 consonants
    {XX, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
     15, 16, 17, 18, 19, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX},
    // vowel: 2 = fill; 3..7, 10..15, 18..23, 26..29 = the 21 vowels
    {XX, XX, 0,  1,  2,  3,  4,  5,  XX, XX, 6,  7,  8,  9,  10, 11,
     XX, XX, 12, 13, 14, 15, 16, 17, XX, XX, 18, 19, 20, 21, XX, XX},
    // final consonant: 1 = none, 2..17 and 19..29 = the 27 finals
    {XX, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
     15, 16, XX, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, XX, XX},
};

// Jamo index -> field value.
unsigned char _invcodetbl_COMMON_initial[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
unsigned char _invcodetbl_COMMON_medial[22] = {2,  3,  4,  5,  6,  7,  10, 11, 12, 13, 14,
                                               15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
unsigned char _invcodetbl_COMMON_final[28] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                              11, 12, 13, 14, 15, 16, 17, 19, 20, 21,
                                              22, 23, 24, 25, 26, 27, 28, 29};

#undef XX

unsigned char _HGR1st = 0xD4;
unsigned char _HGR2nd = 0x80;

// Position 0..187 of a second byte in a symbol or Hanja row, or -1.
static int16_t rowpos(unsigned char c2) {
    if (c2 >= 0x31 && c2 <= 0x7E) return (int16_t)(c2 - 0x31);
    if (c2 >= 0x91 && c2 <= 0xFE) return (int16_t)(c2 - 0x43);
    return -1;
}

static void KSSM_decode(hancode_t *code, unsigned char c1, unsigned char c2) {
    code->c1 = c1;
    code->c2 = c2;
    code->initial = 0;
    code->medial = 0;
    code->final = 0;
    code->index = 0;

    if (c1 == _HGR1st) {
        if (c2 < _HGR2nd) {
            code->type = 0;
        } else {
            code->type = 4;
            code->index = (int16_t)(c2 - _HGR2nd);
        }
        return;
    }
    if ((c1 >= 0xD9 && c1 <= 0xDE) || (c1 >= 0xE0 && c1 <= 0xF9)) {
        int16_t t = rowpos(c2);
        if (t < 0) {
            code->type = 0;
            return;
        }
        if (c1 <= 0xDE) {
            code->type = 3;
            code->index = (int16_t)((c1 - 0xD9) * 188 + t);
        } else {
            code->type = 2;
            code->index = (int16_t)((c1 - 0xE0) * 188 + t);
        }
        return;
    }

    // A syllable: 1 bit, then three 5-bit fields.
    unsigned char i = _codetbl_COMMON[0][(c1 >> 2) & 0x1F];
    unsigned char v = _codetbl_COMMON[1][((c1 & 0x03) << 3) | (c2 >> 5)];
    unsigned char f = _codetbl_COMMON[2][c2 & 0x1F];
    code->type = (i == 0xFF || v == 0xFF || f == 0xFF) ? 0 : 1;
    code->initial = (unsigned char)(0x80 + i);
    code->medial = (unsigned char)(0xA0 + v);
    code->final = (unsigned char)(0xC0 + f);
}

static void KSSM_encode(unsigned char *c1, unsigned char *c2, const hancode_t *code) {
    // Anything that does not make a valid code comes out as two spaces.
    *c1 = ' ';
    *c2 = ' ';
    switch (code->type) {
    case 1: {
        unsigned i = (unsigned char)(code->initial - 0x80);
        unsigned v = (unsigned char)(code->medial - 0xA0);
        unsigned f = (unsigned char)(code->final - 0xC0);
        if (i >= sizeof _invcodetbl_COMMON_initial || v >= sizeof _invcodetbl_COMMON_medial ||
            f >= sizeof _invcodetbl_COMMON_final)
            return;
        unsigned fi = _invcodetbl_COMMON_initial[i];
        unsigned fv = _invcodetbl_COMMON_medial[v];
        unsigned ff = _invcodetbl_COMMON_final[f];
        *c1 = (unsigned char)(0x80 | (fi << 2) | (fv >> 3));
        *c2 = (unsigned char)((fv << 5) | ff);
        return;
    }
    case 2:
    case 3: {
        int16_t rows = code->type == 2 ? 26 : 6;
        if (code->index < 0 || code->index >= rows * 188) return;
        unsigned base = code->type == 2 ? 0xE0 : 0xD9;
        unsigned t = 0x31 + code->index % 188;
        if (t > 0x7E) t += 0x12;
        *c1 = (unsigned char)(base + code->index / 188);
        *c2 = (unsigned char)t;
        return;
    }
    case 4:
        if (code->index < 0 || code->index > 0xFF - _HGR2nd) return;
        *c1 = _HGR1st;
        *c2 = (unsigned char)(code->index + _HGR2nd);
        return;
    default:
        return;
    }
}

codeset_t _code_KSSM = {KSSM_decode, KSSM_encode};
codeset_t *_code = &_code_KSSM;
