// Text output: strings at a cell or pixel position, bytes at the window's
// cursor, and the two character drawers that build a glyph and blit it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hanlib/hanlib.h"

// Draws text in the current window _CW by two paths. The string calls turn a cell or pixel
// position into an offset in a rectangle and hand it to _hputsnpxy, which lays the text out with
// local coordinates and leaves the window's cursor alone. hputch takes single bytes, keeps a lead
// byte in hputchbuf until its partner comes, and passes on to _hputch or _eputch, which draw at
// apx, apy and then move them. Both paths draw through the window's hputchapxy and eputchapxy; the
// two drawers at the end build a glyph, apply attributes and blit it.
int16_t _noctrlcode = 0;
// Nonzero makes a backspace draw a blank over the cell it moves to; at 0 only the cursor moves.
int16_t _clearblank = 1;
// At 0 a byte 10 moves down a line and keeps the column, in strings and at the cursor alike.
int16_t _islinefeednewline = 1;
// Nonzero makes the cursor step one cell on a lead byte; hputch steps it back before the pair is
// drawn.
int16_t _allowhan1stcursormove = 0;

// The window's character drawers. A window the initialisation never set up
// (no adapter for the mode) has none: drawing in it is drawing through an
// operation that was never selected, and ends the program the same way.
static inline int16_t hdraw(window_t *w, hancode_t *code, int16_t x, int16_t y) {
    if (w->hputchapxy == nullptr) PutSelectError();
    return w->hputchapxy(code, x, y);
}
static inline int16_t edraw(window_t *w, unsigned char c, int16_t x, int16_t y) {
    if (w->eputchapxy == nullptr) PutSelectError();
    return w->eputchapxy(c, x, y);
}

// The window's own extent as a text rectangle (cursor output).
static textrect_t winrect(const window_t *w) {
    textrect_t r = {w->left, w->top, w->right, w->bottom, w->width, w->height};
    return r;
}

// ---------------------------------------------------------------- strings

void _linefeed(textrect_t *rect, window_t *w, int16_t *y) {
    *y = (int16_t)(*y + w->linespace);
    // The new line must fit down to its last pixel row. With bottom 479 and linespace 16, y = 464
    // ends at 479 and fits, but 480 does not. Then y returns to the old line, and without an
    // autoscroll function later text is drawn over that line.
    if (*y + w->linespace - 1 > rect->bottom) {
        *y = (int16_t)(*y - w->linespace);
        if (w->autoscroll != nullptr) {
            w->autoscroll();
            if (_hookscroll != nullptr) _hookscroll(rect, w);
        }
    }
}

void _hputsnpxy(textrect_t *rect, int16_t px, int16_t py, int16_t n, const char *s) {
    window_t *w = _CW;
    const unsigned char *p = (const unsigned char *)s;
    const int vc = _vcoord(w);
    const int16_t cs = w->charspace;
    const int16_t tab = (int16_t)(w->tabsize * cs);
    // A count of -1 becomes 65535 here, which is how callers ask for the text up to its zero byte.
    const uint16_t limit = (uint16_t)n;

    if (!vc) {
        // A start beyond the edge is pulled back inside. With width 640 and charspace 8 it becomes
        // 632, or 624 when the first byte is above 0x80 and needs two cells.
        if (px >= rect->width) px = (int16_t)(rect->width - cs * (p[0] > 0x80 ? 2 : 1));
        if (py >= rect->height) py = (int16_t)(rect->height - w->linespace);
    }
    // From here x and y are screen pixels, no longer offsets in the rectangle.
    int16_t x = (int16_t)(rect->left + px);
    int16_t y = (int16_t)(rect->top + py);

    for (uint16_t i = 0; p[i] != 0 && i < limit; i++) {
        unsigned char c = p[i];
        bool eolcheck = true;
        if (c >= 0x80) {
            unsigned char c2 = p[i + 1];
            // A lead byte whose partner is cut off by the zero or by the limit ends the output
            // undrawn, so half a character is never decoded.
            if (c2 == 0 || (uint16_t)(i + 1) >= limit) break;
            i++;
            // The check after each character only ensures that one more cell starts inside, so a
            // pair needs its own. With right 639 and charspace 8, x = 624 is accepted and x = 632
            // goes to the next line.
            if (x + cs > rect->right && !vc) {
                x = rect->left;
                _linefeed(rect, w, &y);
            }
            hancode_t code;
            _code->decode(&code, c, c2);
            hdraw(w, &code, x, y);
            x = (int16_t)(x + 2 * cs);
        } else if (!_noctrlcode && (c < 0x20 || c == 0x7F)) {
            switch (c) {
            case 9:
                // Tab stops count from the left edge, and a tab moves even from a stop: with tab
                // 64 and left 0, both 64 and 70 go to 128. The guard keeps a zero tab size from
                // dividing by zero.
                if (tab > 0) x = (int16_t)(((x - rect->left) / tab) * tab + rect->left + tab);
                if (x > rect->right) {
                    // Past the right edge a tab is a line feed to the left edge.
                    _linefeed(rect, w, &y);
                    x = rect->left;
                    eolcheck = false;
                }
                break;
            case 10:
                _linefeed(rect, w, &y);
                if (_islinefeednewline) {
                    x = rect->left;
                    eolcheck = false;
                }
                break;
            case 13:
                x = rect->left;
                eolcheck = false;
                break;
            // Other control bytes use up their place in the count but draw nothing and do not move
            // x.
            default:
                break;
            }
        } else {
            edraw(w, c, x, y);
            x = (int16_t)(x + cs);
        }
        // The wrap comes as soon as a line is full, not when the next character arrives. A byte 10
        // right after a full line therefore moves down a second time.
        if (eolcheck && x > rect->right && !vc) {
            x = rect->left;
            _linefeed(rect, w, &y);
        }
    }
}

