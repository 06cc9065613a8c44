// Image blocks: a rectangle of screen pixels in memory.
//
//   offset 0  width       16 bits, little-endian
//          2  height
//          4  bit offset  screen x of the left edge mod 8 at capture
//          6  row length  bytes per row and plane
//          8  planes 3, 2, 1, 0: height rows of row-length bytes each
//
// The stored bytes are the screen's bytes unchanged, so the block is also
// the picture format on disk. A block may exceed 64 KB: its walking pointer
// is a segment base and a 16-bit offset, and the base steps on by 64 KB
// (_incseg_ds, _incseg_es) whenever the offset wraps.
#include <cstring>

#include "hanlib/egaregs.h"
#include "hanlib/hanlib.h"

int16_t _getword(const void *p) {
    const unsigned char *b = (const unsigned char *)p;
    return (int16_t)(b[0] | (b[1] << 8));
}

int32_t _getlong(const void *p) {
    const unsigned char *b = (const unsigned char *)p;
    return (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                     (uint32_t)b[3] << 24);
}

static void _putword(unsigned char *p, int16_t v) {
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((uint16_t)v >> 8);
}

// ---------------------------------------------------------- public routines

int32_t himagesize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t w, h;
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) < 0) {
        _errorcode = -21;
        return -21;
    }
    // 32-bit arithmetic, wrapping as the original's does.
    uint32_t uw = (uint32_t)w, uh = (uint32_t)h;
    uint32_t rowbytes = (uw + 14) / 8;
    switch ((uint16_t)_hmaxcolor) {
    case 1:
        return (int32_t)(8 + rowbytes * uh);
    case 15:
        return (int32_t)(8 + 4 * rowbytes * uh);
    case 255:
        return (int32_t)(8 + uw * uh);
    case 0x7FFF:
    case 0xFFFF:
        return (int32_t)(8 + (_hmaxcolor24 == 0x00FFFFFF ? 3 : 2) * uw * uh);
    default:
        _errorcode = -21;
        return -21;
    }
}

int16_t hgetimage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void *buffer) {
    int16_t w, h;
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) < 0) {
        _errorcode = -21;
        return -21;
    }
    int16_t px, py;
    _calcpxy(&px, &py, x1, y1);
    unsigned char *block = (unsigned char *)buffer;
    int16_t hid = _mouhiddenlevel == 0;
    if (hid) mou__entry(px, py, w, h);
    _hgetimage(px, py, w, h, block + 4);
    if (hid) mou__exit();
    _putword(block, w);
    _putword(block + 2, h);
    return 0;
}

// Bytes a row of `w` pixels starting at bit `bitoff` spans.
static int32_t _rowbytes(int32_t bitoff, int32_t w) {
    return ((bitoff + w - 1) >> 3) + 1;
}

int16_t himagefits(const void *block, int32_t size) {
    const unsigned char *b = (const unsigned char *)block;
    if (size >= 0 && size < 8) return 0;
    int32_t w = _getword(b), h = _getword(b + 2);
    int32_t bitoff = _getword(b + 4), rowlen = _getword(b + 6);
    if (w <= 0 || h <= 0 || bitoff < 0 || bitoff > 7 || rowlen < _rowbytes(bitoff, w)) return 0;
    // 32767 rows of 32767 bytes overflow 32 bits.
    return size < 0 || 8 + 4 * (int64_t)h * rowlen <= size;
}

int16_t hputimage(int16_t x, int16_t y, const void *block) {
    const unsigned char *b = (const unsigned char *)block;
    // A corrupt header would walk outside the block: refuse it.
    if (!himagefits(b, -1)) {
        _errorcode = -21;
        return -21;
    }
    int16_t w = _getword(b), h = _getword(b + 2);
    int16_t x2 = (int16_t)-w, y2 = (int16_t)-h;
    if (_calcrectpsize(x, y, &x2, &y2, &w, &h) < 0) {
        _errorcode = -21;
        return -21;
    }
    int16_t px, py;
    _calcpxy(&px, &py, x, y);
    int16_t hid = _mouhiddenlevel == 0;
    if (hid) mou__entry(px, py, w, h);
    _hputimage(px, py, w, h, b + 4);
    if (hid) mou__exit();
    return 0;
}

