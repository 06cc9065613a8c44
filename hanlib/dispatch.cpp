// Driver dispatch: the 24 operation records, their link and select routines,
// the link and select lists, the slot of each mode, and the public line and
// bar entries that draw through them.
#include "hanlib/hanlib.h"

// Stand-ins with the signature of each operation: the pointer of an
// operation never selected calls PutSelectError, an empty slot PutLinkError.
template <typename R, typename... A> [[noreturn]] static R selectError(A...) {
    PutSelectError();
}
// R and A are deduced from the function pointer being initialised, so this one template fits the
// signature of every record.
template <typename R, typename... A> [[noreturn]] static R linkError(A...) {
    PutLinkError();
}

// The list needs one entry for each of the HANLIB_DISPATCH_SLOTS slots. A shorter list would leave
// null pointers at the end, and a call through one would crash instead of reporting a link error.
#define TEN_LINK_ERRORS                                                                            \
    {                                                                                              \
        linkError, linkError, linkError, linkError, linkError, linkError, linkError, linkError,    \
            linkError, linkError                                                                   \
    }

// One operation X: _hX, CN_hX and SELECT_hX.
#define DISPATCH_RECORD(type, name)                                                                \
    type _##name = selectError;                                                                    \
    type CN_##name[HANLIB_DISPATCH_SLOTS] = TEN_LINK_ERRORS;                                       \
    void SELECT_##name(int16_t slot) {                                                             \
        if (slot >= 0 && slot < HANLIB_DISPATCH_SLOTS) _##name = CN_##name[slot];                  \
    }

// Each SELECT_ routine copies the pointer that its slot holds at that moment, so a driver linked
// later is not seen until the slot is selected again. A slot outside the table, such as the -1
// from _autoselect, leaves the previous pointer in place.
DISPATCH_RECORD(hrectop_t, hbackscroll)
DISPATCH_RECORD(hrectop_t, hclrscr)
DISPATCH_RECORD(hgetimageop_t, hgetimage)
DISPATCH_RECORD(hgetpixelop_t, hgetpixel)
DISPATCH_RECORD(hlineop_t, hhline)
DISPATCH_RECORD(hregsop_t, hloadregs)
DISPATCH_RECORD(putfontfn_t, hputfont8x16)
DISPATCH_RECORD(putfontfn_t, hputfont16x16)
DISPATCH_RECORD(putfontfn_t, hputfont12x24)
DISPATCH_RECORD(putfontfn_t, hputfont24x24)
DISPATCH_RECORD(putfontfn_t, hputfont8nx16m)
DISPATCH_RECORD(putfontfn_t, hputfont16nx16m)
DISPATCH_RECORD(hputimageop_t, hputimage)
DISPATCH_RECORD(putfontfn_t, hputORfont8x16)
DISPATCH_RECORD(putfontfn_t, hputORfont16x16)
DISPATCH_RECORD(putfontfn_t, hputORfont12x24)
DISPATCH_RECORD(putfontfn_t, hputORfont24x24)
DISPATCH_RECORD(putfontfn_t, hputORfont8nx16m)
DISPATCH_RECORD(putfontfn_t, hputORfont16nx16m)
DISPATCH_RECORD(hputpixelop_t, hputpixel)
DISPATCH_RECORD(hputspriteop_t, hputsprite)
DISPATCH_RECORD(hregsop_t, hsaveregs)
DISPATCH_RECORD(hrectop_t, hscroll)
DISPATCH_RECORD(hlineop_t, hvline)

// The planar driver's entries go into slot 2.
void LINK_EGA_hbackscroll(void) {
    CN_hbackscroll[2] = EGA_hbackscroll;
}
void LINK_EGA_hclrscr(void) {
    CN_hclrscr[2] = EGA_hclrscr;
}
void LINK_EGA_hgetimage(void) {
    CN_hgetimage[2] = EGA_hgetimage;
}
void LINK_EGA_hgetpixel(void) {
    CN_hgetpixel[2] = EGA_hgetpixel;
}
void LINK_EGA_hhline(void) {
    // EGA_hhline calls EGA_hclrscr directly with a height of 1, not through _hclrscr, so a change
    // to the hclrscr record does not reach horizontal lines.
    CN_hhline[2] = EGA_hhline;
}
void LINK_EGA_hloadregs(void) {
    CN_hloadregs[2] = EGA_hloadregs;
}
void LINK_EGA_hputimage(void) {
    CN_hputimage[2] = EGA_hputimage;
}
void LINK_EGA_hputpixel(void) {
    CN_hputpixel[2] = EGA_hputpixel;
}
void LINK_EGA_hputsprite(void) {
    CN_hputsprite[2] = EGA_hputsprite;
}
void LINK_EGA_hsaveregs(void) {
    CN_hsaveregs[2] = EGA_hsaveregs;
}
void LINK_EGA_hscroll(void) {
    CN_hscroll[2] = EGA_hscroll;
}
void LINK_EGA_hvline(void) {
    CN_hvline[2] = EGA_hvline;
}

