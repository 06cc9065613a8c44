// Library set-up: the hardware description, adapter detection, the windows
// and output modes, the hooks, entering and leaving the graphics mode,
// closehan.
#include <cstdlib>

#include "hanlib/hanlib.h"
#include "pc/dos.h"

// Rows by mode number; row 0 is not a mode.
const hanmodeinfo_t _hanmodetable[7] = {
    {0, 0, 0, 0},         {80, 640, 400, 1},  {80, 640, 350, 15}, {80, 640, 480, 15},
    {320, 320, 200, 255}, {80, 640, 400, 15}, {80, 640, 200, 1},
};

int16_t _hanmode = 0;
int16_t _bpsl = 0;
int16_t _pxwidth = 0, _pyheight = 0;
int16_t _pxmax = 0, _pymax = 0;
int16_t _hmaxcolor = 0;
int32_t _hmaxcolor24 = 0;
int16_t _isega = 0;
uint16_t _dispseg = 0xA000;
// Set this to 1 before set-up to draw on the second display page. Only modes 1 and 2 honour it; a
// value other than 0 or 1 is turned into 0.
int16_t _page = 0;
int16_t _bank = 0;
int16_t _isgraphmode = 0;
int16_t _isstdmode = 0;
int16_t _crtmode = 0;
uint16_t _lastSCW = 0;
int16_t _homepx = 0, _homepy = 0;
int16_t _errorcode = 0;
// When this is 0 the application owns the video mode: initstdhan only works out the display
// segment, and closehan clears _isgraphmode without restoring anything.
int16_t _allowmodesetting = 1;
int16_t _atexitinstalled = 0;

window_t _defwin;
window_t *_CW = &_defwin;
window_t _fullscrwin;
window_t *_FW = &_fullscrwin;
hanfont_t _defhanfont = nullptr;
unsigned char *_defengfont = nullptr;

putfont_t _putfont16 = {&_hputfont16x16, &_hputfont8x16, 8, 16, 1, 1};
putfont_t _putORfont16 = {&_hputORfont16x16, &_hputORfont8x16, 8, 16, 1, 1};
putfont_t *_defputfont = &_putfont16;
putch_t _putch16 = {_hputch16x16, _eputch8x16};
putch_t *_defputch = &_putch16;

void (*_hookputerr)(void) = nullptr;
void (*_hookclosehan)(int16_t phase) = nullptr;
void (*_hookputch)(window_t *w, unsigned char c, int16_t x, int16_t y) = nullptr;
void (*_hookscroll)(textrect_t *rect, window_t *w) = nullptr;
int16_t (*_hooknocode)(unsigned char c1, unsigned char c2, unsigned char *glyph, int16_t width,
                       int16_t height) = nullptr;
void (*_hookgetxkey)(xkey_t *key) = nullptr;
void (*_BGIclosehan)(void) = nullptr;

static void _nomodechange(void) {}
// Both pointers start at a routine that does nothing, so a call made before initstdhan does not
// jump through null.
void (*hsetgraphmode)(void) = _nomodechange;
void (*hrestorecrtmode)(void) = _nomodechange;

// Equipment word with the initial video mode "80 columns, colour".
static void setcolourequipment(void) {
    uint16_t w = peek(0x0040, 0x0010);
    // Replaces bits 4 and 5 and keeps the rest: 0x4435 becomes 0x4425.
    poke(0x0040, 0x0010, (uint16_t)((w & ~0x0030) | 0x0020));
}

static void biossetmode(uint8_t mode) {
    union REGS r = {};
    r.h.ah = 0x00;
    r.h.al = mode;
    int86(0x10, &r, &r);
}

static void biossetpage(uint8_t page) {
    union REGS r = {};
    r.h.ah = 0x05;
    r.h.al = page;
    int86(0x10, &r, &r);
}

void _stdsetgraphmode(void) {
    // A second call while in graphics would save the graphics mode as _crtmode, and the original
    // mode would be lost.
    if (_isgraphmode) return;
    union REGS r = {};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    _crtmode = r.h.al;
    // Must be read before setcolourequipment changes the word; _stdrestorecrtmode writes it back.
    _lastSCW = peek(0x0040, 0x0010);
    if (_page != 1) _page = 0;
    switch (_hanmode) {
    case 1:
        _sethgcgraphmode(_page, 0);
        _dispseg = _page ? 0xB800 : 0xB000;
        break;
    case 2:
        setcolourequipment();
        biossetmode(0x10);
        biossetpage((uint8_t)_page);
        // The segments lie 0x800 paragraphs, or 32768 bytes, apart, which leaves room for the 80 *
        // 350 = 28000 bytes of each colour plane.
        _dispseg = _page ? 0xA800 : 0xA000;
        break;
    case 3:
        setcolourequipment();
        biossetmode(0x12);
        _dispseg = 0xA000;
        _page = 0;
        break;
    case 4:
        setcolourequipment();
        biossetmode(0x13);
        _dispseg = 0xA000;
        _page = 0;
        break;
    case 6:
        setcolourequipment();
        biossetmode(0x06);
        _dispseg = 0xB800;
        _page = 0;
        break;
    default: // mode 5 and anything else: no such mode
        return;
    }
    _CW->forecolor = 15;
    _CW->backcolor = 0;
    _isgraphmode = 1;
}

