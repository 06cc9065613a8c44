// The band behind the message text: a solid or a shaded rectangle of one
// colour laid over the picture, so that text can be read over any picture.
// The rectangle is read, its pixels changed and drawn back in one block.
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "screen/screen.h"

int16_t DrawBand(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t mode, int16_t colour) {
    if (mode != BAND_SHADED && mode != BAND_SOLID) return 0;
    int32_t size = himagesize(x1, y1, x2, y2);
    unsigned char *block = size > 0 ? (unsigned char *)farmalloc((unsigned long)size) : NULL;
    if (block == NULL) return -1;
    hgetimage(x1, y1, x2, y2, block);
    int16_t w = _getword(block), h = _getword(block + 2);
    for (int16_t j = 0; j < h; j++)
        for (int16_t i = 0; i < w; i++)
            // The chequer is of the screen's pixels, wherever the band begins.
            if (mode == BAND_SOLID || ((x1 + i + y1 + j) & 1) == 0)
                SetBlockPixel(block, i, j, colour);
    hputimage(x1, y1, block);
    farfree(block);
    return 0;
}
