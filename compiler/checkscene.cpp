// The scene as the player will show it: the palette on the screen, record
// by record, against the pictures drawn over it. A picture drawn without a
// palette of its own shows in the screen's colours, a PI with a palette
// recolours the background under it, and a picture drawn with a clear
// colour that none of its pixels has is drawn whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "compiler/check.h"
#include "pc/dos.h"
#include "story/storyfile.h"

#define PAL_SIZE 48
#define GDF_MAXRECORD 65535L

// The palette on the screen as far as the script tells it.
struct SCREENPAL_t {
    int16_t known;
    uint8_t pal[PAL_SIZE];
    int16_t background; // set by a strip picture (SPI, FSPI)
    long line;          // where it was set
    char name[NAME_SIZE];
    long index;
};

// Palette `index` of the PAL file `name`, in the 6 bits the adapter keeps.
static int16_t ReadPal(const char *name, long index, uint8_t pal[PAL_SIZE]) {
    if (index < 0) return 0;
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return 0;
    size_t got = 0;
    if (fseek(fp, PAL_SIZE * index, SEEK_SET) == 0) got = fread(pal, 1, PAL_SIZE, fp);
    fclose(fp);
    for (int i = 0; i < PAL_SIZE; i++)
        pal[i] &= 0xFC;
    return got == PAL_SIZE;
}

// The PAL file picconv and the converters write beside a GDF file:
// NAME.PAL for NAME.GDF.
static int16_t OwnPalName(const char *gdf, char *pal) {
    size_t n = strlen(gdf);
    if (n < 4 || strcasecmp(gdf + n - 4, ".GDF") != 0) return 0;
    memcpy(pal, gdf, n - 4);
    memcpy(pal + n - 4, ".PAL", 5);
    return 1;
}

// Record `num` of a GDF file: its block, or null (the caller frees it).
static unsigned char *ReadBlock(const char *name, long num, long *size) {
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return NULL;
    long flen = filelength(fileno(fp)), pos = 0;
    unsigned char b[4], *block = NULL;
    for (long i = 0; i <= num; i++) {
        if (pos + 4 > flen || fread(b, 1, 4, fp) != 4) break;
        int32_t len = (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                                (uint32_t)b[3] << 24);
        pos += 4;
        if (len < 8 || len > GDF_MAXRECORD || len > flen - pos) break;
        if (i == num) {
            block = (unsigned char *)malloc((size_t)len);
            if (block != NULL && fread(block, 1, (size_t)len, fp) != (size_t)len) {
                free(block);
                block = NULL;
            }
            *size = len;
            break;
        }
        if (fseek(fp, len, SEEK_CUR) != 0) break;
        pos += len;
    }
    fclose(fp);
    return block;
}

// 1 when picture `num` of `name` has a pixel of colour `colour`, 0 when it
// has none, -1 when the picture cannot be read.
static int16_t HasColour(const char *name, long num, long colour) {
    long size = 0;
    unsigned char *b = ReadBlock(name, num, &size);
    if (b == NULL) return -1;
    long w = b[0] | b[1] << 8, h = b[2] | b[3] << 8, bitoff = b[4] | b[5] << 8,
         rowlen = b[6] | b[7] << 8;
    int16_t found = -1;
    if (bitoff <= 7 && rowlen >= (bitoff + w + 7) / 8 && 8 + 4 * h * rowlen <= size) {
        found = 0;
        for (long y = 0; y < h && !found; y++)
            for (long x = 0; x < w && !found; x++) {
                long bit = bitoff + x, c = 0;
                for (long p = 0; p < 4; p++)
                    if (b[8 + (p * h + y) * rowlen + bit / 8] & (0x80 >> (bit % 8))) c |= 8 >> p;
                found = c == colour;
            }
    }
    free(b);
    return found;
}

static void Describe(const SCREENPAL_t *s, char *dest, size_t size) {
    snprintf(dest, size, "palette %ld of %s, set at line %ld", s->index, s->name, s->line);
}

// A picture drawn in the screen's colours (PI or TPI with NONE, a talk
// frame) that was made with other colours of its own. 1 when told.
static int16_t CheckOwnPalette(COMPILE_t *c, const RECORD_t *r, long col, const char *gdf, long num,
                               const SCREENPAL_t *screen) {
    char palname[NAME_SIZE + 4];
    uint8_t own[PAL_SIZE];
    if (!screen->known || !OwnPalName(gdf, palname)) return 0;
    // One palette a picture as picconv and fullconv write them; a strip's
    // four are alike.
    if (!ReadPal(palname, num, own) && !ReadPal(palname, 0, own)) return 0;
    if (memcmp(own, screen->pal, PAL_SIZE) == 0) return 0;
    char where[96];
    Describe(screen, where, sizeof where);
    Warn(c, W_COLOURS, r->line, col,
         "%s was made with the colours of %s, which differ from the palette on the screen (%s) "
         "(the player draws it in the screen's colours; make the pictures one scene with "
         "picconv --scene, or map this one with picconv --palette %s %ld)",
         gdf, palname, where, screen->name, screen->index);
    return 1;
}

