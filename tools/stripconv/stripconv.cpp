// stripconv NAME: the whole 640 x 480 picture NAME.pcx becomes a strip
// picture: NAME.GDF with four records of 640 x 120 (screen rows 0-119,
// 119-238, 238-357, 357-476) and NAME.PAL with four copies of its palette.
#include <cstdio>
#include <cstring>

#include "hanlib/bgihan.h"
#include "hanlib/fonts/fontdata.h"
#include "pc/dos.h"
#include "tools/pcxview.h"
#include "tools/picpair.h"
#include "tools/toolio.h"

// Uses the graphics screen as its working copy: the PCX is drawn there, then its palette and rows
// are read back and written out as strips. CheckArgs vets the name, and dos_main does the rest in
// a fixed order, since colours and pixels can be fetched only after pcxview_or_stop has drawn
// them. Output goes through one picpair_t, so a failed write leaves the old GDF and PAL in place.
static int CheckArgs(int argc, char *argv[]);

const dos_program_info dos_program = {
    "stripconv", "NAME",
    N_("turns the 640 x 480 picture NAME.pcx into the strip picture NAME.GDF, NAME.PAL"),
    CheckArgs};

static char pcxfile[13], GDF[13], PAL[13];
static rgbpalette_t RGB[16];
static int32_t SIZE;
static unsigned char *buffer;

static const char USAGE[] = N_("usage: stripconv [platform options] NAME\n"
                               "  NAME: the picture's name, at most 8 characters, without .pcx\n");

static int CheckArgs(int argc, char *argv[]) {
    if (argc != 2 || !checkname(argv[1])) {
        if (argc != 2)
            fprintf(stderr, _("stripconv: %s\n"),
                    argc < 2 ? "NAME is needed" : "too many arguments");
        else
            fprintf(stderr, _("stripconv: NAME \"%s\" must have 1 to 8 characters (no .pcx)\n"),
                    argv[1]);
        fputs(_(USAGE), stderr);
        return 2;
    }
    return 0;
}

// A picture larger than the screen loses what lies beyond it: said, not
// done silently.
static void WarnIfCut(void) {
    FILE *fp = dos_fopen(pcxfile, "rb");
    unsigned char raw[128];
    // A file that cannot be reopened or yields fewer than 128 bytes merely gets no warning; the
    // conversion goes on.
    if (fp != NULL && fread(raw, 1, sizeof raw, fp) == sizeof raw) {
        pcxheader_t h;
        pcxheader(raw, &h);
        // The corners are inclusive, hence the + 1: x1 = 0 and x2 = 639 make 640.
        long w = (long)h.x2 - h.x1 + 1, ht = (long)h.y2 - h.y1 + 1;
        if (w > 640 || ht > 480)
            fprintf(stderr,
                    _("stripconv: warning: %s is %ld x %ld pixels; only its top-left 640 x 480 "
                      "are kept\n"),
                    pcxfile, w, ht);
    }
    if (fp != NULL) fclose(fp);
}

int dos_main(int, char *argv[]) {
    picnames(argv[1], pcxfile, GDF, PAL);

    linkhan(__initbgihan3all__);
    inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));
    hsetoutputmode(&_putORfont16);
    _CW->forecolor = _colormap[0];

    pcxview_or_stop("stripconv", pcxfile, 480);
    WarnIfCut();

    for (int16_t i = 0; i < 16; i++)
        hgetrgbpalette(hgetpalette(i), &RGB[i]);

    // Neighbouring strips share a row: a height of 480 gives q = 119, so strip 1 covers rows 119
    // to 238, both included.
    int16_t q = (int16_t)((_CW->height - 1) / 4);
    SIZE = himagesize(0, 0, (int16_t)(_CW->width - 1), q);
    // Zeroed: the record's bytes past its block are written as they are.
    buffer = SIZE > 0 ? (unsigned char *)farcalloc(1, (unsigned long)SIZE) : nullptr;
    if (buffer == nullptr) {
        hprintfxy(1, 24, "Memory Error");
        getxch();
        return 1;
    }

    // Opened only once the buffer exists, so running out of memory leaves no new files to discard.
    picpair_t files;
    picopen_or_stop(&files, "stripconv", GDF, PAL);
    for (int16_t j = 0; j < 4; j++) {
        hgetimage(0, (int16_t)(j * q), (int16_t)(_CW->width - 1), (int16_t)((j + 1) * q), buffer);
        // No result is checked in the loop: outwrite keeps a failure in the file's err and skips
        // later writes, and picfinish_or_stop then ends the program.
        outwrite(&files.pal, RGB, sizeof RGB);
        outlong(&files.gdf, SIZE);
        outwrite(&files.gdf, buffer, (size_t)SIZE);
    }
    picfinish_or_stop(&files, "stripconv");
    farfree(buffer);
    getxch();
    return 0;
}
