// Colours: the logical colour map, the palette registers and the DAC,
// reached through the video BIOS.
#include "hanlib/hanlib.h"
#include "pc/dos.h"

int16_t _colormap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void hsetallcolormap(void) {
    if (_hmaxcolor == 1) {
        _colormap[0] = 0;
        for (int i = 1; i < 16; i++)
            _colormap[i] = 1;
    } else if (_hmaxcolor == 15 || _hmaxcolor == 255) {
        for (int i = 0; i < 16; i++)
            _colormap[i] = (int16_t)i;
    }
}

int16_t hgetpalette(int16_t i) {
    if (_hmaxcolor != 15 || _isega || i < 0 || i > 15) return -1;
    union REGS r = {};
    r.x.ax = 0x1007;
    r.h.bl = (uint8_t)i;
    int86(0x10, &r, &r);
    return r.h.bh;
}

// The DAC registers there are in the current mode; the EGA has no DAC.
static int _dacregister(int16_t reg) {
    if (_isega || reg < 0) return 0;
    return (_hmaxcolor == 15 && reg <= 63) || (_hmaxcolor == 255 && reg <= 255);
}

void hsetrgbpalette(int16_t reg, const rgbpalette_t *rgb) {
    if (!_dacregister(reg)) return;
    union REGS r = {};
    r.x.ax = 0x1010;
    r.x.bx = (uint16_t)reg;
    r.h.dh = (uint8_t)(rgb->red >> 2);
    r.h.ch = (uint8_t)(rgb->green >> 2);
    r.h.cl = (uint8_t)(rgb->blue >> 2);
    int86(0x10, &r, &r);
}

void hgetrgbpalette(int16_t reg, rgbpalette_t *rgb) {
    if (!_dacregister(reg)) return;
    union REGS r = {};
    r.x.ax = 0x1015;
    r.x.bx = (uint16_t)reg;
    int86(0x10, &r, &r);
    rgb->red = (uint8_t)(r.h.dh << 2);
    rgb->green = (uint8_t)(r.h.ch << 2);
    rgb->blue = (uint8_t)(r.h.cl << 2);
}

void hresetpalette(void) {
    // Palette registers 0-15, then the overscan colour.
    static unsigned char table[17] = {0,    1,    2,    3,    4,    5,    0x14, 7, 0x38,
                                      0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0};
    if (_hmaxcolor != 15) return;
    union REGS r = {};
    struct SREGS s = {};
    r.x.ax = 0x1002;
    r.x.dx = 0;
    s.buffer = table;
    int86x(0x10, &r, &r, &s);
}