static void CheckClear(COMPILE_t *c, const RECORD_t *r, long col, const char *gdf, long num,
                       long colour) {
    if (colour < 0 || colour > 15 || HasColour(gdf, num, colour) != 0) return;
    Warn(c, W_COLOURS, r->line, col,
         "picture %ld of %s has no pixel of colour %ld (the player draws it whole, as PI would; "
         "make it with picconv --clear %ld, or give the colour it leaves clear)",
         num, gdf, colour, colour);
}

static long Column(const RECORD_t *r, int16_t word) {
    return ColumnOf(r, WordOffset(r->text, word));
}

void CheckScene(COMPILE_t *c, const int8_t *text) {
    SCREENPAL_t screen;
    memset(&screen, 0, sizeof screen);
    char gdf[NAME_SIZE], pal[NAME_SIZE];
    for (long i = 0; i < c->nrecords; i++) {
        if (text[i]) continue;
        const RECORD_t *at = Record(c, i);
        if (at == NULL) break;
        RECORD_t record = *at;
        const RECORD_t *r = &record;
        int16_t s = WellFormed(r->text);
        if (s < 0) continue;
        const char *word = SIGNATURES[s].word;
        int16_t picture =
            strcmp(word, "PI") == 0 || strcmp(word, "TPI") == 0 || strcmp(word, "FPI") == 0;
        int16_t strip = strcmp(word, "SPI") == 0 || strcmp(word, "FSPI") == 0;
        if (picture) {
            GetOptionName(r->text, 4, gdf);
            long num = (uint8_t)GetOptionNum(r->text, 5);
            GetOptionName(r->text, 6, pal);
            long palnum = (uint8_t)GetOptionNum(r->text, 7);
            if (strcmp(word, "TPI") == 0)
                CheckClear(c, r, Column(r, 8), gdf, num, GetOptionNum(r->text, 8));
            if (strncasecmp(pal, "NONE", 4) == 0) {
                if (strcmp(word, "FPI") != 0)
                    CheckOwnPalette(c, r, Column(r, 6), gdf, num, &screen);
                continue;
            }
            uint8_t p[PAL_SIZE];
            if (!ReadPal(pal, palnum, p)) {
                screen.known = 0;
                continue;
            }
            if (strcmp(word, "FPI") != 0 && screen.known && screen.background &&
                memcmp(p, screen.pal, PAL_SIZE) != 0) {
                char where[96];
                Describe(&screen, where, sizeof where);
                Warn(c, W_COLOURS, r->line, Column(r, 6),
                     "%s loads palette %ld of %s over a background in other colours (%s) (the "
                     "player shows the whole background in the new colours; draw it with NONE, "
                     "the pictures made one scene with picconv --scene)",
                     word, palnum, pal, where);
            }
            screen.known = 1;
            screen.background = 0;
            memcpy(screen.pal, p, PAL_SIZE);
            snprintf(screen.name, sizeof screen.name, "%s", pal);
            screen.index = palnum;
            screen.line = r->line;
        } else if (strip) {
            GetOptionName(r->text, 3, pal);
            if (strcmp(word, "FSPI") == 0 && strncasecmp(pal, "NONE", 4) == 0) continue;
            screen.known = ReadPal(pal, 1, screen.pal);
            screen.background = 1;
            snprintf(screen.name, sizeof screen.name, "%s", pal);
            screen.index = 1;
            screen.line = r->line;
        } else if (SIGNATURES[s].reads == 3) {
            // The frames of TAS and TAT, drawn in the screen's colours.
            long colour = strcmp(word, "TAT") == 0 ? GetOptionNum(r->text, 3) : -1;
            int16_t told = 0; // one warning for the frames' colours
            for (long j = i + 1; j <= i + 3 && j < c->nrecords; j++) {
                const RECORD_t *fa = Record(c, j);
                if (fa == NULL) break;
                RECORD_t frame = *fa;
                if (!OperandsFit(&FRAME_SIGNATURE, frame.text)) continue;
                GetOptionName(frame.text, 4, gdf);
                long num = (uint8_t)GetOptionNum(frame.text, 5);
                if (!told) told = CheckOwnPalette(c, &frame, Column(&frame, 4), gdf, num, &screen);
                if (colour >= 0) CheckClear(c, &frame, Column(&frame, 5), gdf, num, colour);
            }
        }
    }
}