void _stdrestorecrtmode(void) {
    if (!_isgraphmode || _crtmode == 0) return;
    // The equipment word goes back first because the BIOS consults it when it sets a mode.
    poke(0x0040, 0x0010, _lastSCW);
    biossetmode((uint8_t)_crtmode);
    _isgraphmode = 0;
}

void _sethgcgraphmode(int16_t page, uint8_t fill) {
    static const uint8_t crtc[14] = {0x31, 0x28, 0x29, 0x08, 0x68, 0x02, 0x64,
                                     0x65, 0x02, 0x03, 0x02, 0x01, 0x00, 0x00};
    if (page != 0 && page != 1) return;
    uint8_t pagebit = page ? 0x80 : 0x00;
    disable();
    // The second page must be enabled here before the mode port can select it.
    outportb(0x3BF, page ? 3 : 1);
    // The display stays off while the CRTC registers are loaded; the write after the retrace wait
    // adds bit 3, which turns it on.
    outportb(0x3B8, pagebit | 0x02);
    for (uint8_t i = 0; i < 14; i++) {
        outportb(0x3B4, i);
        outportb(0x3B5, crtc[i]);
    }
    // Switch the display on at the start of a retrace.
    while (!(inportb(0x3BA) & 0x80)) {
    }
    // Waiting for the bit to be set and then clear catches an edge, not just a level. Both loops
    // rely on a status bit that toggles; initstdhan picks mode 1 only after _detecthgc has seen it
    // do so.
    while (inportb(0x3BA) & 0x80) {
    }
    outportb(0x3B8, pagebit | 0x0A);
    enable();
    pokefill(page ? 0xB800 : 0xB000, 0, fill, 32768);
}

void inithan(int16_t (*initfn)(int16_t mode), int16_t mode, hanfont_t hanfont,
             unsigned char *engfont) {
    // The fonts are stored first so that initfn can already use them. Its result is dropped here;
    // initstdhan also leaves its failure code in _errorcode.
    _defhanfont = hanfont;
    _defengfont = engfont;
    initfn(mode);
}

// Mode 0 picks a mode from the detected adapter. Returns 0, -21 for an unknown mode or -11 when
// the adapter cannot show it; both failures leave the current mode's geometry untouched, though
// _isega is already updated.
int16_t initstdhan(int16_t mode) {
    int16_t d = _detectgraph();
    _isega = (d == 3);

    bool ok;
    switch (mode) {
    case 0:
        ok = true;
        if (d == 3)
            mode = 2;
        else if (d == 7)
            mode = 1;
        else if (d == 9)
            mode = 3;
        else
            ok = false;
        break;
    case 1:
        // Asks the card itself, since _detectgraph does not probe for a Hercules card while a
        // colour mode is active.
        ok = _detecthgc() == 1;
        break;
    case 2:
        ok = d == 3 || d == 9;
        break;
    case 3:
    case 4:
        ok = d == 9;
        break;
    case 6:
        ok = d == 1 || d == 3 || d == 9;
        break;
    default:
        _errorcode = -21;
        return -21;
    }
    if (!ok) {
        _errorcode = -11;
        return -11;
    }

    // Adapter code 9 with mode 0 arrives here as mode 3, giving 80 bytes per line, 640 by 480
    // pixels, _pxmax 639 and _pymax 479.
    _hanmode = mode;
    _bpsl = _hanmodetable[mode].bpsl;
    _pxwidth = _hanmodetable[mode].width;
    _pyheight = _hanmodetable[mode].height;
    _hmaxcolor = _hanmodetable[mode].maxcolor;
    _pxmax = (int16_t)(_pxwidth - 1);
    _pymax = (int16_t)(_pyheight - 1);
    _hmaxcolor24 = _hmaxcolor;
    _isstdmode = 1;
    hsetgraphmode = _stdsetgraphmode;
    hrestorecrtmode = _stdrestorecrtmode;

    if (_allowmodesetting) {
        hsetgraphmode();
    } else {
        // The application has set the mode: only find the display memory.
        if (_page != 1) _page = 0;
        switch (mode) {
        case 1:
            _dispseg = _page ? 0xB800 : 0xB000;
            break;
        case 2:
            _dispseg = _page ? 0xA800 : 0xA000;
            break;
        case 3:
            _dispseg = 0xA000;
            _page = 0;
            break;
        case 4:
            _dispseg = 0xA000;
            _bank = 0;
            break;
        case 6:
            _dispseg = 0xB800;
            _page = 0;
            break;
        }
        _isgraphmode = 1;
    }

    // Repeated set-up must not register closehan again.
    if (!_atexitinstalled) {
        atexit(closehan);
        _atexitinstalled = 1;
    }

    _BGIclosehan = nullptr;
    _CW = &_defwin;
    hsetwindowpxy(_CW, _homepx, _homepy, _pxmax, _pymax, 15, 0, nullptr);
    // The copy is taken after the window is laid out, so later changes to _defwin do not reach it.
    _fullscrwin = *_CW;
    hnormattr();
    return 0;
}

