// UTF-8 to Johab through the C library's converter, one character at a time,
// so that a failure can be placed in its line.
#include "compiler/johab.h"

#include <cstdint>
#include <cstring>
#include <iconv.h>

static iconv_t JOHABCONV = (iconv_t)-1;

int JohabOpen(void) {
    if (JOHABCONV != (iconv_t)-1) return 1;
    JOHABCONV = iconv_open("JOHAB", "UTF-8");
    return JOHABCONV == (iconv_t)-1 ? -1 : 1;
}

static iconv_t BACKCONV = (iconv_t)-1;
static int backtried = 0;

void JohabClose(void) {
    if (JOHABCONV != (iconv_t)-1) iconv_close(JOHABCONV);
    JOHABCONV = (iconv_t)-1;
    if (BACKCONV != (iconv_t)-1) iconv_close(BACKCONV);
    BACKCONV = (iconv_t)-1;
    backtried = 0;
}

// The length of the well-formed UTF-8 sequence at `s` (at most `left` bytes)
// and its code point, or 0 when the bytes there are not UTF-8.
static size_t Utf8Sequence(const uint8_t *s, size_t left, long *cp) {
    size_t n;
    long v, min;

    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        n = 2, v = s[0] & 0x1F, min = 0x80;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        n = 3, v = s[0] & 0x0F, min = 0x800;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        n = 4, v = s[0] & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n > left) return 0;
    for (size_t i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

long Utf8ToJohab(const char *src, size_t len, char *dest, JOHABERROR_t *error) {
    const uint8_t *s = (const uint8_t *)src;
    size_t i = 0, out = 0;
    long col = 0;

    while (i < len) {
        col++;
        // The single-byte half is ASCII as it stands; the converter would
        // refuse the backslash, whose place it gives to the won sign.
        if (s[i] < 0x80) {
            dest[out++] = (char)s[i++];
            continue;
        }
        long cp = 0;
        size_t n = Utf8Sequence(s + i, len - i, &cp);
        if (n == 0) {
            error->column = col;
            error->code = -1;
            return -1;
        }
        char *inp = (char *)(src + i);
        char *outp = dest + out;
        size_t inleft = n, outleft = len - out;
        iconv(JOHABCONV, NULL, NULL, NULL, NULL);
        if (iconv(JOHABCONV, &inp, &inleft, &outp, &outleft) == (size_t)-1 || inleft != 0) {
            error->column = col;
            error->code = cp;
            return -1;
        }
        out = (size_t)(outp - dest);
        i += n;
    }
    return (long)out;
}

// The way back, opened on first use; it serves messages and the check of the
// characters a story shows, with or without --utf8.

static int BackOpen(void) {
    if (!backtried) {
        BACKCONV = iconv_open("UTF-8", "JOHAB");
        backtried = 1;
    }
    return BACKCONV == (iconv_t)-1 ? -1 : 1;
}

int JohabToUtf8(const char *src, char *dest, size_t size) {
    dest[0] = '\0';
    if (BackOpen() < 0 || size == 0) return -1;
    char *inp = (char *)src, *outp = dest;
    size_t inleft = strlen(src), outleft = size - 1;
    iconv(BACKCONV, NULL, NULL, NULL, NULL);
    if (iconv(BACKCONV, &inp, &inleft, &outp, &outleft) == (size_t)-1) {
        dest[0] = '\0';
        return -1;
    }
    *outp = '\0';
    return 1;
}

int JohabAssigned(unsigned char c1, unsigned char c2) {
    if (BackOpen() < 0) return -1;
    char in[2] = {(char)c1, (char)c2}, out[8];
    char *inp = in, *outp = out;
    size_t inleft = 2, outleft = sizeof out;
    iconv(BACKCONV, NULL, NULL, NULL, NULL);
    return iconv(BACKCONV, &inp, &inleft, &outp, &outleft) != (size_t)-1 && inleft == 0;
}
