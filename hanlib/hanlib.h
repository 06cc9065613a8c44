// The Hangul display library: graphics set-up and driver dispatch, windows,
// Johab text output, image blocks, palette, keys and the EGA/VGA planar
// driver. Programs include this header only.
//
// Widths matter here: the window record, the image block and the key record
// are laid out with 16-bit ints and 8-bit chars, as the library was built.
// The image tools' build (HANLIB_BGI defined) differs in the window record.
#pragma once

#include <cstdint>

#include "hanlib/hancode.h"

// ==================================================================== types

// A glyph attribute: changes the glyph buffer in place.
typedef void (*attrfunc_t)(unsigned char *glyph);

// The nine attribute functions of a window, null unless an application
// installs them.
typedef struct {
    attrfunc_t bold;
    attrfunc_t outline;
    attrfunc_t threed;
    attrfunc_t faint;
    attrfunc_t shadow;
    attrfunc_t under;
    attrfunc_t frame;
    attrfunc_t block;
    attrfunc_t reverse;
} attrfuncp_t;

// A glyph blitter of the driver: cell top-left at screen (x, y), the glyph
// bitmap, foreground and background colour, magnification.
typedef void (*putfontfn_t)(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                            int16_t back, int16_t xmag, int16_t ymag);

// Character drawers of a window.
typedef int16_t (*hputchapxy_t)(hancode_t *code, int16_t x, int16_t y);
typedef int16_t (*eputchapxy_t)(unsigned char c, int16_t x, int16_t y);

// The tools' build keeps its flags as 16-bit booleans.
typedef int16_t hbool16_t;

// The window record. Copied as a whole by assignment.
typedef struct window_t {
    int16_t left;      // absolute screen pixel x
    int16_t top;       // absolute screen pixel y
    int16_t right;     // inclusive
    int16_t bottom;    // inclusive
    int16_t width;     // right - left + 1
    int16_t height;    // bottom - top + 1
    int16_t charspace; // half-width cell width (8)
    int16_t linespace; // line height (16)
    int16_t apx;       // cursor, absolute pixel
    int16_t apy;
    int16_t forecolor;
    int16_t backcolor;
#ifndef HANLIB_BGI
    int8_t vcoord;     // virtual coordinates; 0 in every window the library makes
    int8_t reserved1;  // 0
    int8_t isnormattr; // 1 = no glyph attributes
    int8_t lastattr;   // 0
#else
    hbool16_t isnormattr;
    hbool16_t lastattr;
#endif
    attrfuncp_t hanattr; // attributes of double-byte glyphs
    attrfuncp_t engattr; // attributes of single-byte glyphs
    int16_t xmag;        // magnification handed to the blitters
    int16_t ymag;
    hanfont_t HAN;      // Hangul font
    unsigned char *ENG; // 128 glyphs of 16 bytes
    unsigned char *AUX; // 94 glyphs for 0x21-0x7E; before ENG when set
    unsigned char *HGR; // graphics characters, 128 glyphs of 32 bytes
    unsigned char *EGR; // single-byte graphics font, codes 0x80-0xFF
    unsigned char *KSS; // KS symbols, 1128 glyphs of 32 bytes
    unsigned char *USR; // not used; null
    unsigned char *HJA; // not used; null
#ifndef HANLIB_BGI
    void *reserved2;
#else
    void *reserved;
#endif
    hputchapxy_t hputchapxy;  // draws one double-byte character
    eputchapxy_t eputchapxy;  // draws one single-byte character
    putfontfn_t *hputfont;    // the dispatch pointer of the double-byte blitter
    putfontfn_t *eputfont;    // the same for single-byte glyphs
    void (*autoscroll)(void); // past the last line; null = no scrolling
    int16_t tabsize;          // in cells (8)
    int16_t textjustify;      // 0 left, 1 centred, 2 right
    unsigned char hputchbuf;  // pending lead byte of hputch; 0 = none
} window_t;

// The coordinate rule's one question: whether the window takes virtual
// coordinates. The tools' window record has no such flag.
static inline int _vcoord(const window_t *w) {
#ifndef HANLIB_BGI
    return w->vcoord;
#else
    (void)w;
    return 0;
#endif
}

