// The player's screen utilities: GDF pictures and their palettes, palette
// fades on the DAC, bevelled boxes with the notice box, and the list menu.
#pragma once

#include <cstdint>

// ================================================= GDF pictures and palettes
// A GDF file is a run of records, each a 32-bit little-endian length L and L
// bytes holding an image block. A PAL file is a run of 48-byte palettes of 16
// red, green, blue triplets (0..255 each).

// Draws picture `num` of `name` with its top-left corner at (x, y) after
// loading palette `count` of `palname`; a palette name starting with "NONE"
// (any case) leaves the palette alone. Trouble with either file is shown in
// a notice box.
void PutGDF(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
            uint8_t count);
// Draws the four strips of a full-screen strip picture, after loading
// palette 1 of `pal` unless `pal` is null.
void SPutGDF(const char *name, const char *pal);

// PutGDF for a picture with a clear colour: its pixels of colour `clear`
// leave the screen under them as it was.
void PutClearGDF(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
                 uint8_t count, int16_t clear);
// Draws image block `block` at (x, y) as hputimage does, but its pixels of
// colour `clear` leave the screen as it was. 0, or -1 when there is no
// memory for the screen under it (nothing is drawn then).
int16_t PutClearImage(int16_t x, int16_t y, const unsigned char *block, int16_t clear);
// The colour of pixel (x, y) of an image block, and setting it.
int16_t BlockPixel(const unsigned char *b, int16_t x, int16_t y);
void SetBlockPixel(unsigned char *b, int16_t x, int16_t y, int16_t colour);
// 1 when some pixel of image block `block` has colour `colour`.
int16_t BlockHasColour(const unsigned char *block, int16_t colour);

// Reads palette `index` of `palname` into `pal` (red, green, blue, 0..255): 0, or -1 when the file
// cannot be opened or holds no such palette.
int16_t ReadPalette(const char *palname, uint8_t index, uint8_t pal[48]);
// 1 for a palette name that means no palette: "NONE", "none.pal", "NoNe" ...
int16_t IsNoneName(const char *palname);
// Copies a name into a 13-byte array. The name ends at a blank, as a name
// operand of a story record still has its blank. -1 when it is longer than
// an 8.3 name.
int16_t CopyGDFName(char *dst, const char *src);
// A notice box "WHAT" and the name, cut so that it stays inside the box.
void FileNotice(const char *what, const char *name);

// Loads palette `index` of `palname` into the colours shown: 0, or -1 when
// the file cannot be opened or holds no such palette (the colours are then
// left as they were).
int16_t LoadPalette(const char *palname, uint8_t index);
// Reads record `num` of `name` into a new far block of the record's length,
// checked to hold a whole image block. 0 with *block set (the caller frees
// it with farfree), GDF_FILE_ERROR or GDF_MEMORY_ERROR with *block null.
#define GDF_FILE_ERROR (-1)
#define GDF_MEMORY_ERROR (-2)
int16_t LoadGDF(const char *name, uint8_t num, unsigned char **block);

// ============================================================ palette fades
// The palette saved by the last Fade_Out (6-bit values), and the number of
// steps of a fade in and a fade out.
extern uint8_t red[256], green[256], blue[256];
extern int16_t in_rate, out_rate;

void Fade_In(void);   // from black to the saved palette
void Fade_Out(void);  // save the DAC, then fade it to black
void hite_In(void);   // from white to the saved palette
void White_Out(void); // from the saved palette to white
// mode 1 towards the tables, 0 away from them; any other mode only resets
// the DAC write index.
void Fade(uint8_t *red, uint8_t *green, uint8_t *blue, int8_t mode);
void White(uint8_t *red, uint8_t *green, uint8_t *blue, int8_t mode);
void LoadRGB(uint8_t *red, uint8_t *green, uint8_t *blue); // all 256 DAC entries
void SetRGB(uint8_t *red, uint8_t *green, uint8_t *blue);
// Fades of a given length: one step at the start of each vertical retrace,
// `retraces` of them. FadeOutFor saves the DAC as Fade_Out does and ends
// black; FadeInFor ends on the saved palette. 0 cuts at once.
void FadeOutFor(int16_t retraces);
void FadeInFor(int16_t retraces);
// Waits for the start of the next vertical retrace.
void WaitRetraceStart(void);

// ==================================================== fading into a picture
// Fades the screen out to black over `retraces`, draws a new picture while
// it is black (without showing its palette), puts its palette into the
// saved tables and fades in to it over `retraces` again. A palette name
// that means none, or one that cannot be read, fades back to the palette
// the screen had.
// A strip picture, as SPutGDF draws it (palette 1 of `pal`).
void FadeIntoStrip(const char *name, const char *pal, int16_t retraces);
// A picture on a cleared screen, as PutGDF draws it.
void FadeIntoPicture(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
                     uint8_t count, int16_t retraces);
void SetInRate(int16_t time);
void SetOutRate(int16_t time);
// Waits for the start of a vertical retrace on one call in 31.
void WaitVerticalRetrace(void);

// ============================================================ the text band
#define BAND_NONE 0
#define BAND_SHADED 1 // every other pixel, as a chequer
#define BAND_SOLID 2
// Lays a band of `colour` over the screen's rectangle (x1, y1)-(x2, y2),
// corners included: shaded, the picture shows through between its pixels.
// -1 when there is no memory for it (nothing is drawn then).
int16_t DrawBand(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t mode, int16_t colour);

// ================================================================== boxes
// Pixel corners in the current window, inclusive; colours are device colours
// (callers pass _colormap entries).
void drawbox(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color);
void out_upperline(int16_t px1, int16_t py1, int16_t px2, int16_t py2);
void out_lowerline(int16_t px1, int16_t py1, int16_t px2, int16_t py2);
void in_upperline(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t w);
void in_lowerline(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t w);
void shadow_box(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t sdcol, int16_t sd);
void box1(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color, int16_t w);
void box2(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color);
void box3(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color, int16_t w);
// One line of text in a box in the middle of the screen until a key is
// pressed; the screen under it is put back.
void NoticeBox(const char *str);
// Called with the text of every notice box before it is drawn, so that the
// program can report it beside the screen too; null: no report.
extern void (*NOTICEHOOK)(const char *str);
// The same box for `ticks` clock ticks (18.2 a second) instead of a key;
// keys pressed meanwhile stay for whoever reads keys next.
void NoticeBoxFor(const char *str, int16_t ticks);

// ============================================================== list menu
// A framed list of `max` items at text column x, row y. The index of the item
// chosen with Enter, or -1 for ESC (and at once, drawing nothing, when max is
// 0 or less).
int16_t ListMenu(int16_t x, int16_t y, const char *const *list, int16_t max);
// The same menu opened with item `first` selected (the nearest item shown
// when it is out of range).
int16_t ListMenuAt(int16_t x, int16_t y, const char *const *list, int16_t max, int16_t first);
// Called with the selected item when a menu has been drawn and each time
// its selection moves. Null: none.
extern void (*ListMenuSelectHook)(int16_t num);
// Offered every key the menu does not use itself, while it waits: 0 or 1 and
// the menu goes on, -1 and it closes as with ESC. Null: such keys are
// passed over.
extern int16_t (*ListMenuKeyHook)(int16_t key);
// While a menu is open: the screen under it (an image block drawn at pixel
// LISTMENUPX, LISTMENUPY); null while none is.
extern const unsigned char *LISTMENUUNDER;
extern int16_t LISTMENUPX, LISTMENUPY;
// The right and bottom edges of its box, in pixels.
extern int16_t LISTMENUPX2, LISTMENUPY2;
