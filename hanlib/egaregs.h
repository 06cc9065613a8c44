// Inside the planar driver: the adapter registers it programs, and the cut
// at the screen's edges that keeps every access inside display memory.
#pragma once

#include <cstdint>

#include "pc/dos.h"

enum : uint8_t {
    SEQ_MAPMASK = 2, // sequencer: planes that writes reach
    GC_SETRESET = 0, // graphics controller: fill colour
    GC_ENABLESR = 1, // planes that take the fill colour
    GC_ROTATE = 3,   // data rotate count and function
    GC_READMAP = 4,  // plane that reads return
    GC_MODE = 5,     // write mode (bits 0-1), read mode (bit 3)
    GC_BITMASK = 8,  // pixels a write may change
};

// Index in the low byte, data in the high byte: one 16-bit output.
static inline void _gcreg(uint8_t index, uint8_t value) {
    outport(0x3CE, ((unsigned)value << 8) | index);
}

static inline void _seqreg(uint8_t index, uint8_t value) {
    outport(0x3C4, ((unsigned)value << 8) | index);
}

// Cuts the area (x, y, w by h) at the screen's edges (0, 0, _pxmax, _pymax)
// in place; 0 when nothing of it is on the screen.
int16_t _screenclip(int16_t *x, int16_t *y, int16_t *w, int16_t *h);

// The area a drawing primitive may touch: first the clip window when
// clipping is on, then the screen's edges in every case.
int16_t _drawclip(int16_t *x, int16_t *y, int16_t *w, int16_t *h);