// Linking only fills the tables. The _h pointers still lead to selectError until SELECT_all copies
// a slot into them, so linkhan has to run before selecthan.
void LINK_EGA_all(void) {
    LINK_EGA_hbackscroll();
    LINK_EGA_hclrscr();
    LINK_EGA_hgetimage();
    LINK_EGA_hgetpixel();
    LINK_EGA_hhline();
    LINK_EGA_hloadregs();
    // ---- glyph blitters (their LINK_EGA_ routines live with the blitters) ----
    LINK_EGA_hputfont8x16();
    LINK_EGA_hputfont16x16();
    LINK_EGA_hputfont12x24();
    LINK_EGA_hputfont24x24();
    LINK_EGA_hputfont8nx16m();
    LINK_EGA_hputfont16nx16m();
    // ---- end of glyph blitters ----
    LINK_EGA_hputimage();
    // ---- glyph blitters, OR forms ----
    LINK_EGA_hputORfont8x16();
    LINK_EGA_hputORfont16x16();
    LINK_EGA_hputORfont12x24();
    LINK_EGA_hputORfont24x24();
    LINK_EGA_hputORfont8nx16m();
    LINK_EGA_hputORfont16nx16m();
    // ---- end of glyph blitters ----
    LINK_EGA_hputpixel();
    LINK_EGA_hputsprite();
    LINK_EGA_hsaveregs();
    LINK_EGA_hscroll();
    LINK_EGA_hvline();
}

// All 24 records get the same slot, so that operations of different drivers are not mixed.
// Selecting a slot that nothing was linked into raises no error here; the first call through such
// a record ends in PutLinkError.
void SELECT_all(int16_t slot) {
    SELECT_hbackscroll(slot);
    SELECT_hclrscr(slot);
    SELECT_hgetimage(slot);
    SELECT_hgetpixel(slot);
    SELECT_hhline(slot);
    SELECT_hloadregs(slot);
    SELECT_hputfont8x16(slot);
    SELECT_hputfont16x16(slot);
    SELECT_hputfont12x24(slot);
    SELECT_hputfont24x24(slot);
    SELECT_hputfont8nx16m(slot);
    SELECT_hputfont16nx16m(slot);
    SELECT_hputimage(slot);
    SELECT_hputORfont8x16(slot);
    SELECT_hputORfont16x16(slot);
    SELECT_hputORfont12x24(slot);
    SELECT_hputORfont24x24(slot);
    SELECT_hputORfont8nx16m(slot);
    SELECT_hputORfont16nx16m(slot);
    SELECT_hputpixel(slot);
    SELECT_hputsprite(slot);
    SELECT_hsaveregs(slot);
    SELECT_hscroll(slot);
    SELECT_hvline(slot);
}

// The null entry ends the list; linkhan and selecthan have no other way to find its end.
linkerptr_t _stdhan_EGA_all_link[] = {LINK_EGA_all, nullptr};
selectorptr_t _all_select[] = {SELECT_all, nullptr};

// Runs the entries in list order up to the null. The list pointer itself is read at once and must
// not be null.
void linkhan(linkerptr_t *list) {
    for (; *list; list++)
        (*list)();
}

void selecthan(selectorptr_t *list, int16_t slot) {
    for (; *list; list++)
        (*list)(slot);
}

// Slot of each mode number 0..39: 1 Hercules, 2 EGA/VGA planar, 3 256
// colours, 0 CGA, the rest for adapters this system has no driver for.
static const int8_t _slotofmode[40] = {
    -1, 1, 2, 2, 3, 2, 0, 4, 4, 4, 6, 6, 2, 6, 5, 6, 5, 6, 5, 6,
    7,  7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Mode 3 gives slot 2, the planar driver; modes 0 and 40 give -1, which the SELECT_ routines
// ignore.
int16_t _autoselect(int16_t mode) {
    if (mode < 1 || mode > 39) return -1;
    return _slotofmode[mode];
}

// ------------------------------------------- public entries over the dispatch

void hhline(int16_t x, int16_t y, int16_t length, int16_t color) {
    // An empty line returns before the mouse cursor is touched.
    if (length <= 0) return;
    int16_t px, py;
    _calcpxy(&px, &py, x, y);
    // The level is read once and kept, so that mou__exit runs exactly when mou__entry did, even if
    // the level changes in between.
    int16_t hid = _mouhiddenlevel == 0;
    if (hid) mou__entry(px, py, length, 1);
    // This goes through the selected record, not back into this function: the leading underscore
    // makes the difference.
    _hhline(px, py, length, color);
    if (hid) mou__exit();
}

void hvline(int16_t x, int16_t y, int16_t length, int16_t color) {
    if (length <= 0) return;
    int16_t px, py;
    _calcpxy(&px, &py, x, y);
    int16_t hid = _mouhiddenlevel == 0;
    // The guarded area is one pixel wide and length pixels high, the reverse of the one in hhline.
    if (hid) mou__entry(px, py, 1, length);
    _hvline(px, py, length, color);
    if (hid) mou__exit();
}

// Draws a filled bar between two corners through the hclrscr record. A result of 0 means that the
// corners were accepted, not that pixels changed: the planar fill returns silently when clipping
// leaves nothing.
int16_t hsolidbarpxy(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color) {
    int16_t w, h;
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) < 0) {
        // The code is stored as well as returned. Success does not clear _errorcode, so an older
        // error can still be in it after a 0.
        _errorcode = -21;
        return -21;
    }
    int16_t px, py;
    _calcpxy(&px, &py, x1, y1);
    int16_t hid = _mouhiddenlevel == 0;
    if (hid) mou__entry(px, py, w, h);
    _hclrscr(px, py, w, h, color);
    if (hid) mou__exit();
    return 0;
}