void hputsnxy(int16_t x, int16_t y, int16_t n, const char *s) {
    window_t *w = _CW;
    const int vc = _vcoord(w);
    textrect_t rect;
    // The signs choose the rectangle, so this has to see x and y before they become pixel offsets.
    _calcwin(x, y, &rect, w);
    // Cells count from 1 in either direction, so 0 names none and nothing is drawn.
    if (!vc && (x == 0 || y == 0)) return;

    // Cell 3 at charspace 8 starts at pixel 16. Cell -3 gives the same offset, but in _FW and with
    // its spacing.
    int16_t px =
        (x > 0 || vc) ? (int16_t)(w->charspace * (x - 1)) : (int16_t)(_FW->charspace * (-x - 1));
    int16_t py =
        (y > 0 || vc) ? (int16_t)(w->linespace * (y - 1)) : (int16_t)(_FW->linespace * (-y - 1));
    // Bytes serve as cells here, because a two-byte character is also two cells wide.
    int16_t len = (int16_t)strlen(s);
    // Mode 1 centres on the middle of the named cell, and mode 2 ends the text in it. For px 312,
    // charspace 8 and 10 bytes the start becomes 276 or 240.
    if (w->textjustify == 1)
        px = (int16_t)(px + w->charspace / 2 - (w->charspace * len) / 2);
    else if (w->textjustify == 2)
        px = (int16_t)(px + w->charspace - w->charspace * len);
    _hputsnpxy(&rect, px, py, n, s);
}

void hputsnpxy(int16_t px, int16_t py, int16_t n, const char *s) {
    window_t *w = _CW;
    textrect_t rect;
    _calcwin(px, py, &rect, w);
    if (!_vcoord(w)) {
        // Only the distance is needed now; _calcwin has already used the sign to pick the
        // rectangle.
        if (px < 0) px = (int16_t)-px;
        if (py < 0) py = (int16_t)-py;
    }
    int16_t len = (int16_t)strlen(s);
    if (w->textjustify == 1)
        px = (int16_t)(px - (w->charspace * len) / 2);
    else if (w->textjustify == 2)
        px = (int16_t)(px - (w->charspace * len + 1));
    _hputsnpxy(&rect, px, py, n, s);
}

// Formats into a 256-byte buffer; the text is cut at 255 bytes.
static int16_t formatted(char *buffer, const char *format, va_list ap) {
    int r = vsnprintf(buffer, 256, format, ap);
    if (r < 0) {
        buffer[0] = 0;
        return 0;
    }
    // vsnprintf returns the length the full text would have had, so a longer result is brought
    // down to what the buffer holds.
    return (int16_t)(r > 255 ? 255 : r);
}

int16_t hprintfxy(int16_t x, int16_t y, const char *format, ...) {
    char buffer[256];
    va_list ap;
    va_start(ap, format);
    int16_t r = formatted(buffer, format, ap);
    va_end(ap);
    hputsnxy(x, y, -1, buffer);
    return r;
}

