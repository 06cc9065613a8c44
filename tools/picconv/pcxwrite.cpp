// PCX encoding: the 128-byte header with the palette, then each row as four
// plane lines (plane 0 first, the leftmost pixel in the top bit), each line
// run-length encoded on its own.
#include <cstdlib>
#include <cstring>

#include "tools/picconv/pcxwrite.h"

static void _putword(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// One plane line of `n` bytes as runs: a byte of the value 0xC0 and above,
// or a repeated one, goes as a count (0xC0 + 1 to 63) and the byte.
static size_t _putline(const uint8_t *line, size_t n, uint8_t *out) {
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i])
            run++;
        if (run > 1 || line[i] >= 0xC0) out[o++] = (uint8_t)(0xC0 | run);
        out[o++] = line[i];
        i += run;
    }
    return o;
}

size_t pcxencode(const uint8_t *pixels, int16_t width, int16_t height,
                 const rgbpalette_t palette[16], uint8_t **out) {
    // Plane lines hold an even number of bytes, as the format asks.
    const size_t bplin = (size_t)((width + 15) / 16 * 2);
    // At worst every byte of a line takes two.
    uint8_t *buf = (uint8_t *)malloc(128 + (size_t)height * 4 * bplin * 2);
    uint8_t *line = (uint8_t *)malloc(bplin);
    *out = NULL;
    if (buf == NULL || line == NULL) {
        free(buf);
        free(line);
        return 0;
    }
    memset(buf, 0, 128);
    buf[0] = 10; // manufacturer
    buf[1] = 5;  // version: with a palette
    buf[2] = 1;  // run-length encoded
    buf[3] = 1;  // one bit a pixel in each plane
    _putword(buf + 8, (uint16_t)(width - 1));
    _putword(buf + 10, (uint16_t)(height - 1));
    _putword(buf + 12, 72);
    _putword(buf + 14, 72);
    memcpy(buf + 16, palette, 48);
    buf[65] = 4; // planes
    _putword(buf + 66, (uint16_t)bplin);
    _putword(buf + 68, 1); // colour
    size_t o = 128;
    for (int16_t y = 0; y < height; y++) {
        const uint8_t *row = pixels + (size_t)y * width;
        for (int plane = 0; plane < 4; plane++) {
            memset(line, 0, bplin);
            for (int16_t x = 0; x < width; x++)
                if (row[x] >> plane & 1) line[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
            o += _putline(line, bplin, buf + o);
        }
    }
    free(line);
    *out = buf;
    return o;
}
