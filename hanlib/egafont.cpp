// Glyph blitters of the EGA/VGA planar driver: a glyph bitmap painted at a
// screen position in the foreground colour, on the background colour (copy)
// or over the screen (OR). All twelve cell geometries share one engine.
//
// The copy blitters load the latches with the background once and then, on a
// VGA, let write mode 3 pick foreground or latched background bit by bit from
// the glyph byte; on an EGA the glyph byte goes into the Bit Mask instead.
// Partial bytes at the cell's edges are read just before they are written so
// that the latches hold the pixels beside the cell.
//
// A cell that is not wholly on the screen (or, with clipping on, inside the
// clip rectangle) is drawn pixel by pixel and cut at the edges, so nothing is
// ever written beside the screen or outside display memory.
#include "pc/dos.h"
#include <cstddef>

#include "hanlib/hanlib.h"

namespace {

enum : uint8_t { GC_SETRESET = 0, GC_ENABLESR = 1, GC_MODE = 5, GC_BITMASK = 8 };

inline void gc(uint8_t index, uint8_t value) {
    outport(0x3CE, (unsigned)(value << 8) | index);
}

// Read (loading the latches) and write back one display byte.
inline void rmw(unsigned off, uint8_t value) {
    (void)peekb(_dispseg, off);
    pokeb(_dispseg, off, value);
}

struct cell_t {
    const unsigned char *glyph;
    int16_t w, h, bpr; // glyph pixels across and down, bytes per glyph row
    int32_t xm, ym;    // magnification
    int32_t W, H;      // size on the screen
    int s;             // x mod 8
    int32_t nb;        // screen bytes a row of the cell touches
    uint32_t u[24];    // unmagnified rows, shifted onto the screen's byte grid
};

// Glyph pixel (gx, gy), 1 = foreground.
inline int glyphbit(const cell_t &c, int32_t gx, int32_t gy) {
    return (c.glyph[gy * c.bpr + (gx >> 3)] >> (7 - (gx & 7))) & 1;
}

// Screen byte k (0 = the cell's first) of screen row r of the cell: the
// glyph's 1-bits in the positions of that byte.
inline uint8_t cellbyte(const cell_t &c, int32_t r, int32_t k) {
    int32_t gy = r / c.ym;
    if (c.xm == 1) return (uint8_t)(c.u[gy] >> (24 - 8 * k));
    uint8_t b = 0;
    for (int bit = 0; bit < 8; bit++) {
        int32_t p = 8 * k + bit - c.s;
        if (p >= 0 && p < c.W && glyphbit(c, p / c.xm, gy)) b |= (uint8_t)(0x80 >> bit);
    }
    return b;
}

// The pixels of screen byte k that belong to the cell.
inline uint8_t cellmask(const cell_t &c, int32_t k) {
    int32_t lo = c.s - 8 * k, hi = c.s + c.W - 8 * k;
    if (lo < 0) lo = 0;
    if (hi > 8) hi = 8;
    if (hi <= lo) return 0;
    return (uint8_t)((0xFF >> lo) & (0xFF << (8 - hi)));
}

void copyfast(const cell_t &c, unsigned off0, uint8_t fore, uint8_t back) {
    const unsigned bpsl = (unsigned)_bpsl;
    const int32_t last = c.nb - 1;
    const uint8_t m0 = cellmask(c, 0), ml = cellmask(c, last);
    const bool e0 = m0 != 0xFF, el = last > 0 && ml != 0xFF;
    const int32_t kf = e0 ? 1 : 0, kl = el ? last - 1 : last; // whole bytes

    gc(GC_MODE, 0);
    gc(GC_ENABLESR, 0x0F);
    gc(GC_SETRESET, back);

    // The cell's part of the edge bytes becomes background.
    if (e0) {
        gc(GC_BITMASK, m0);
        for (int32_t r = 0; r < c.H; r++)
            rmw(off0 + r * bpsl, 0xFF);
    }
    if (el) {
        gc(GC_BITMASK, ml);
        for (int32_t r = 0; r < c.H; r++)
            rmw(off0 + r * bpsl + last, 0xFF);
    }

    // Whole bytes over latched background.
    if (kf <= kl) {
        gc(GC_BITMASK, 0xFF);
        pokeb(_dispseg, off0 + kf, 0);
        disable(); // the latches hold the background from here on
        (void)peekb(_dispseg, off0 + kf);
        gc(GC_SETRESET, fore);
        if (!_isega) {
            gc(GC_MODE, 3);
            for (int32_t r = 0; r < c.H; r++)
                for (int32_t k = kf; k <= kl; k++)
                    pokeb(_dispseg, off0 + r * bpsl + k, cellbyte(c, r, k));
            gc(GC_MODE, 0);
        } else {
            gc(GC_BITMASK, 0);
            pokeb(_dispseg, off0 + kf, 0);
            for (int32_t r = 0; r < c.H; r++)
                for (int32_t k = kf; k <= kl; k++) {
                    gc(GC_BITMASK, cellbyte(c, r, k));
                    pokeb(_dispseg, off0 + r * bpsl + k, 0);
                }
        }
        enable();
    }

    // Foreground bits of the edge bytes over what is now there.
    if (e0 || el) {
        gc(GC_SETRESET, fore);
        const int32_t ks[2] = {e0 ? 0 : -1, el ? last : -1};
        for (int32_t k : ks) {
            if (k < 0) continue;
            uint8_t m = k == 0 ? m0 : ml;
            if (!_isega) {
                gc(GC_BITMASK, m); // mask first: write mode 3 never meets an open mask here
                gc(GC_MODE, 3);
                for (int32_t r = 0; r < c.H; r++)
                    rmw(off0 + r * bpsl + k, cellbyte(c, r, k));
            } else {
                for (int32_t r = 0; r < c.H; r++) {
                    gc(GC_BITMASK, (uint8_t)(cellbyte(c, r, k) & m));
                    rmw(off0 + r * bpsl + k, 0);
                }
            }
        }
    }
}

void orfast(const cell_t &c, unsigned off0, uint8_t fore) {
    const unsigned bpsl = (unsigned)_bpsl;
    gc(GC_ENABLESR, 0x0F);
    gc(GC_SETRESET, fore);
    if (!_isega) {
        gc(GC_MODE, 3);
        for (int32_t k = 0; k < c.nb; k++) {
            gc(GC_BITMASK, cellmask(c, k));
            for (int32_t r = 0; r < c.H; r++) {
                uint8_t b = cellbyte(c, r, k);
                if (b) rmw(off0 + r * bpsl + k, b); // a zero byte would change nothing
            }
        }
    } else {
        gc(GC_MODE, 0);
        for (int32_t r = 0; r < c.H; r++)
            for (int32_t k = 0; k < c.nb; k++) {
                uint8_t b = cellbyte(c, r, k);
                if (!b) continue;
                gc(GC_BITMASK, b);
                rmw(off0 + r * bpsl + k, 0);
            }
    }
}

// Pixel by pixel inside [l, r] x [t, b]: background pixels only when copying.
void pixelwise(const cell_t &c, int32_t x, int32_t y, uint8_t fore, uint8_t back, bool copy,
               int32_t l, int32_t t, int32_t rt, int32_t b) {
    gc(GC_MODE, 2);
    int32_t c0 = l - x > 0 ? l - x : 0;
    int32_t c1 = rt - x < c.W - 1 ? rt - x : c.W - 1;
    for (int32_t r = t - y > 0 ? t - y : 0; r < c.H; r++) {
        int32_t py = y + r;
        if (py > b) break; // the first row below the bottom edge ends the glyph
        unsigned rowoff = (unsigned)(py * _bpsl);
        for (int32_t col = c0; col <= c1; col++) {
            int bit = glyphbit(c, col / c.xm, r / c.ym);
            if (!bit && !copy) continue;
            int32_t px = x + col;
            gc(GC_BITMASK, (uint8_t)(0x80 >> (px & 7)));
            rmw(rowoff + (unsigned)(px >> 3), bit ? fore : back);
        }
    }
}

void blit(int16_t x16, int16_t y16, const unsigned char *glyph, int16_t fore, int16_t back,
          int16_t w, int16_t h, int16_t bpr, int32_t xm, int32_t ym, bool copy) {
    cell_t c;
    c.glyph = glyph;
    c.w = w;
    c.h = h;
    c.bpr = bpr;
    c.xm = xm < 1 ? 1 : xm;
    c.ym = ym < 1 ? 1 : ym;
    c.W = w * c.xm;
    c.H = h * c.ym;
    const int32_t x = x16, y = y16;
    c.s = x & 7;
    c.nb = (c.s + c.W + 7) >> 3;
    if (c.xm == 1) {
        const uint32_t keep = ~0u << (32 - w);
        for (int r = 0; r < h; r++) {
            const unsigned char *row = glyph + (ptrdiff_t)r * bpr;
            uint32_t v = (uint32_t)row[0] << 24;
            if (bpr > 1) v |= (uint32_t)row[1] << 16;
            if (bpr > 2) v |= (uint32_t)row[2] << 8;
            c.u[r] = (v & keep) >> c.s;
        }
    }

    // The area the cell may paint: the screen, and the clip rectangle.
    int32_t l = 0, t = 0, rt = _pxwidth - 1, b = _pyheight - 1;
    if (_isclip) {
        int16_t e[4];
        checkareafn_t check = _checkarea != nullptr ? _checkarea : __checkarea;
        check(x16, y16, (int16_t)(c.W > 0x7FFF ? 0x7FFF : c.W),
              (int16_t)(c.H > 0x7FFF ? 0x7FFF : c.H), e);
        if (e[0] > l) l = e[0];
        if (e[1] > t) t = e[1];
        if (e[2] < rt) rt = e[2];
        if (e[3] < b) b = e[3];
    }

    const uint8_t f = (uint8_t)(fore & 0x0F), bg = (uint8_t)(back & 0x0F);
    if (x >= l && y >= t && x + c.W - 1 <= rt && y + c.H - 1 <= b) {
        const unsigned off0 = (unsigned)(y * _bpsl + (x >> 3));
        if (copy)
            copyfast(c, off0, f, bg);
        else
            orfast(c, off0, f);
    } else {
        pixelwise(c, x, y, f, bg, copy, l, t, rt, b);
    }

    gc(GC_SETRESET, 0);
    gc(GC_ENABLESR, 0);
    gc(GC_MODE, 0);
    gc(GC_BITMASK, 0xFF);
}

} // namespace