int16_t hprintfpxy(int16_t px, int16_t py, const char *format, ...) {
    char buffer[256];
    va_list ap;
    va_start(ap, format);
    int16_t r = formatted(buffer, format, ap);
    va_end(ap);
    hputsnpxy(px, py, -1, buffer);
    return r;
}

// ------------------------------------------------------------- the cursor

void hgotoxy(int16_t x, int16_t y) {
    window_t *w = _CW;
    if (w->charspace <= 0 || w->linespace <= 0) return;
    // A cell outside the window is ignored and the cursor stays where it was.
    if (x < 1 || x > w->width / w->charspace || y < 1 || y > w->height / w->linespace) return;
    w->apx = (int16_t)(w->left + (x - 1) * w->charspace);
    w->apy = (int16_t)(w->top + (y - 1) * w->linespace);
    // A waiting lead byte is dropped, or it would pair with the first byte written at the new
    // place.
    w->hputchbuf = 0;
}

void hclrscr(void) {
    window_t *w = _CW;
    // The level is read once, so the entry and exit calls stay paired even if it changes during
    // the drawing.
    int hide = _mouhiddenlevel == 0;
    if (hide) mou__entry(w->left, w->top, w->width, w->height);
    _hclrscr(w->left, w->top, w->width, w->height, w->backcolor);
    if (hide) mou__exit();
    hgotoxy(1, 1);
}

// Cursor to the next line's left edge.
static void wrap(window_t *w, textrect_t *rect, int16_t *x, int16_t *y) {
    *x = w->left;
    _linefeed(rect, w, y);
}

int16_t _hputch(unsigned char c1, unsigned char c2) {
    window_t *w = _CW;
    textrect_t rect = winrect(w);
    int16_t x = w->apx, y = w->apy;
    // Both cells must fit on the line: with right 639 and charspace 8, 624 ends exactly at 639,
    // while 632 would reach 647 and wraps first.
    if (x + 2 * w->charspace - 1 > w->right) wrap(w, &rect, &x, &y);
    hancode_t code;
    _code->decode(&code, c1, c2);
    // The new position is still in locals, so a failed draw leaves apx and apy unchanged even
    // after a wrap.
    if (hdraw(w, &code, x, y) == -1) return -1;
    x = (int16_t)(x + 2 * w->charspace);
    if (x > w->right) wrap(w, &rect, &x, &y);
    w->apx = x;
    w->apy = y;
    return 0;
}

int16_t _eputch(unsigned char c) {
    window_t *w = _CW;
    textrect_t rect = winrect(w);
    const int16_t cs = w->charspace;
    int16_t x = w->apx, y = w->apy;

    if (!_noctrlcode && (c < 0x20 || c == 0x7F)) {
        switch (c) {
        case 8:
            x = (int16_t)(x - cs);
            if (x >= w->left) {
                if (_clearblank) edraw(w, ' ', x, y);
            } else if (y - w->linespace >= w->top) {
                y = (int16_t)(y - w->linespace);
                // Backspace at the left edge goes to the last whole cell of the line above. In a
                // window 100 pixels wide with charspace 8 that is offset 88, not 92.
                x = (int16_t)(w->left + (cs > 0 ? ((w->right - w->left + 1 - cs) / cs) * cs : 0));
                if (_clearblank) edraw(w, ' ', x, y);
            } else {
                // On the first line there is nothing to go back to, so the cursor stays at the
                // left edge and nothing is blanked.
                x = w->left;
            }
            break;
        case 9: {
            int16_t tab = (int16_t)(w->tabsize * cs);
            if (tab > 0) x = (int16_t)(((x - w->left) / tab) * tab + w->left + tab);
            if (x > w->right) wrap(w, &rect, &x, &y);
            break;
        }
        case 10:
            _linefeed(&rect, w, &y);
            if (_islinefeednewline) x = w->left;
            break;
        case 13:
            x = w->left;
            break;
        default:
            break;
        }
    } else {
        // Needed when the width is no multiple of charspace: with right 99, a character at 88
        // leaves x at 96, which is still inside, but the next one would reach 103.
        if (x + cs - 1 > w->right) wrap(w, &rect, &x, &y);
        edraw(w, c, x, y);
        x = (int16_t)(x + cs);
        if (x > w->right) wrap(w, &rect, &x, &y);
    }
    w->apx = x;
    w->apy = y;
    return 0;
}

