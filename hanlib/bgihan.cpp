// Set-up over the host graphics library (the tools' build): the host driver
// dispatch, initbgihan, the host set, restore and close routines, the
// wrappers that keep the host's settings in step, the entry and exit around
// host calls, and hscrollpxy.
#include <cstdlib>

#include "hanlib/bgihan.h"

// Opens a graphics mode through the host library and keeps this library's own state in step with
// it. initbgihan registers a driver from the dispatch table, enters the mode, fills the shared
// size and colour globals, and installs the set, restore and close routines as hooks.
// _selectBGIentry chooses, by colour count, the pair of routines meant to surround host calls;
// they adjust the mouse freeze level and carry the bank across. hscrollpxy scrolls a rectangle and
// clears the strip left behind.
void *_BGIdriver = nullptr;
void *CN_BGIdriver[HANLIB_DISPATCH_SLOTS] = {};

// Slot 2 serves both library modes 2 and 3. It must be filled before initbgihan registers it.
void LINK_EGA_BGIdriver(void) {
    CN_BGIdriver[2] = &EGAVGA_driver_far;
}

// A slot out of range leaves the earlier selection in place.
void SELECT_BGIdriver(int16_t slot) {
    if (slot >= 0 && slot < HANLIB_DISPATCH_SLOTS) _BGIdriver = CN_BGIdriver[slot];
}

linkerptr_t _bgihan_EGA_all_link[] = {LINK_EGA_all, LINK_EGA_BGIdriver, nullptr};
linkerptr_t *__initbgihan3all__ = _bgihan_EGA_all_link;

const char *_pathtodriver = "";
int16_t _allowsetgraphmode = 1;
int _xasp = 0, _yasp = 0;
int16_t _inBGI = 0;
int16_t _clearblankline = 1;
vport_t _vport = {0, 0, 0, 0, 0};
int16_t _vportwidth = 0, _vportheight = 0;

// --------------------------------------------------- host-call wrappers

void _setcolor(int16_t c) {
    setcolor(c);
}

void _setbkcolor(int16_t c) {
    setbkcolor(c);
}

void _setfillstyle(int16_t pattern, int16_t c) {
    setfillstyle(pattern, c);
}

// The copy in _vport is what mou__BGIentry clips and shifts by, so viewport changes must come
// through here. Both edges are inside: 0 to 639 gives a width of 640.
void _setviewport(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t clip) {
    _vport.left = left;
    _vport.top = top;
    _vport.right = right;
    _vport.bottom = bottom;
    _vport.clip = clip;
    _vportwidth = (int16_t)(right - left + 1);
    _vportheight = (int16_t)(bottom - top + 1);
    setviewport(left, top, right, bottom, clip);
}

// ------------------------------------------ entry and exit around host calls

// The host library has no banked driver; the bank it would draw in is kept
// here so that entry and exit hand it over as they would to one.
static int16_t _hostbank = 0;

static void _noentry(void) {}

static void _entry16(void) {
    _moufrozenlevel--;
}

// Undoes _entry16: from 0, entry gives -1 and exit brings back 0. A level already at 0 on exit
// stays there.
static void _exit16(void) {
    if (_moufrozenlevel != 0) _moufrozenlevel++;
}

// In library mode 4 the bank is not carried over, while _inBGI is still set.
static void _entry256(void) {
    _entry16();
    if (_hanmode != 4) _hostbank = _bank;
    _inBGI = 1;
}

static void _exit256(void) {
    _exit16();
    if (_hanmode != 4) _bank = _hostbank;
    _inBGI = 0;
}

static void _entryhicolor(void) {
    _entry16();
    _hostbank = _bank;
    _inBGI = 1;
}

static void _exithicolor(void) {
    _exit16();
    _bank = _hostbank;
    _inBGI = 0;
}

void (*_BGIentry)(void) = _noentry;
void (*_BGIexit)(void) = _noentry;

// Goes by _hmaxcolor, the highest colour number, so 15 means sixteen colours. Any other value than
// those listed keeps the pair already chosen.
void _selectBGIentry(void) {
    switch ((uint16_t)_hmaxcolor) {
    case 1:
        _BGIentry = _noentry;
        _BGIexit = _noentry;
        break;
    case 15:
        _BGIentry = _entry16;
        _BGIexit = _exit16;
        break;
    case 255:
        _BGIentry = _entry256;
        _BGIexit = _exit256;
        break;
    case 0x7FFF:
        _BGIentry = _entryhicolor;
        _BGIexit = _exithicolor;
        break;
    default:
        break;
    }
}

