// Windows and the coordinate rule: non-negative coordinates are relative to
// the current window, negative ones absolute; a negative second corner is a
// size.
#include <cstring>

#include "hanlib/hanlib.h"

// Fills window records and turns signed coordinates into rectangles and pixels. hsetwindowpxy
// checks the corners before it writes, takes the other settings from the model or the defaults,
// then sets extent, colours and cursor afresh; it does not make the window current. The remaining
// functions change or read _CW, except _calcwin, which gives text output the rectangle for the
// window it is passed. Where _vcoord is nonzero, a negative position is relative like any other.
int16_t hsetwindowpxy(window_t *w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                      int16_t forecolor, int16_t backcolor, const window_t *model) {
    if (!_vcoord(_FW)) {
        if (left < 0 || top < 0 || left > _pxmax || top > _pymax || right == 0 || bottom == 0)
            return -1;
    }
    // A size becomes an inclusive corner: left 10 and right -20 give 29. A zero gives left - 1,
    // which the next check refuses.
    if (right <= 0) right = (int16_t)(left + (-right) - 1);
    if (bottom <= 0) bottom = (int16_t)(top + (-bottom) - 1);
    if (left > right || top > bottom) return -1;

    if (model) {
        *w = *model;
    } else {
        w->charspace = _defputfont->charspace;
        w->linespace = _defputfont->linespace;
        w->xmag = _defputfont->xmag;
        w->ymag = _defputfont->ymag;
#ifndef HANLIB_BGI
        w->vcoord = 0;
        w->reserved1 = 0;
#endif
        w->isnormattr = 1;
        w->lastattr = 0;
        memset(&w->hanattr, 0, sizeof w->hanattr);
        memset(&w->engattr, 0, sizeof w->engattr);
        _completehanfont(_defhanfont);
        w->HAN = _defhanfont;
        w->ENG = _defengfont;
        w->AUX = w->HGR = w->EGR = w->KSS = w->USR = w->HJA = nullptr;
#ifndef HANLIB_BGI
        w->reserved2 = nullptr;
#else
        w->reserved = nullptr;
#endif
        w->hputchapxy = _defputch->hputchapxy;
        w->eputchapxy = _defputch->eputchapxy;
        w->hputfont = _defputfont->hputfont;
        w->eputfont = _defputfont->eputfont;
        w->autoscroll = nullptr;
        w->tabsize = 8;
        w->textjustify = 0;
    }
    w->left = left;
    w->top = top;
    w->right = right;
    w->bottom = bottom;
    w->width = (int16_t)(right - left + 1);
    w->height = (int16_t)(bottom - top + 1);
    w->apx = left;
    w->apy = top;
    w->forecolor = forecolor;
    w->backcolor = backcolor;
    // A lead byte waiting in the model must not pair with the first byte written here.
    w->hputchbuf = 0;
    return 0;
}

void hnormattr(void) {
    _CW->isnormattr = 1;
    _CW->lastattr = 0;
    // The tables are emptied as well as the flag set, so that an attribute switched on later does
    // not bring the old ones back.
    memset(&_CW->hanattr, 0, sizeof _CW->hanattr);
    memset(&_CW->engattr, 0, sizeof _CW->engattr);
}

void hsetoutputmode(const putfont_t *mode) {
    if (_hanmode == 0) return;
    _CW->hputfont = mode->hputfont;
    _CW->eputfont = mode->eputfont;
    // The spacing has to change together with the blitters, since wrapping and cursor steps are
    // computed from it. The cursor itself is not moved.
    _CW->charspace = mode->charspace;
    _CW->linespace = mode->linespace;
    _CW->xmag = mode->xmag;
    _CW->ymag = mode->ymag;
}

void _calcpxy(int16_t *px, int16_t *py, int16_t x, int16_t y) {
    // With left 100, x = 5 gives 105 and x = -5 gives 5; where _vcoord is nonzero, -5 gives 95.
    if (_vcoord(_CW)) {
        *px = (int16_t)(_CW->left + x);
        *py = (int16_t)(_CW->top + y);
    } else {
        *px = x >= 0 ? (int16_t)(_CW->left + x) : (int16_t)(-x);
        *py = y >= 0 ? (int16_t)(_CW->top + y) : (int16_t)(-y);
    }
}

int16_t _calcrectpsize(int16_t x1, int16_t y1, int16_t *x2, int16_t *y2, int16_t *w, int16_t *h) {
    int16_t a = x1, b = y1;
    if (!_vcoord(_CW)) {
        a = x1 < 0 ? (int16_t)(-x1) : x1;
        b = y1 < 0 ? (int16_t)(-y1) : y1;
    }
    // A corner of 50 with x1 = -10 gives width 41. A corner of -20 gives width 20 and is rewritten
    // as 29, so callers get a real corner back.
    if (*x2 >= 0) {
        *w = (int16_t)(*x2 - a + 1);
    } else {
        *w = (int16_t)(-*x2);
        *x2 = (int16_t)(a + (-*x2) - 1);
    }
    if (*y2 >= 0) {
        *h = (int16_t)(*y2 - b + 1);
    } else {
        *h = (int16_t)(-*y2);
        *y2 = (int16_t)(b + (-*y2) - 1);
    }
    return (*w <= 0 || *h <= 0) ? -1 : 0;
}

void _calcwin(int16_t x, int16_t y, textrect_t *rect, const window_t *window) {
    // Each axis chooses for itself: x = -1 with y = 5 takes its columns from _FW and its rows from
    // the window. Zero belongs to the window.
    const window_t *wx = (x >= 0 || _vcoord(window)) ? window : _FW;
    const window_t *wy = (y >= 0 || _vcoord(window)) ? window : _FW;
    rect->left = wx->left;
    rect->right = wx->right;
    rect->width = wx->width;
    rect->top = wy->top;
    rect->bottom = wy->bottom;
    rect->height = wy->height;
}