// ----------------------------------------------------------------- capture

// Destination of a capture: segment base and 16-bit offset.
typedef struct {
    unsigned char *seg;
    uint16_t off;
} farout_t;

// Screen bytes seg:scroff.. into the block; byte by byte with the segment
// step where the offset wraps inside the row.
static void _capturerow(farout_t *dst, uint16_t scroff, uint16_t n) {
    if ((uint32_t)dst->off + n <= 0x10000) {
        peekbytes(dst->seg + dst->off, _dispseg, scroff, n);
        dst->off = (uint16_t)(dst->off + n);
        if (dst->off == 0 && n) dst->seg = _incseg_es(dst->seg);
        return;
    }
    for (uint16_t i = 0; i < n; i++) {
        dst->seg[dst->off] = peekb(_dispseg, (uint16_t)(scroff + i));
        if (++dst->off == 0) dst->seg = _incseg_es(dst->seg);
    }
}

// Bytes that lie off the screen are stored as 0: nothing outside the
// screen's rows and byte columns is read.
static void _zerofill(farout_t *dst, int32_t n) {
    for (; n > 0; n--) {
        dst->seg[dst->off] = 0;
        if (++dst->off == 0) dst->seg = _incseg_es(dst->seg);
    }
}

void EGA_hgetimage(int16_t x, int16_t y, int16_t w, int16_t h, unsigned char *data) {
    int32_t bitoff = x & 7;
    int32_t rowlen = ((x + w - 1) >> 3) - (x >> 3) + 1;
    _gcreg(GC_MODE, 0);
    _putword(data, (int16_t)bitoff);
    _putword(data + 2, (int16_t)rowlen);

    // The part of each row that lies on the screen.
    int32_t col0 = x >> 3, lastcol = _pxmax >> 3;
    int32_t first = col0 < 0 ? -col0 : 0; // bytes before the screen
    int32_t last = col0 + rowlen - 1 > lastcol ? lastcol - col0 : rowlen - 1; // last on it
    farout_t dst = {data + 4, 0};
    for (int plane = 3; plane >= 0; plane--) {
        _gcreg(GC_READMAP, (uint8_t)plane);
        for (int32_t r = 0; r < h; r++) {
            int32_t sy = y + r;
            if (sy < 0 || sy > _pymax || first > last) {
                _zerofill(&dst, rowlen);
                continue;
            }
            _zerofill(&dst, first);
            _capturerow(&dst, (uint16_t)(sy * _bpsl + col0 + first), (uint16_t)(last - first + 1));
            _zerofill(&dst, rowlen - 1 - last);
        }
    }
    _gcreg(GC_READMAP, 0);
}

// -------------------------------------------------------------------- draw

static int16_t _clipimageto(int left, int top, int right, int bottom, int16_t *x, int16_t *y,
                            int16_t *w, int16_t *h, int16_t *bitoffset, int16_t *skiprows,
                            int16_t *skipbytes, int16_t *ptradj) {
    int a = left - *x;
    if (a > 0) {
        int nw = *w - a;
        if (nw <= 0) return 0;
        int oldx = *x, newx = oldx + a;
        // The first pixel to draw now lies a pixels further into the row.
        int t = (newx & 7) - (oldx & 7) + *bitoffset;
        if (t >= 8)
            ++*ptradj;
        else if (t < 0)
            --*ptradj;
        *bitoffset = (int16_t)(t & 7);
        *skipbytes = (int16_t)(*skipbytes + (newx >> 3) - (oldx >> 3));
        *w = (int16_t)nw;
        *x = (int16_t)newx;
    }
    a = top - *y;
    if (a > 0) {
        int nh = *h - a;
        if (nh <= 0) return 0;
        *h = (int16_t)nh;
        *skiprows = (int16_t)(*skiprows + a);
        *y = (int16_t)(*y + a);
    }
    if (right < *x || bottom < *y) return 0;
    if (*w > right - *x + 1) *w = (int16_t)(right - *x + 1);
    if (*h > bottom - *y + 1) *h = (int16_t)(bottom - *y + 1);
    return 1;
}