// Takes two viewport corners in either order and hands mou__entry a screen position with width and
// height. With the viewport at left 100, top 0 and no clipping, corners (50,10) and (20,30) become
// 120, 10, 31, 21.
int16_t mou__BGIentry(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t t;
    if (x1 > x2) t = x1, x1 = x2, x2 = t;
    if (y1 > y2) t = y1, y1 = y2, y2 = t;
    if (_vport.clip) {
        const int16_t xmax = (int16_t)(_vportwidth - 1), ymax = (int16_t)(_vportheight - 1);
        if (x1 < 0) x1 = 0;
        if (y1 < 0) y1 = 0;
        if (x2 > xmax) x2 = xmax;
        if (y2 > ymax) y2 = ymax;
    }
    // On an EGA adapter the whole screen is passed, whatever the rectangle.
    if (_isega) {
        x1 = 0;
        y1 = 0;
        x2 = _pxmax;
        y2 = _pymax;
    } else {
        x1 = (int16_t)(x1 + _vport.left);
        x2 = (int16_t)(x2 + _vport.left);
        y1 = (int16_t)(y1 + _vport.top);
        y2 = (int16_t)(y2 + _vport.top);
    }
    return mou__entry(x1, y1, (int16_t)(x2 - x1 + 1), (int16_t)(y2 - y1 + 1));
}

// ------------------------------------------------ entering and leaving

// Host mode numbers by library mode; -1: none.
static int _hostmode(int16_t mode) {
    switch (mode) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 0;
    case 6:
        return 4;
    default:
        return -1;
    }
}

static void _BGIsetgraphmode(void) {
    if (_isgraphmode) return;
    int hostmode = _hostmode(_hanmode);
    if (hostmode < 0) return;
    // These modes run on page 0 only, as in initbgihan.
    if (_hanmode == 3 || _hanmode == 4 || _hanmode == 6) _page = 0;
    // When this is 0 the host mode and pages are left alone, but the colours are still reset and
    // the mode is marked as graphic.
    if (_allowsetgraphmode) {
        setgraphmode(hostmode);
        if (_page != 1) _page = 0;
        setactivepage(_page);
        setvisualpage(_page);
    }
    _CW->forecolor = 15;
    _CW->backcolor = 0;
    _setcolor(15);
    _setbkcolor(0);
    _setfillstyle(1, 15);
    _isgraphmode = 1;
}

static void _BGIrestorecrtmode(void) {
    if (!_isgraphmode) return;
    restorecrtmode();
    _isgraphmode = 0;
}

static void _BGIclose(void) {
    if (!_isgraphmode) return;
    closegraph();
    _isgraphmode = 0;
}

// Registers the selected slot's driver; false (with _errorcode) when refused.
static int _registerslot(int16_t slot) {
    SELECT_BGIdriver(slot);
    if (registerfarbgidriver(_BGIdriver) < 0) {
        _errorcode = -12;
        return 0;
    }
    return 1;
}

