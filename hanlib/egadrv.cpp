// The 16-colour planar driver (EGA 640x350, VGA 640x480): rectangle fill,
// lines, pixels, scrolling, register save and load and clipping. The public
// entries that reach it through the dispatch are in dispatch.cpp.
//
// Between calls the adapter is in the library's default state: Map Mask
// 0x0F, Set/Reset 0, Enable Set/Reset 0, Data Rotate 0, Read Map Select 0,
// Graphics Mode 0, Bit Mask 0xFF. Every entry that changes one of these puts
// it back before returning.
#include "hanlib/egaregs.h"
#include "hanlib/hanlib.h"

int16_t _isclip = 0;
window_t **_CCWp = &_FW;
checkareafn_t _checkarea = nullptr;
clipareafn_t _cliparea = nullptr;
clippntfn_t _clippnt = nullptr;

uint8_t _EGA_MMR = 0x0F;
uint8_t _EGA_GCR[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
const uint8_t _EGA_defaultregs[10] = {0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};

uint16_t EGA_calcaddr(int16_t y, int16_t x, int16_t *bpsl) {
    *bpsl = _bpsl;
    return (uint16_t)(y * _bpsl + (x >> 3));
}

// ------------------------------------------------------------- clipping

// Cuts (x, y, w, h) to the inclusive rectangle left..right, top..bottom.
static int16_t _cutarea(int16_t *x, int16_t *y, int16_t *w, int16_t *h, int left, int top,
                        int right, int bottom) {
    int cx = *x, cy = *y, cw = *w, ch = *h;
    if (left - cx > 0) {
        cw -= left - cx;
        if (cw <= 0) return 0;
        cx = left;
    }
    if (top - cy > 0) {
        ch -= top - cy;
        if (ch <= 0) return 0;
        cy = top;
    }
    if (right < cx || bottom < cy) return 0;
    if (cw > right - cx + 1) cw = right - cx + 1;
    if (ch > bottom - cy + 1) ch = bottom - cy + 1;
    if (cw <= 0 || ch <= 0) return 0;
    *x = (int16_t)cx;
    *y = (int16_t)cy;
    *w = (int16_t)cw;
    *h = (int16_t)ch;
    return 1;
}

int16_t __checkarea(int16_t x, int16_t y, int16_t w, int16_t h, int16_t edges[4]) {
    const window_t *c = *_CCWp;
    edges[0] = c->left;
    edges[1] = c->top;
    edges[2] = c->right;
    edges[3] = c->bottom;
    return c->left <= x && c->top <= y && x + w - 1 <= c->right && y + h - 1 <= c->bottom;
}

int16_t __cliparea(int16_t *x, int16_t *y, int16_t *w, int16_t *h) {
    const window_t *c = *_CCWp;
    return _cutarea(x, y, w, h, c->left, c->top, c->right, c->bottom);
}

int16_t __clippnt(int16_t x, int16_t y) {
    const window_t *c = *_CCWp;
    return c->left <= x && x <= c->right && c->top <= y && y <= c->bottom;
}

int16_t _screenclip(int16_t *x, int16_t *y, int16_t *w, int16_t *h) {
    return _cutarea(x, y, w, h, 0, 0, _pxmax, _pymax);
}

int16_t _drawclip(int16_t *x, int16_t *y, int16_t *w, int16_t *h) {
    if (_isclip && !__cliparea(x, y, w, h)) return 0;
    return _screenclip(x, y, w, h);
}

void hsetclip(int16_t on) {
    _isclip = on;
    _checkarea = __checkarea;
    _cliparea = __cliparea;
    _clippnt = __clippnt;
}

// ----------------------------------------------------------- row spans

// A run of pixels split into a leading partial byte, whole bytes and a
// trailing partial byte. A mask of 0 means the part is absent.
typedef struct {
    uint8_t lead;
    int16_t whole;
    uint8_t trail;
} span_t;

static span_t _rowspan(int16_t x, int16_t w) {
    span_t s = {0, 0, 0};
    int lead = x & 7;
    int rest = w;
    if (lead) {
        s.lead = (uint8_t)(0xFF >> lead);
        if (lead + w < 8) {
            s.lead &= (uint8_t) ~(0xFF >> (lead + w));
            return s;
        }
        rest -= 8 - lead;
    }
    s.whole = (int16_t)(rest >> 3);
    if (rest & 7) s.trail = (uint8_t) ~(0xFF >> (rest & 7));
    return s;
}

// Reads every byte of a column (loading the latches) and writes it back.
static void _rmwcolumn(uint16_t off, int16_t h, int16_t bpsl, uint8_t value) {
    for (int16_t r = 0; r < h; r++, off = (uint16_t)(off + bpsl)) {
        (void)peekb(_dispseg, off);
        pokeb(_dispseg, off, value);
    }
}

// ------------------------------------------------------------- fill, lines

void EGA_hclrscr(int16_t x, int16_t y, int16_t w, int16_t h, int16_t color) {
    if (!_drawclip(&x, &y, &w, &h)) return;
    int16_t bpsl;
    uint16_t off = EGA_calcaddr(y, x, &bpsl);
    span_t s = _rowspan(x, w);

    // Every write puts the colour into all four planes under the Bit Mask.
    _gcreg(GC_MODE, 0);
    _gcreg(GC_ENABLESR, 0x0F);
    _gcreg(GC_SETRESET, (uint8_t)color);
    if (s.lead) {
        _gcreg(GC_BITMASK, s.lead);
        _rmwcolumn(off, h, bpsl, 0xFF);
        off++;
    }
    if (s.whole) {
        _gcreg(GC_BITMASK, 0xFF);
        for (int16_t r = 0; r < h; r++)
            pokefill(_dispseg, (uint16_t)(off + r * bpsl), 0xFF, s.whole);
        off = (uint16_t)(off + s.whole);
    }
    if (s.trail) {
        _gcreg(GC_BITMASK, s.trail);
        _rmwcolumn(off, h, bpsl, 0xFF);
    }
    _gcreg(GC_SETRESET, 0);
    _gcreg(GC_ENABLESR, 0);
    _gcreg(GC_BITMASK, 0xFF);
}

void EGA_hhline(int16_t x, int16_t y, int16_t len, int16_t color) {
    EGA_hclrscr(x, y, len, 1, color);
}

void EGA_hvline(int16_t x, int16_t y, int16_t len, int16_t color) {
    int16_t w = 1;
    if (!_drawclip(&x, &y, &w, &len)) return;
    int16_t bpsl;
    uint16_t off = EGA_calcaddr(y, x, &bpsl);
    _gcreg(GC_MODE, 0);
    _gcreg(GC_ENABLESR, 0x0F);
    _gcreg(GC_SETRESET, (uint8_t)color);
    _gcreg(GC_BITMASK, (uint8_t)(0x80 >> (x & 7)));
    _rmwcolumn(off, len, bpsl, 0xFF);
    _gcreg(GC_SETRESET, 0);
    _gcreg(GC_ENABLESR, 0);
    _gcreg(GC_BITMASK, 0xFF);
}

// ----------------------------------------------------------------- pixels

void EGA_hputpixel(int16_t x, int16_t y, int16_t color) {
    if (_isclip && !__clippnt(x, y)) return;
    if (x < 0 || y < 0 || x > _pxmax || y > _pymax) return;
    int16_t bpsl;
    uint16_t off = EGA_calcaddr(y, x, &bpsl);
    _gcreg(GC_MODE, 2); // write mode 2: the written byte's low four bits are the colour
    _gcreg(GC_BITMASK, (uint8_t)(0x80 >> (x & 7)));
    (void)peekb(_dispseg, off);
    pokeb(_dispseg, off, (uint8_t)color);
    _gcreg(GC_MODE, 0);
    _gcreg(GC_BITMASK, 0xFF);
}

int16_t EGA_hgetpixel(int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x > _pxmax || y > _pymax) return 0; // nothing off the screen
    int16_t bpsl;
    uint16_t off = EGA_calcaddr(y, x, &bpsl);
    int shift = 7 - (x & 7);
    int16_t colour = 0;
    _gcreg(GC_MODE, 0);
    for (int plane = 3; plane >= 0; plane--) {
        _gcreg(GC_READMAP, (uint8_t)plane);
        colour = (int16_t)((colour << 1) | ((peekb(_dispseg, off) >> shift) & 1));
    }
    _gcreg(GC_READMAP, 0);
    return colour;
}

