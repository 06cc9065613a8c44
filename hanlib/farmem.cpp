// Far-memory helpers: copying and ORing glyph bytes, and stepping a block's
// segment base. Flat memory stands in for segmented far memory here.
#include <cstring>

#include "hanlib/hanlib.h"

void farmemcpy(void *dst, const void *src, uint16_t n) {
    unsigned char *d = (unsigned char *)dst;
    const unsigned char *s = (const unsigned char *)src;
    memcpy(d, s, n & ~1u); // the words
    if (n & 1) d[n - 1] = s[n - 1];
}

void farmemadd(void *dst, const void *src, uint16_t n) {
    unsigned char *d = (unsigned char *)dst;
    const unsigned char *s = (const unsigned char *)src;
    for (uint16_t i = 0; i < n; i++)
        d[i] |= s[i];
}

// In flat memory a segment base is a host pointer: 0x1000 paragraphs on.
unsigned char *_incseg_ds(unsigned char *segbase) {
    return segbase + 0x10000;
}
const unsigned char *_incseg_ds(const unsigned char *segbase) {
    return segbase + 0x10000;
}
unsigned char *_incseg_es(unsigned char *segbase) {
    return segbase + 0x10000;
}