#define HANLIB_BLITTER(name, w, h, bpr, magnified, copy)                                           \
    void EGA_##name(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore, int16_t back,  \
                    int16_t xmag, int16_t ymag) {                                                  \
        blit(x, y, glyph, fore, back, w, h, bpr, (magnified) ? xmag : 1, (magnified) ? ymag : 1,   \
             copy);                                                                                \
    }                                                                                              \
    void LINK_EGA_##name(void) {                                                                   \
        CN_##name[2] = EGA_##name;                                                                 \
    }

HANLIB_BLITTER(hputfont8x16, 8, 16, 1, false, true)
HANLIB_BLITTER(hputfont16x16, 16, 16, 2, false, true)
HANLIB_BLITTER(hputfont12x24, 12, 24, 2, false, true)
HANLIB_BLITTER(hputfont24x24, 24, 24, 3, false, true)
HANLIB_BLITTER(hputfont8nx16m, 8, 16, 1, true, true)
HANLIB_BLITTER(hputfont16nx16m, 16, 16, 2, true, true)
HANLIB_BLITTER(hputORfont8x16, 8, 16, 1, false, false)
HANLIB_BLITTER(hputORfont16x16, 16, 16, 2, false, false)
HANLIB_BLITTER(hputORfont12x24, 12, 24, 2, false, false)
HANLIB_BLITTER(hputORfont24x24, 24, 24, 3, false, false)
HANLIB_BLITTER(hputORfont8nx16m, 8, 16, 1, true, false)
HANLIB_BLITTER(hputORfont16nx16m, 16, 16, 2, true, false)