// -------------------------------------------------------------- scrolling

// Copies rows of the rectangle: row src + i to row dst + i for i in order
// (up: from the top, down: from the bottom).
static void _copyrows(int16_t x, int16_t w, int16_t src, int16_t dst, int16_t rows, bool up) {
    int16_t bpsl;
    uint16_t s0 = EGA_calcaddr(src, x, &bpsl);
    uint16_t d0 = EGA_calcaddr(dst, x, &bpsl);
    span_t s = _rowspan(x, w);
    int first = up ? 0 : rows - 1, step = up ? 1 : -1;

    _gcreg(GC_ENABLESR, 0);
    // Partial bytes plane by plane: read the source byte, then the
    // destination byte (latches), and write the source bits under the mask.
    if (s.lead || s.trail) {
        uint16_t trailoff = (uint16_t)((s.lead ? 1 : 0) + s.whole);
        for (int plane = 3; plane >= 0; plane--) {
            _gcreg(GC_READMAP, (uint8_t)plane);
            _seqreg(SEQ_MAPMASK, (uint8_t)(1 << plane));
            for (int part = 0; part < 2; part++) {
                uint8_t mask = part == 0 ? s.lead : s.trail;
                if (!mask) continue;
                uint16_t col = part == 0 ? 0 : trailoff;
                _gcreg(GC_BITMASK, mask);
                for (int i = first, n = 0; n < rows; n++, i += step) {
                    uint16_t so = (uint16_t)(s0 + i * bpsl + col);
                    uint16_t dof = (uint16_t)(d0 + i * bpsl + col);
                    uint8_t v = peekb(_dispseg, so);
                    (void)peekb(_dispseg, dof);
                    pokeb(_dispseg, dof, v);
                }
            }
        }
        _gcreg(GC_READMAP, 0);
    }
    // Whole bytes all four planes at once: in write mode 1 each write
    // stores the latches that the read of the source byte loaded.
    if (s.whole) {
        uint16_t col = s.lead ? 1 : 0;
        _gcreg(GC_MODE, 1);
        _seqreg(SEQ_MAPMASK, 0x0F);
        _gcreg(GC_BITMASK, 0xFF);
        for (int i = first, n = 0; n < rows; n++, i += step)
            movedata(_dispseg, (uint16_t)(s0 + i * bpsl + col), _dispseg,
                     (uint16_t)(d0 + i * bpsl + col), s.whole);
    }
    _gcreg(GC_READMAP, 0);
    _gcreg(GC_MODE, 0);
    _gcreg(GC_BITMASK, 0xFF);
    _seqreg(SEQ_MAPMASK, 0x0F);
}