void closehan(void) {
    // Makes the call at program exit harmless when the mode has already been restored.
    if (!_isgraphmode) return;
    if (_hookclosehan) _hookclosehan(0);
    if (_BGIclosehan)
        _BGIclosehan();
    else if (_allowmodesetting)
        hrestorecrtmode();
    else
        _isgraphmode = 0;
    if (_hookclosehan) _hookclosehan(1);
    // Runs last, after any mode restore, so that its output is not wiped by the mode change.
    if (_hookputerr) _hookputerr();
}

// -------------------------------------------------------- adapter detection

static uint8_t _detected; // the code while _detectgraph runs

// Video BIOS EGA information: 1 when an EGA (or better) answers.
static int _egaquery(uint8_t *colour, uint8_t *memory, uint8_t *switches) {
    union REGS r = {};
    r.h.ah = 0x12;
    r.h.bl = 0x10;
    // BH and CL are preset to values the final test rejects, so a BIOS that ignores the call and
    // leaves the registers alone counts as no EGA.
    r.h.bh = 0xFF;
    r.h.cl = 0x0F;
    int86(0x10, &r, &r);
    *switches = r.h.cl;
    *colour = r.h.bh;
    *memory = r.h.bl;
    return r.h.cl < 0x0C && r.h.bh <= 1 && r.h.bl <= 3;
}

static void _classifyega(uint8_t colour, uint8_t memory, uint8_t switches) {
    if (colour == 1) {
        _detected = 5;
        return;
    }
    if (switches <= 1 || switches == 6 || switches == 7 || memory == 0) {
        _detected = 4;
        return;
    }
    _detected = 3;
    union REGS r = {};
    r.x.ax = 0x1A00;
    int86(0x10, &r, &r);
    // AL comes back as 0x1A only if the BIOS knows this function, so BL means something only then.
    if (r.h.al == 0x1A && (r.h.bl == 0x07 || r.h.bl == 0x08 || r.h.bl == 0x0B || r.h.bl == 0x0C)) {
        _detected = 9;
        return;
    }
    // Adapters that fail the BIOS test still get code 9 if their ROM holds this signature.
    if (peekb(0xC000, 0x39) == 'Z' && peekb(0xC000, 0x3A) == '4' && peekb(0xC000, 0x3B) == '4' &&
        peekb(0xC000, 0x3C) == '9')
        _detected = 9;
}

int16_t _detectgraph(void) {
    const uint8_t none = 0xFF;
    // The variable is static and would otherwise keep the previous call's result.
    _detected = none;
    union REGS r = {};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    uint8_t colour, memory, switches;
    if (r.h.al == 7) {
        if (_egaquery(&colour, &memory, &switches))
            _classifyega(colour, memory, switches);
        else if (_detecthgc())
            _detected = 7;
    } else if (_egaquery(&colour, &memory, &switches)) {
        _classifyega(colour, memory, switches);
    }
    return _detected == none ? (int16_t)-1 : (int16_t)_detected;
}

int16_t _detecthgc(void) {
    // A Hercules card toggles bit 7 of its status port with the retrace.
    uint8_t first = inportb(0x3BA) & 0x80;
    int changes = 0;
    for (int i = 0; i < 32768; i++) {
        // Counts readings that differ from the first, not transitions: the eleventh such reading
        // returns 1. A steady bit never differs, and the loop ends with 0.
        if ((inportb(0x3BA) & 0x80) != first && ++changes > 10) return 1;
    }
    return 0;
}