// The rectangle text output runs in: the first six fields of a window.
typedef struct {
    int16_t left, top, right, bottom, width, height;
} textrect_t;

// An output mode.
typedef struct {
    putfontfn_t *hputfont;
    putfontfn_t *eputfont;
    int16_t charspace;
    int16_t linespace;
    int16_t xmag;
    int16_t ymag;
} putfont_t;

// Character drawers.
typedef struct {
    hputchapxy_t hputchapxy;
    eputchapxy_t eputchapxy;
} putch_t;

// Link and select lists: null-terminated.
typedef void (*linkerptr_t)(void);
typedef void (*selectorptr_t)(int16_t slot);

// Palette entry: 8 bits a component; the DAC takes the top 6.
typedef struct {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
} rgbpalette_t;

// Key record.
typedef struct {
    int16_t key;    // character code, or scan code * 256; 0 = no key; -1 = Ctrl+Break
    int16_t scan;   // BIOS scan code
    uint16_t shift; // bits 0-11 shift status, bit 14 gray key, bit 15 always set
} xkey_t;

// Area under mouse-cursor protection.
typedef struct {
    int16_t active;
    int16_t left, top, right, bottom;
} mouarea_t;

// Driver operation types (screen coordinates).
typedef void (*hrectop_t)(int16_t x, int16_t y, int16_t w, int16_t h, int16_t v); // fill, scroll
typedef void (*hlineop_t)(int16_t x, int16_t y, int16_t len, int16_t color);
typedef int16_t (*hgetpixelop_t)(int16_t x, int16_t y);
typedef void (*hputpixelop_t)(int16_t x, int16_t y, int16_t color);
// data: offset 4 of the image block (its bit offset field)
typedef void (*hgetimageop_t)(int16_t x, int16_t y, int16_t w, int16_t h, unsigned char *data);
typedef void (*hputimageop_t)(int16_t x, int16_t y, int16_t w, int16_t h,
                              const unsigned char *data);
typedef void (*hputspriteop_t)(int16_t x, int16_t y, int16_t w, int16_t h,
                               const unsigned char *data, const unsigned char *mask);
typedef void (*hregsop_t)(void);

// ============================================================ dispatch records
// For each driver operation X: the current pointer _hX that callers use, the
// candidate table CN_hX of ten slots (one per kind of display hardware),
// LINK_EGA_hX (enters EGA_hX into slot 2) and SELECT_hX (copies a slot into
// _hX when the slot lies in 0..9).

#define HANLIB_DISPATCH_SLOTS 10