int16_t _clipimage(int16_t *x, int16_t *y, int16_t *w, int16_t *h, int16_t *bitoffset,
                   int16_t *skiprows, int16_t *skipbytes, int16_t *ptradj) {
    const window_t *c = *_CCWp;
    return _clipimageto(c->left, c->top, c->right, c->bottom, x, y, w, h, bitoffset, skiprows,
                        skipbytes, ptradj);
}

// Source of a draw: segment base and 16-bit offset.
typedef struct {
    const unsigned char *seg;
    uint16_t off;
} farin_t;

static void _advance(farin_t *p, uint32_t n) {
    uint32_t t = p->off + n;
    for (uint32_t k = t >> 16; k > 0; k--)
        p->seg = _incseg_ds(p->seg);
    p->off = (uint16_t)t;
}

// The stored bytes of one row, n of them: in place when the row does not
// cross a wrap of the offset, else gathered with the segment step.
static const unsigned char *_rowbytesat(farin_t p, uint16_t n, unsigned char *tmp) {
    if ((uint32_t)p.off + n <= 0x10000) return p.seg + p.off;
    for (uint16_t i = 0; i < n; i++) {
        tmp[i] = p.seg[p.off];
        if (++p.off == 0) p.seg = _incseg_ds(p.seg);
    }
    return tmp;
}

// Bit Mask writes are skipped when the register already holds the value.
static void _bitmask(uint8_t *current, uint8_t mask) {
    if (*current != mask) {
        _gcreg(GC_BITMASK, mask);
        *current = mask;
    }
}

// One masked byte of a row: screen byte `scr` receives stored byte `src`.
typedef struct {
    int16_t scr, src;
    uint8_t mask;
} maskedbyte_t;

// How every row of a draw is written; the same for all rows and planes.
typedef struct {
    int16_t ns;           // stored bytes a row uses
    int16_t bulk0, bulk1; // pass A string move: screen bytes bulk0..bulk1 (none if bulk1 < bulk0)
    uint8_t maskA;        // its Bit Mask
    int16_t nsingle;      // pass A bytes written one by one, each read first
    maskedbyte_t single[4];
    int16_t nsecond; // pass B, each read first: the other part of a stored byte
    maskedbyte_t second[96];
} rowplan_t;

