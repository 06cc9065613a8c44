// Pictures with a clear colour: a block drawn so that its pixels of one
// colour leave the screen as it was, for figures and faces over a
// background. The screen under the block is read into a block of the same
// size, the picture's other pixels are laid into it, and the result is drawn
// as any block is.
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "screen/screen.h"

// Planes 3, 2, 1, 0 one after another, each `h` rows of the block's row
// length, the row's first pixel at the block's bit offset.
int16_t BlockPixel(const unsigned char *b, int16_t x, int16_t y) {
    int16_t h = _getword(b + 2), bitoff = _getword(b + 4), rowlen = _getword(b + 6);
    int32_t bit = bitoff + x;
    int16_t colour = 0;
    for (int16_t p = 0; p < 4; p++) {
        const unsigned char *row = b + 8 + ((int32_t)p * h + y) * rowlen;
        if (row[bit >> 3] & (0x80 >> (bit & 7))) colour |= (int16_t)(8 >> p);
    }
    return colour;
}

void SetBlockPixel(unsigned char *b, int16_t x, int16_t y, int16_t colour) {
    int16_t h = _getword(b + 2), bitoff = _getword(b + 4), rowlen = _getword(b + 6);
    int32_t bit = bitoff + x;
    for (int16_t p = 0; p < 4; p++) {
        unsigned char *at = b + 8 + ((int32_t)p * h + y) * rowlen + (bit >> 3);
        unsigned char mask = (unsigned char)(0x80 >> (bit & 7));
        if (colour & (8 >> p))
            *at |= mask;
        else
            *at &= (unsigned char)~mask;
    }
}

int16_t BlockHasColour(const unsigned char *block, int16_t colour) {
    int16_t w = _getword(block), h = _getword(block + 2);
    for (int16_t y = 0; y < h; y++)
        for (int16_t x = 0; x < w; x++)
            if (BlockPixel(block, x, y) == colour) return 1;
    return 0;
}

int16_t PutClearImage(int16_t x, int16_t y, const unsigned char *block, int16_t clear) {
    if (!himagefits(block, -1)) return -1;
    int16_t w = _getword(block), h = _getword(block + 2);
    // The rectangle hputimage draws the block in: a negative second corner is a size.
    int32_t size = himagesize(x, y, (int16_t)-w, (int16_t)-h);
    unsigned char *under = size > 0 ? (unsigned char *)farmalloc((unsigned long)size) : NULL;
    if (under == NULL) return -1;
    hgetimage(x, y, (int16_t)-w, (int16_t)-h, under);
    int16_t uw = _getword(under), uh = _getword(under + 2);
    for (int16_t j = 0; j < h && j < uh; j++)
        for (int16_t i = 0; i < w && i < uw; i++) {
            int16_t c = BlockPixel(block, i, j);
            if (c != clear) SetBlockPixel(under, i, j, c);
        }
    hputimage(x, y, under);
    farfree(under);
    return 0;
}