int16_t hputch(int16_t c) {
    window_t *w = _CW;
    // Bytes held in a signed char are accepted too, so -80 is taken as 176. The value -1 is
    // refused, and a refusal also drops a waiting lead byte.
    if (c >= 256 || c < -128 || c == -1) {
        w->hputchbuf = 0;
        return 0;
    }
    unsigned char b = (unsigned char)c;
    if (w->hputchbuf != 0) {
        if (_allowhan1stcursormove && w->apx >= w->charspace)
            w->apx = (int16_t)(w->apx - w->charspace);
        unsigned char lead = w->hputchbuf;
        w->hputchbuf = 0;
        // Whatever byte follows a lead byte is taken as its second half, control codes included.
        _hputch(lead, b);
    } else if (b >= 0x80) {
        w->hputchbuf = b;
        if (_allowhan1stcursormove) {
            // The wrap is done before the step, so that after stepping back the whole pair fits
            // where the cursor stood.
            if (w->apx + 2 * w->charspace - 1 > w->right) {
                textrect_t rect = winrect(w);
                wrap(w, &rect, &w->apx, &w->apy);
            }
            w->apx = (int16_t)(w->apx + w->charspace);
        }
    } else {
        _eputch(b);
    }
    return c;
}

// ------------------------------------------------------------- drawers

void _hmakefontattr(unsigned char *glyph) {
    const attrfuncp_t &a = _CW->hanattr;
    // The order is fixed and each function works on the result of those before it; reverse comes
    // last and so acts on the finished glyph. Empty slots are skipped.
    const attrfunc_t order[9] = {a.bold,  a.outline, a.threed, a.faint,  a.shadow,
                                 a.under, a.frame,   a.block,  a.reverse};
    for (attrfunc_t f : order)
        if (f != nullptr) f(glyph);
}

void _emakefontattr(unsigned char *glyph) {
    const attrfuncp_t &a = _CW->engattr;
    const attrfunc_t order[9] = {a.bold,  a.outline, a.threed, a.faint,  a.shadow,
                                 a.under, a.frame,   a.block,  a.reverse};
    for (attrfunc_t f : order)
        if (f != nullptr) f(glyph);
}

int16_t _hputch16x16(hancode_t *code, int16_t x, int16_t y) {
    window_t *w = _CW;
    unsigned char glyph[32];
    if (_hmakefont(glyph, code, 32) == -1) {
        // No glyph for the code: whatever the hook supplies, else blank.
        memset(glyph, 0, sizeof glyph);
        if (_hooknocode != nullptr) _hooknocode(code->c1, code->c2, glyph, 16, 16);
    }
    // Attribute functions run only while isnormattr is 0, so setting one in the window is not
    // enough by itself.
    if (!w->isnormattr) _hmakefontattr(glyph);

    int hide = _mouhiddenlevel == 0;
    if (hide) mou__entry(x, y, (int16_t)(2 * w->charspace), w->linespace);
    (*w->hputfont)(x, y, glyph, w->forecolor, w->backcolor, w->xmag, w->ymag);
    if (hide) mou__exit();

    // The hook is told of each cell separately, one byte at a time, after the glyph has been
    // drawn.
    if (_hookputch != nullptr) {
        _hookputch(w, code->c1, x, y);
        _hookputch(w, code->c2, (int16_t)(x + w->charspace), y);
    }
    return 0;
}

int16_t _eputch8x16(unsigned char c, int16_t x, int16_t y) {
    window_t *w = _CW;
    unsigned char buffer[16];
    // One byte for each of the 16 rows. The pointer may lead into the font itself, so it is only
    // read through.
    const unsigned char *glyph = _emakefont(c, 16);
    if (glyph == nullptr) {
        memset(buffer, 0, sizeof buffer);
        // A hook that answers -1 may have written part of a glyph, so the buffer is blanked again.
        if (_hooknocode != nullptr && _hooknocode(c, 0, buffer, 8, 16) == -1)
            memset(buffer, 0, sizeof buffer);
        glyph = buffer;
    }
    if (!w->isnormattr) {
        // Attributes work on a copy: the font itself is never changed.
        if (glyph != buffer) memcpy(buffer, glyph, sizeof buffer);
        _emakefontattr(buffer);
        glyph = buffer;
    }

    int hide = _mouhiddenlevel == 0;
    if (hide) mou__entry(x, y, w->charspace, w->linespace);
    (*w->eputfont)(x, y, glyph, w->forecolor, w->backcolor, w->xmag, w->ymag);
    if (hide) mou__exit();

    if (_hookputch != nullptr) _hookputch(w, c, x, y);
    return 0;
}
