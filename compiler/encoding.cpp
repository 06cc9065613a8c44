// Telling a script's encoding from its bytes, and CP949 to UTF-8 through the
// C library's converter.
#include "compiler/encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

static iconv_t CP949CONV = (iconv_t)-1; // CP949 to UTF-8
static iconv_t KSCONV = (iconv_t)-1;    // Johab to EUC-KR: is a syllable one of KS X 1001?
static int cp949tried = 0, kstried = 0;

const char *EncodingName(int encoding) {
    switch (encoding) {
    case ENC_UTF8:
        return "UTF-8";
    case ENC_CP949:
        return "CP949 (EUC-KR)";
    case ENC_JOHAB:
        return "Johab";
    default:
        return "ASCII";
    }
}

void EncodingClose(void) {
    if (CP949CONV != (iconv_t)-1) iconv_close(CP949CONV);
    if (KSCONV != (iconv_t)-1) iconv_close(KSCONV);
    CP949CONV = KSCONV = (iconv_t)-1;
    cp949tried = kstried = 0;
}

static int Cp949Open(void) {
    if (!cp949tried) CP949CONV = iconv_open("UTF-8", "CP949");
    cp949tried = 1;
    return CP949CONV != (iconv_t)-1;
}

// The offset of the first byte of `s` that does not begin a well-formed
// UTF-8 sequence, or `len`.
static size_t Utf8Length(const uint8_t *s, size_t len) {
    size_t i = 0;
    while (i < len) {
        uint8_t b = s[i];
        size_t n;
        uint32_t v, min;
        if (b < 0x80) {
            i++;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 2, v = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3, v = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4, v = b & 0x07, min = 0x10000;
        } else {
            return i;
        }
        if (n > len - i) return i;
        for (size_t k = 1; k < n; k++) {
            if ((s[i + k] & 0xC0) != 0x80) return i;
            v = (v << 6) | (s[i + k] & 0x3F);
        }
        if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return i;
        i += n;
    }
    return len;
}

// A two-byte code in the ranges Johab gives its characters: Hangul, the
// display library's graphics characters, symbols and Hanja.
static int JohabPair(uint8_t c1, uint8_t c2) {
    if (c1 >= 0x84 && c1 <= 0xD3) return (c2 >= 0x41 && c2 <= 0x7E) || (c2 >= 0x81 && c2 <= 0xFE);
    if (c1 == 0xD4) return c2 >= 0x31 && c2 <= 0xFE && c2 != 0x7F;
    if ((c1 >= 0xD8 && c1 <= 0xDE) || (c1 >= 0xE0 && c1 <= 0xF9))
        return (c2 >= 0x31 && c2 <= 0x7E) || (c2 >= 0x91 && c2 <= 0xFE);
    return 0;
}

// 1 when the Johab syllable c1 c2 is one of the 2350 of KS X 1001, which
// everyday text keeps to.
static int CommonSyllable(uint8_t c1, uint8_t c2) {
    if (!kstried) KSCONV = iconv_open("EUC-KR", "JOHAB");
    kstried = 1;
    if (KSCONV == (iconv_t)-1) return 0;
    char in[2] = {(char)c1, (char)c2}, out[8];
    char *inp = in, *outp = out;
    size_t inleft = 2, outleft = sizeof out;
    iconv(KSCONV, NULL, NULL, NULL, NULL);
    return iconv(KSCONV, &inp, &inleft, &outp, &outleft) != (size_t)-1 && inleft == 0;
}

// How far the text reads as Johab, and how many of its syllables are common.
static size_t JohabLength(const uint8_t *s, size_t len, long *common) {
    *common = 0;
    for (size_t i = 0; i < len;) {
        if (s[i] < 0x80) {
            i++;
            continue;
        }
        if (i + 1 >= len || !JohabPair(s[i], s[i + 1])) return i;
        if (s[i] <= 0xD3 && CommonSyllable(s[i], s[i + 1])) (*common)++;
        i += 2;
    }
    return len;
}

// How far the text reads as CP949, and how many of its syllables are the
// common ones, which EUC-KR codes in rows 0xB0 to 0xC8.
static size_t Cp949Length(const uint8_t *s, size_t len, long *common) {
    *common = 0;
    for (size_t i = 0; i + 1 < len; i++)
        if (s[i] >= 0x80) {
            if (s[i] >= 0xB0 && s[i] <= 0xC8 && s[i + 1] >= 0xA1 && s[i + 1] <= 0xFE) (*common)++;
            i++;
        }
    if (!Cp949Open()) return 0;
    char out[4096];
    char *inp = (char *)s;
    size_t inleft = len;
    iconv(CP949CONV, NULL, NULL, NULL, NULL);
    while (inleft > 0) {
        char *outp = out;
        size_t outleft = sizeof out;
        if (iconv(CP949CONV, &inp, &inleft, &outp, &outleft) == (size_t)-1 && errno != E2BIG)
            return len - inleft;
    }
    return len;
}

int DetectEncoding(const char *text, size_t len, size_t *bad, int *utf8) {
    const uint8_t *s = (const uint8_t *)text;
    size_t i = 0;
    while (i < len && s[i] < 0x80)
        i++;
    if (i == len) return ENC_ASCII;
    if (len >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) return ENC_UTF8;
    size_t u8 = Utf8Length(s, len);
    if (u8 == len) return ENC_UTF8;
    long johabcommon, cp949common;
    size_t johab = JohabLength(s, len, &johabcommon);
    size_t cp949 = Cp949Length(s, len, &cp949common);
    if (johab == len && cp949 == len) return johabcommon > cp949common ? ENC_JOHAB : ENC_CP949;
    if (johab == len) return ENC_JOHAB;
    if (cp949 == len) return ENC_CP949;
    *utf8 = u8 >= johab && u8 >= cp949;
    *bad = *utf8 ? u8 : johab > cp949 ? johab : cp949;
    return -1;
}

long Cp949ToUtf8(const char *src, size_t len, char **dest, size_t *cap, size_t *bad) {
    if (!Cp949Open()) {
        *bad = 0;
        return -1;
    }
    // A CP949 character takes at most 3 bytes of UTF-8 for its 2.
    size_t need = 2 * len + 1;
    if (*cap < need) {
        char *grown = (char *)realloc(*dest, need);
        if (grown == NULL) return -2;
        *dest = grown;
        *cap = need;
    }
    char *inp = (char *)src, *outp = *dest;
    size_t inleft = len, outleft = *cap - 1;
    iconv(CP949CONV, NULL, NULL, NULL, NULL);
    if (iconv(CP949CONV, &inp, &inleft, &outp, &outleft) == (size_t)-1) {
        *bad = len - inleft;
        return -1;
    }
    *outp = '\0';
    return (long)(outp - *dest);
}