// Plans a row of w pixels from screen bit xs on, whose first pixel lies at
// bit `bitoff` of the first stored byte. d = xs - bitoff is the rotation:
// for d > 0 each stored byte k supplies its pixels 0..7-d to screen byte k
// (Bit Mask 0xFF >> d) and the rest to screen byte k + 1; for d < 0 its
// pixels s..7 (s = -d) to screen byte k (0xFF << s) and 0..s-1 to byte k - 1.
// A pass A byte goes out without a read only when it lies wholly inside the
// row and pass B completes it; every pass B byte is read first, to keep what
// pass A put there.
static int16_t _planrow(rowplan_t *plan, int xs, int bitoff, int w) {
    int d = xs - bitoff;
    int E = (xs + w - 1) >> 3;
    int ns = (int)_rowbytes(bitoff, w);
    if (E + 1 > (int)(sizeof plan->second / sizeof plan->second[0])) return 0;
    uint8_t firstmask = (uint8_t)(0xFF >> xs);
    uint8_t lastmask = (uint8_t)(0xFF << (7 - ((xs + w - 1) & 7)));
    uint8_t maskA = d >= 0 ? (uint8_t)(0xFF >> d) : (uint8_t)(0xFF << -d);
    uint8_t maskB = (uint8_t)~maskA;
    int dB = d > 0 ? -1 : 1; // stored byte of pass B, relative to the screen byte

    int lo = firstmask == 0xFF ? 0 : 1;
    int hi = lastmask == 0xFF ? E : E - 1;
    if (hi > ns - 1) hi = ns - 1;
    if (d > 0 && lo < 1) lo = 1;
    if (d < 0 && hi > ns - 2) hi = ns - 2;

    plan->ns = (int16_t)ns;
    plan->bulk0 = (int16_t)lo;
    plan->bulk1 = (int16_t)hi;
    plan->maskA = maskA;
    plan->nsingle = 0;
    plan->nsecond = 0;
    for (int k = 0; k <= E; k++) {
        uint8_t rm = (uint8_t)((k == 0 ? firstmask : 0xFF) & (k == E ? lastmask : 0xFF));
        uint8_t m = (uint8_t)(maskA & rm);
        if (k < ns && m && (k < lo || k > hi)) {
            if (plan->nsingle == 4) return 0; // cannot happen: only the row's two ends
            plan->single[plan->nsingle++] = {(int16_t)k, (int16_t)k, m};
        }
        m = (uint8_t)(maskB & rm);
        if (d != 0 && m && k + dB >= 0 && k + dB < ns)
            plan->second[plan->nsecond++] = {(int16_t)k, (int16_t)(k + dB), m};
    }
    return 1;
}

void EGA_hputimage(int16_t x, int16_t y, int16_t w, int16_t h, const unsigned char *data) {
    _gcreg(GC_MODE, 0);
    _gcreg(GC_ENABLESR, 0);
    int16_t bitoff = _getword(data), rowlen = _getword(data + 2);
    int16_t storedh = h;
    int16_t skiprows = 0, skipbytes = 0, ptradj = 0;
    int16_t visible = bitoff >= 0 && bitoff <= 7 && rowlen >= _rowbytes(bitoff, w);
    if (visible && _isclip)
        visible = _clipimage(&x, &y, &w, &h, &bitoff, &skiprows, &skipbytes, &ptradj);
    // Whatever the clip switch, the screen's edges cut the block.
    if (visible)
        visible = _clipimageto(0, 0, _pxmax, _pymax, &x, &y, &w, &h, &bitoff, &skiprows, &skipbytes,
                               &ptradj);
    static rowplan_t plan;
    if (visible) visible = _planrow(&plan, x & 7, bitoff, w);
    if (visible) {
        int16_t bpsl;
        uint16_t scr0 = EGA_calcaddr(y, x, &bpsl);
        int d = (x & 7) - bitoff;
        uint8_t curmask = 0xFF;
        unsigned char tmp[sizeof plan.second / sizeof plan.second[0] + 1];
        if (d != 0) _gcreg(GC_ROTATE, (uint8_t)(d > 0 ? d : 8 + d));

        // Rows written whole, as long as the screen's and as long as the
        // block's, lie end to end in both: up to the next wrap of either
        // offset they go out as one string move.
        uint32_t runlen = (uint32_t)(plan.bulk1 - plan.bulk0 + 1);
        int wholerows = plan.nsingle == 0 && plan.nsecond == 0 && plan.bulk1 >= plan.bulk0 &&
                        runlen == (uint16_t)rowlen && runlen == (uint16_t)bpsl;

        farin_t plane = {data + 4, 0};
        for (int p = 3; p >= 0; p--) {
            _seqreg(SEQ_MAPMASK, (uint8_t)(1 << p));
            farin_t row = plane;
            _advance(&row, (uint32_t)skiprows * (uint16_t)rowlen + (uint32_t)(skipbytes + ptradj));
            for (int r = 0; r < h; r++) {
                if (wholerows) {
                    uint32_t from = (uint32_t)row.off + (uint32_t)plan.bulk0;
                    uint32_t so = (uint32_t)scr0 + (uint32_t)r * runlen + (uint32_t)plan.bulk0;
                    uint32_t k = (uint32_t)(h - r);
                    uint32_t roomsrc = from < 0x10000 ? (0x10000 - from) / runlen : 0;
                    uint32_t roomscr = so < 0x10000 ? (0x10000 - so) / runlen : 0;
                    if (roomsrc < k) k = roomsrc;
                    if (roomscr < k) k = roomscr;
                    if (k > 1) {
                        _bitmask(&curmask, plan.maskA);
                        pokebytes(_dispseg, (uint16_t)so, row.seg + from, k * runlen);
                        _advance(&row, k * runlen);
                        r += (int)k - 1;
                        continue;
                    }
                }
                const unsigned char *src = _rowbytesat(row, (uint16_t)plan.ns, tmp);
                uint16_t so = (uint16_t)(scr0 + r * bpsl);
                for (int i = 0; i < plan.nsingle; i++) {
                    const maskedbyte_t *b = &plan.single[i];
                    _bitmask(&curmask, b->mask);
                    (void)peekb(_dispseg, (uint16_t)(so + b->scr));
                    pokeb(_dispseg, (uint16_t)(so + b->scr), src[b->src]);
                }
                if (plan.bulk1 >= plan.bulk0) {
                    _bitmask(&curmask, plan.maskA);
                    pokebytes(_dispseg, (uint16_t)(so + plan.bulk0), src + plan.bulk0,
                              (size_t)plan.bulk1 - (size_t)plan.bulk0 + 1);
                }
                for (int i = 0; i < plan.nsecond; i++) {
                    const maskedbyte_t *b = &plan.second[i];
                    _bitmask(&curmask, b->mask);
                    (void)peekb(_dispseg, (uint16_t)(so + b->scr));
                    pokeb(_dispseg, (uint16_t)(so + b->scr), src[b->src]);
                }
                _advance(&row, (uint16_t)rowlen);
            }
            _advance(&plane, (uint32_t)(uint16_t)rowlen * (uint32_t)storedh);
        }
    }
    _gcreg(GC_ENABLESR, 0);
    _gcreg(GC_ROTATE, 0);
    _gcreg(GC_BITMASK, 0xFF);
    _seqreg(SEQ_MAPMASK, 0x0F);
}