void EGA_hscroll(int16_t x, int16_t y, int16_t w, int16_t h, int16_t n) {
    if (!_drawclip(&x, &y, &w, &h)) return;
    if (n <= 0 || h <= n) return;
    _copyrows(x, w, (int16_t)(y + n), y, (int16_t)(h - n), true);
}

void EGA_hbackscroll(int16_t x, int16_t y, int16_t w, int16_t h, int16_t n) {
    if (!_drawclip(&x, &y, &w, &h)) return;
    if (n <= 0 || h <= n) return;
    _copyrows(x, w, y, (int16_t)(y + n), (int16_t)(h - n), false);
}

// ---------------------------------------------------- register save and load

static void _loadregs(uint8_t mapmask, const uint8_t gcr[9]) {
    _seqreg(SEQ_MAPMASK, mapmask);
    for (int i = 8; i >= 0; i--)
        _gcreg((uint8_t)i, gcr[i]);
}

// The EGA's registers cannot be read back: nothing to save there.
void EGA_hsaveregs(void) {
    if (_isega) return;
    outportb(0x3C4, SEQ_MAPMASK);
    _EGA_MMR = inportb(0x3C5);
    for (int i = 8; i >= 0; i--) {
        outportb(0x3CE, (uint8_t)i);
        _EGA_GCR[i] = inportb(0x3CF);
    }
    _loadregs(_EGA_defaultregs[0], _EGA_defaultregs + 1);
}

void EGA_hloadregs(void) {
    if (_isega) return;
    _loadregs(_EGA_MMR, _EGA_GCR);
}
