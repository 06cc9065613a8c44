// Fading into a new picture: out to black, the picture drawn while nothing
// shows, in to its own palette. The palette goes only into the tables the
// fade-in works towards, never to the DAC before it, so the new picture is
// not seen in colours of its own while the old one fades.
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "screen/screen.h"

// Palette `index` of `palname` into the saved tables, as LoadPalette would
// set the colour registers: the register palette entry i selects gets
// entry i, in 6 bits.
static void PaletteToTables(const char *palname, uint8_t index) {
    if (palname == NULL || IsNoneName(palname)) return;
    uint8_t pal[48];
    if (ReadPalette(palname, index, pal) < 0) {
        FileNotice("PAL File Error: ", palname);
        return;
    }
    hsetallcolormap();
    for (int16_t i = 0; i < 16; i++) {
        int16_t reg = hgetpalette(i);
        if (reg < 0 || reg > 255) continue;
        red[reg] = (uint8_t)(pal[3 * i] >> 2);
        green[reg] = (uint8_t)(pal[3 * i + 1] >> 2);
        blue[reg] = (uint8_t)(pal[3 * i + 2] >> 2);
    }
}

void FadeIntoStrip(const char *name, const char *pal, int16_t retraces) {
    char PAL[13];
    FadeOutFor(retraces);
    SPutGDF(name, NULL);
    if (pal != NULL && CopyGDFName(PAL, pal) < 0)
        FileNotice("PAL File Error: ", pal);
    else
        PaletteToTables(pal != NULL ? PAL : NULL, 1);
    FadeInFor(retraces);
}

void FadeIntoPicture(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
                     uint8_t count, int16_t retraces) {
    FadeOutFor(retraces);
    hclrscr();
    PutGDF(x, y, name, num, "NONE", 0);
    PaletteToTables(palname, count);
    FadeInFor(retraces);
}