// ------------------------------------------------------------------ sprite

void EGA_hputsprite(int16_t x, int16_t y, int16_t w, int16_t h, const unsigned char *data,
                    const unsigned char *mask) {
    int16_t edges[4] = {0, 0, _pxmax, _pymax};
    bool perpixel = _isclip && !__checkarea(x, y, w, h, edges);
    int left = 0, top = 0, right = _pxmax, bottom = _pymax;
    if (perpixel) {
        // The clip rectangle, and never beyond the screen.
        if (edges[0] > left) left = edges[0];
        if (edges[1] > top) top = edges[1];
        if (edges[2] < right) right = edges[2];
        if (edges[3] < bottom) bottom = edges[3];
    }
    _gcreg(GC_MODE, 2);
    uint32_t i = 0;
    for (int r = 0; r < h; r++) {
        int py = y + r;
        for (int c = 0; c < w; c++, i++) {
            if (!(mask[i >> 3] & (0x80 >> (i & 7)))) continue;
            int px = x + c;
            if (py > bottom) goto done; // the first drawn pixel below the bottom ends it
            if (px < left || px > right || py < top) continue;
            uint8_t colour = (uint8_t)((i & 1) ? data[i >> 1] & 0x0F : data[i >> 1] >> 4);
            uint16_t off = (uint16_t)(py * _bpsl + (px >> 3));
            _gcreg(GC_BITMASK, (uint8_t)(0x80 >> (px & 7)));
            (void)peekb(_dispseg, off);
            pokeb(_dispseg, off, colour);
        }
    }
done:
    _gcreg(GC_MODE, 0);
    _gcreg(GC_BITMASK, 0xFF);
}