extern hrectop_t _hbackscroll, CN_hbackscroll[HANLIB_DISPATCH_SLOTS];
extern hrectop_t _hclrscr, CN_hclrscr[HANLIB_DISPATCH_SLOTS];
extern hgetimageop_t _hgetimage, CN_hgetimage[HANLIB_DISPATCH_SLOTS];
extern hgetpixelop_t _hgetpixel, CN_hgetpixel[HANLIB_DISPATCH_SLOTS];
extern hlineop_t _hhline, CN_hhline[HANLIB_DISPATCH_SLOTS];
extern hregsop_t _hloadregs, CN_hloadregs[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputfont8x16, CN_hputfont8x16[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputfont16x16, CN_hputfont16x16[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputfont12x24, CN_hputfont12x24[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputfont24x24, CN_hputfont24x24[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputfont8nx16m, CN_hputfont8nx16m[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputfont16nx16m, CN_hputfont16nx16m[HANLIB_DISPATCH_SLOTS];
extern hputimageop_t _hputimage, CN_hputimage[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputORfont8x16, CN_hputORfont8x16[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputORfont16x16, CN_hputORfont16x16[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputORfont12x24, CN_hputORfont12x24[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputORfont24x24, CN_hputORfont24x24[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputORfont8nx16m, CN_hputORfont8nx16m[HANLIB_DISPATCH_SLOTS];
extern putfontfn_t _hputORfont16nx16m, CN_hputORfont16nx16m[HANLIB_DISPATCH_SLOTS];
extern hputpixelop_t _hputpixel, CN_hputpixel[HANLIB_DISPATCH_SLOTS];
extern hputspriteop_t _hputsprite, CN_hputsprite[HANLIB_DISPATCH_SLOTS];
extern hregsop_t _hsaveregs, CN_hsaveregs[HANLIB_DISPATCH_SLOTS];
extern hrectop_t _hscroll, CN_hscroll[HANLIB_DISPATCH_SLOTS];
extern hlineop_t _hvline, CN_hvline[HANLIB_DISPATCH_SLOTS];

void LINK_EGA_hbackscroll(void);
void LINK_EGA_hclrscr(void);
void LINK_EGA_hgetimage(void);
void LINK_EGA_hgetpixel(void);
void LINK_EGA_hhline(void);
void LINK_EGA_hloadregs(void);
void LINK_EGA_hputfont8x16(void);
void LINK_EGA_hputfont16x16(void);
void LINK_EGA_hputfont12x24(void);
void LINK_EGA_hputfont24x24(void);
void LINK_EGA_hputfont8nx16m(void);
void LINK_EGA_hputfont16nx16m(void);
void LINK_EGA_hputimage(void);
void LINK_EGA_hputORfont8x16(void);
void LINK_EGA_hputORfont16x16(void);
void LINK_EGA_hputORfont12x24(void);
void LINK_EGA_hputORfont24x24(void);
void LINK_EGA_hputORfont8nx16m(void);
void LINK_EGA_hputORfont16nx16m(void);
void LINK_EGA_hputpixel(void);
void LINK_EGA_hputsprite(void);
void LINK_EGA_hsaveregs(void);
void LINK_EGA_hscroll(void);
void LINK_EGA_hvline(void);

void SELECT_hbackscroll(int16_t slot);
void SELECT_hclrscr(int16_t slot);
void SELECT_hgetimage(int16_t slot);
void SELECT_hgetpixel(int16_t slot);
void SELECT_hhline(int16_t slot);
void SELECT_hloadregs(int16_t slot);
void SELECT_hputfont8x16(int16_t slot);
void SELECT_hputfont16x16(int16_t slot);
void SELECT_hputfont12x24(int16_t slot);
void SELECT_hputfont24x24(int16_t slot);
void SELECT_hputfont8nx16m(int16_t slot);
void SELECT_hputfont16nx16m(int16_t slot);
void SELECT_hputimage(int16_t slot);
void SELECT_hputORfont8x16(int16_t slot);
void SELECT_hputORfont16x16(int16_t slot);
void SELECT_hputORfont12x24(int16_t slot);
void SELECT_hputORfont24x24(int16_t slot);
void SELECT_hputORfont8nx16m(int16_t slot);
void SELECT_hputORfont16nx16m(int16_t slot);
void SELECT_hputpixel(int16_t slot);
void SELECT_hputsprite(int16_t slot);
void SELECT_hsaveregs(int16_t slot);
void SELECT_hscroll(int16_t slot);
void SELECT_hvline(int16_t slot);

// All 24 operations at once.
void LINK_EGA_all(void);
void SELECT_all(int16_t slot);

// An operation never selected (the pointer's value at load) and an empty slot
// (every slot's value at load): both end the program with a fatal message.
// Each pointer holds a stand-in of its own type that calls one of these.
[[noreturn]] void PutSelectError(void);
[[noreturn]] void PutLinkError(void);

// Link and select lists.
extern linkerptr_t _stdhan_EGA_all_link[]; // { LINK_EGA_all, null }
extern selectorptr_t _all_select[];        // { SELECT_all, null }
void linkhan(linkerptr_t *list);
void selecthan(selectorptr_t *list, int16_t slot);
int16_t _autoselect(int16_t mode); // slot of a mode, or -1

// ====================================================== set-up and windows

// Mode table, indexed by mode 1..6 (row 0 unused).
typedef struct {
    int16_t bpsl, width, height, maxcolor;
} hanmodeinfo_t;
extern const hanmodeinfo_t _hanmodetable[7];

// Hardware description, set by the init routine.
extern int16_t _hanmode; // 1..6; 0 until initialised
extern int16_t _bpsl;    // bytes per scan line
extern int16_t _pxwidth, _pyheight;
extern int16_t _pxmax, _pymax;
extern int16_t _hmaxcolor;        // largest colour number
extern int32_t _hmaxcolor24;      // its 32-bit copy
extern int16_t _isega;            // 1 when the adapter is an EGA
extern uint16_t _dispseg;         // segment of the display memory in use
extern int16_t _page;             // display page 0 or 1
extern int16_t _bank;             // bank of banked modes
extern int16_t _isgraphmode;      // 1 while the graphics mode is on
extern int16_t _isstdmode;        // 1 after the standard initialisation
extern int16_t _crtmode;          // BIOS mode found before entering graphics
extern uint16_t _lastSCW;         // BIOS equipment word found before entering graphics
extern int16_t _homepx, _homepy;  // top-left of the default window (0, 0)
extern int16_t _errorcode;        // last error: -11, -12, -13, -21
extern int16_t _allowmodesetting; // 1: the library sets and restores the BIOS mode
extern int16_t _atexitinstalled;  // closehan is registered at exit

// Windows.
extern window_t _defwin;      // the default window
extern window_t *_CW;         // the current window (initially &_defwin)
extern window_t _fullscrwin;  // the whole screen
extern window_t *_FW;         // &_fullscrwin
extern hanfont_t _defhanfont; // fonts given to inithan
extern unsigned char *_defengfont;

// Output modes and character drawers.
extern putfont_t _putfont16;   // opaque glyphs
extern putfont_t _putORfont16; // transparent glyphs
extern putfont_t *_defputfont; // &_putfont16
extern putch_t _putch16;       // _hputch16x16, _eputch8x16
extern putch_t *_defputch;     // &_putch16

// Hooks: null at load; each is called only when set.
extern void (*_hookputerr)(void);            // closehan, last, in text mode
extern void (*_hookclosehan)(int16_t phase); // 0 before, 1 after leaving graphics
extern void (*_hookputch)(window_t *w, unsigned char c, int16_t x, int16_t y);
extern void (*_hookscroll)(textrect_t *rect, window_t *w);
extern int16_t (*_hooknocode)(unsigned char c1, unsigned char c2, unsigned char *glyph,
                              int16_t width, int16_t height);
extern void (*_hookgetxkey)(xkey_t *key);
// (_hputhanja, the Hanja glyph hook, is in hanlib/hancode.h.)
extern void (*_BGIclosehan)(void); // the tools' close routine; null in the player

// Enter the graphics mode / return to the saved text mode. An empty routine
// at load; the init routine installs real ones.
extern void (*hsetgraphmode)(void);
extern void (*hrestorecrtmode)(void);
// The standard (BIOS) pair that initstdhan installs.
void _stdsetgraphmode(void);
void _stdrestorecrtmode(void);

// Stores the fonts in _defhanfont/_defengfont and calls initfn(mode).
void inithan(int16_t (*initfn)(int16_t mode), int16_t mode, hanfont_t hanfont,
             unsigned char *engfont);
int16_t initstdhan(int16_t mode); // 0, -11 or -21
void _sethgcgraphmode(int16_t page, uint8_t fill);
void closehan(void);

// Fatal stop: the message goes to standard error after the text mode is back,
// exit status `code`.
[[noreturn]] void puterr(const char *message, int16_t code);
[[noreturn]] void printerr(int16_t code, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Window definition. right/bottom <= 0 are a width/height. 0 or -1.
int16_t hsetwindowpxy(window_t *w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                      int16_t forecolor, int16_t backcolor, const window_t *model);
void hnormattr(void);
void hsetoutputmode(const putfont_t *mode);

// Coordinate rule: x, y >= 0 relative to the current window, < 0 absolute.
void _calcpxy(int16_t *px, int16_t *py, int16_t x, int16_t y);
int16_t _calcrectpsize(int16_t x1, int16_t y1, int16_t *x2, int16_t *y2, int16_t *w, int16_t *h);
void _calcwin(int16_t x, int16_t y, textrect_t *rect, const window_t *window);

// ================================================== codes and fonts (text)
// The code record, the code sets, the font descriptors, the built-in Hangul
// fonts, the glyph builders and the font registration are declared in
// hanlib/hancode.h (included above).

// =============================================================== text output
extern int16_t _noctrlcode;            // 0
extern int16_t _clearblank;            // 1
extern int16_t _islinefeednewline;     // 1
extern int16_t _allowhan1stcursormove; // 0

void hputsnxy(int16_t x, int16_t y, int16_t n, const char *s); // n compared unsigned
void hputsnpxy(int16_t px, int16_t py, int16_t n, const char *s);
int16_t hprintfxy(int16_t x, int16_t y, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int16_t hprintfpxy(int16_t px, int16_t py, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int16_t hputch(int16_t c);
void hgotoxy(int16_t x, int16_t y);
void hclrscr(void);

void _hputsnpxy(textrect_t *rect, int16_t px, int16_t py, int16_t n, const char *s);
void _linefeed(textrect_t *rect, window_t *w, int16_t *y);
int16_t _hputch(unsigned char c1, unsigned char c2);
int16_t _eputch(unsigned char c);
int16_t _hputch16x16(hancode_t *code, int16_t x, int16_t y);
int16_t _eputch8x16(unsigned char c, int16_t x, int16_t y);
void _hmakefontattr(unsigned char *glyph);
void _emakefontattr(unsigned char *glyph);

// ============================================================ glyph blitters
void EGA_hputfont8x16(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore, int16_t back,
                      int16_t xmag, int16_t ymag);
void EGA_hputfont16x16(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore, int16_t back,
                       int16_t xmag, int16_t ymag);
void EGA_hputfont12x24(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore, int16_t back,
                       int16_t xmag, int16_t ymag);
void EGA_hputfont24x24(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore, int16_t back,
                       int16_t xmag, int16_t ymag);
void EGA_hputfont8nx16m(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                        int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputfont16nx16m(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                         int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputORfont8x16(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                        int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputORfont16x16(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                         int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputORfont12x24(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                         int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputORfont24x24(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                         int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputORfont8nx16m(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                          int16_t back, int16_t xmag, int16_t ymag);
void EGA_hputORfont16nx16m(int16_t x, int16_t y, const unsigned char *glyph, int16_t fore,
                           int16_t back, int16_t xmag, int16_t ymag);

// ==================================================== palette, keys, mouse
extern int16_t _colormap[16]; // logical colour -> device colour

void hsetallcolormap(void);
int16_t hgetpalette(int16_t i); // the DAC entry colour i is shown with, or -1
void hsetrgbpalette(int16_t reg, const rgbpalette_t *rgb);
void hgetrgbpalette(int16_t reg, rgbpalette_t *rgb);
void hresetpalette(void);

extern int16_t _lastkey;
extern xkey_t _lastxkey;
int16_t _bioskey(int16_t cmd); // 0 read, 1 peek, 2 shift status
xkey_t *getxkey(void);         // never waits
int16_t getkey(void);          // never waits; 0 = no key
int16_t getxch(void);          // waits for a key
int16_t keypressed(void);

// Mouse-cursor protection: a mouse module sets _mouhiddenlevel to 0 after
// installing the four routines; until then the protection is never entered.
extern int16_t _mouhiddenlevel; // -1 at load
extern mouarea_t _mouhidarea0;
extern int16_t _mouinhidarea;
extern int16_t _mouautohidden;
extern int16_t _moufrozenlevel;
extern int16_t _moureentrancecnt;
extern int16_t (*mou__checkinhidarea0p)(void);
extern int16_t (*mou__checkinhidareap)(void);
extern void (*mou__hidep)(void);
extern void (*mou__showp)(void);
int16_t mou__entry(int16_t x, int16_t y, int16_t w, int16_t h);
int16_t mou__exit(void);

// ======================================================== the planar driver

// Public drawing routines (coordinate rule above).
void hhline(int16_t x, int16_t y, int16_t length, int16_t color);
void hvline(int16_t x, int16_t y, int16_t length, int16_t color);
int16_t hsolidbarpxy(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color); // 0, -21
void hsetclip(int16_t on);

// Clipping: against the window *_CCWp (that is *_FW, the whole screen).
extern int16_t _isclip;
extern window_t **_CCWp;
// Inside: 1. Also hands back the clip edges left, top, right, bottom.
typedef int16_t (*checkareafn_t)(int16_t x, int16_t y, int16_t w, int16_t h, int16_t edges[4]);
// Cuts the area in place; 1 = something visible, 0 = nothing.
typedef int16_t (*clipareafn_t)(int16_t *x, int16_t *y, int16_t *w, int16_t *h);
// Inside: 1.
typedef int16_t (*clippntfn_t)(int16_t x, int16_t y);
extern checkareafn_t _checkarea;
extern clipareafn_t _cliparea;
extern clippntfn_t _clippnt;
int16_t __checkarea(int16_t x, int16_t y, int16_t w, int16_t h, int16_t edges[4]);
int16_t __cliparea(int16_t *x, int16_t *y, int16_t *w, int16_t *h);
int16_t __clippnt(int16_t x, int16_t y);

// Register save area and the defaults loaded after a save.
extern uint8_t _EGA_MMR;                   // Map Mask
extern uint8_t _EGA_GCR[9];                // graphics controller registers 0-8
extern const uint8_t _EGA_defaultregs[10]; // Map Mask, then GC 0-8

// Driver entries (screen coordinates).
void EGA_hclrscr(int16_t x, int16_t y, int16_t w, int16_t h, int16_t color);
void EGA_hhline(int16_t x, int16_t y, int16_t len, int16_t color);
void EGA_hvline(int16_t x, int16_t y, int16_t len, int16_t color);
int16_t EGA_hgetpixel(int16_t x, int16_t y);
void EGA_hputpixel(int16_t x, int16_t y, int16_t color);
void EGA_hscroll(int16_t x, int16_t y, int16_t w, int16_t h, int16_t n);
void EGA_hbackscroll(int16_t x, int16_t y, int16_t w, int16_t h, int16_t n);
void EGA_hsaveregs(void);
void EGA_hloadregs(void);
void EGA_hgetimage(int16_t x, int16_t y, int16_t w, int16_t h, unsigned char *data);
void EGA_hputimage(int16_t x, int16_t y, int16_t w, int16_t h, const unsigned char *data);
void EGA_hputsprite(int16_t x, int16_t y, int16_t w, int16_t h, const unsigned char *data,
                    const unsigned char *mask);

// Byte offset of (x, y) in the display segment; *bpsl gets _bpsl.
uint16_t EGA_calcaddr(int16_t y, int16_t x, int16_t *bpsl);

// Adapter detection: 3 EGA, 4 EGA 64 KB, 5 monochrome EGA, 7 Hercules,
// 9 VGA, -1 none.
int16_t _detectgraph(void);
int16_t _detecthgc(void); // 1 when a Hercules card answers

// Memory helpers over far pointers (n counts bytes, 16-bit).
void farmemcpy(void *dst, const void *src, uint16_t n);
void farmemadd(void *dst, const void *src, uint16_t n); // ORs src into dst
// A far pointer walking a block is a segment base plus a 16-bit offset; when
// the offset wraps the base moves on by 0x1000 paragraphs (64 KB).
unsigned char *_incseg_ds(unsigned char *segbase);
const unsigned char *_incseg_ds(const unsigned char *segbase);
unsigned char *_incseg_es(unsigned char *segbase);

// ============================================================= image blocks
// Block: width, height, bit offset, row length (16 bits each), then planes
// 3, 2, 1, 0 of height rows of row-length bytes.
int32_t himagesize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);              // bytes, or -21
int16_t hgetimage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void *buffer); // 0, -21
int16_t hputimage(int16_t x, int16_t y, const void *block);                      // 0, -21
// 1 when the header of `block` describes planes that a drawing can walk: a
// positive width and height, a bit offset 0-7 and rows long enough for the
// width; given a `size` of 0 or more, also only when the block has 8 bytes at
// least and its four planes lie within those `size` bytes. A negative size
// checks the header alone. The one check of a block read from a file.
int16_t himagefits(const void *block, int32_t size);
// Little-endian 16- and 32-bit values, as blocks and the files that hold them
// store them.
int16_t _getword(const void *p);
int32_t _getlong(const void *p);
// Clipping step of EGA_hputimage; 1 = something visible. *ptradj gets the
// block pointer's move in bytes (-1, 0, 1).
int16_t _clipimage(int16_t *x, int16_t *y, int16_t *w, int16_t *h, int16_t *bitoffset,
                   int16_t *skiprows, int16_t *skipbytes, int16_t *ptradj);