// Returns 0, or a negative code also left in _errorcode. Mode 0 picks a mode from the detected
// adapter. _isega, _page and _dispseg may change even when the call fails; _hanmode and the sizes
// are set only once the host reports success.
int16_t initbgihan(int16_t mode) {
    int driver = 0, hostmode = 0;
    detectgraph(&driver, &hostmode);
    // Tells the adapter detected, not the mode asked for.
    _isega = (driver == BGI_EGA);

    if (mode == 0) {
        if (driver == BGI_EGA)
            mode = 2;
        else if (driver == BGI_HERCMONO)
            mode = 1;
        else if (driver == BGI_VGA)
            mode = 3;
        else {
            _errorcode = -11;
            return -11;
        }
    }

    if (_page != 1) _page = 0;
    switch (mode) {
    case 1:
        if (!_registerslot(1)) return -12;
        driver = BGI_HERCMONO;
        hostmode = 0;
        initgraph(&driver, &hostmode, _pathtodriver);
        // The segment follows the page, so _page has to be settled as 0 or 1 before the switch.
        _dispseg = _page ? 0xB800 : 0xB000;
        setvisualpage(_page);
        setactivepage(_page);
        break;
    case 2:
        if (!_registerslot(2)) return -12;
        driver = BGI_EGA;
        hostmode = 1;
        initgraph(&driver, &hostmode, _pathtodriver);
        _dispseg = _page ? 0xA800 : 0xA000;
        setvisualpage(_page);
        setactivepage(_page);
        break;
    case 3:
        if (!_registerslot(2)) return -12;
        driver = BGI_VGA;
        hostmode = 2;
        initgraph(&driver, &hostmode, _pathtodriver);
        _dispseg = 0xA000;
        _page = 0;
        break;
    case 4:
        SELECT_BGIdriver(3);
        installuserdriver("vga256", nullptr);
        // graphresult clears the error it returns, so each step is checked at once: a failed
        // install gives -11, a failed initgraph -13.
        if (graphresult() < 0) {
            _errorcode = -11;
            return -11;
        }
        driver = registerfarbgidriver(_BGIdriver) + 128;
        hostmode = 0;
        initgraph(&driver, &hostmode, _pathtodriver);
        if (graphresult() < 0) {
            _errorcode = -13;
            return -13;
        }
        _dispseg = 0xA000;
        _page = 0;
        break;
    case 6:
        if (!_registerslot(0)) return -12;
        driver = BGI_CGA;
        hostmode = 4;
        initgraph(&driver, &hostmode, _pathtodriver);
        _dispseg = 0xB800;
        _page = 0;
        break;
    default: // mode 5 and anything else
        _errorcode = -21;
        return -21;
    }
    if (graphresult() < 0) {
        _errorcode = -11;
        return -11;
    }

    _hanmode = mode;
    _bpsl = mode == 4 ? 320 : 80;
    _pxmax = (int16_t)getmaxx();
    _pymax = (int16_t)getmaxy();
    // getmaxx gives the last coordinate, so 639 means a width of 640.
    _pxwidth = (int16_t)(_pxmax + 1);
    _pyheight = (int16_t)(_pymax + 1);
    _hmaxcolor = (int16_t)getmaxcolor();
    _hmaxcolor24 = _hmaxcolor;
    _isstdmode = 0;
    _isgraphmode = 1;

    _setcolor(15);
    _setbkcolor(0);
    _setfillstyle(1, 15);
    // Has to come after _hmaxcolor is set, as the choice depends on it.
    _selectBGIentry();
    getaspectratio(&_xasp, &_yasp);
    _inBGI = 0;
    hsetgraphmode = _BGIsetgraphmode;
    hrestorecrtmode = _BGIrestorecrtmode;

    // The flag keeps a repeated initbgihan from registering closehan again.
    if (!_atexitinstalled) {
        atexit(closehan);
        _atexitinstalled = 1;
    }
    _BGIclosehan = _BGIclose;

    _CW = &_defwin;
    hsetwindowpxy(_CW, _homepx, _homepy, _pxmax, _pymax, 15, 0, nullptr);
    // Copied after hsetwindowpxy, so that it holds the full-screen settings just made.
    _fullscrwin = *_CW;
    _setviewport(0, 0, (int16_t)getmaxx(), (int16_t)getmaxy(), 1);
    return 0;
}

// ---------------------------------------------------------------- scrolling

int16_t hscrollpxy(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t n) {
    int16_t w, h;
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) < 0) {
        _errorcode = -21;
        return -21;
    }
    int16_t px, py;
    _calcpxy(&px, &py, x1, y1);
    // The pointer is dealt with only if its hidden level is 0 now; the answer is kept so that
    // mou__exit runs exactly when mou__entry did.
    int16_t hid = _mouhiddenlevel == 0;
    if (hid) mou__entry(px, py, w, h);
    _hscroll(px, py, w, h, n);
    // The strip the scroll uncovers, never more than the rectangle itself.
    int16_t strip = n < h ? n : h;
    // With h 100 and n 16, the 16 rows from py + 84 are cleared; n 200 clears all 100, and n of 0
    // or less clears none.
    if (_clearblankline && strip > 0)
        _hclrscr(px, (int16_t)(py + h - strip), w, strip, _CW->backcolor);
    if (hid) mou__exit();
    return 0;
}
