// fullconv NAME W H: the top-left W x H pixels of NAME.pcx become the picture
// file NAME.GDF (one record) and the palette file NAME.PAL (one palette).
// The picture is shown, captured from the screen, its colours read back from
// the adapter; a report under it, then a key ends the program.
#include <cstdio>
#include <cstring>

#include "hanlib/bgihan.h"
#include "hanlib/fonts/fontdata.h"
#include "pc/dos.h"
#include "tools/pcxview.h"
#include "tools/picpair.h"
#include "tools/toolio.h"

static int CheckArgs(int argc, char *argv[]);

const dos_program_info dos_program = {
    "fullconv", "NAME W H",
    N_("turns the top-left W x H pixels of NAME.pcx into NAME.GDF and NAME.PAL"), CheckArgs};

static char pcxfile[13], GDF[13], PAL[13];
static rgbpalette_t RGB[16];
static int32_t SIZE;
static unsigned char *buffer;
static int16_t X, Y;

static const char USAGE[] = N_("usage: fullconv [platform options] NAME W H\n"
                               "  NAME: the picture's name, at most 8 characters, without .pcx\n"
                               "  W, H: width and height in pixels of the part to keep\n");

static int UsageError(const char *format, const char *arg) {
    fprintf(stderr, "fullconv: ");
    fprintf(stderr, _(format), arg);
    fprintf(stderr, "\n%s", _(USAGE));
    return 2;
}

// Writes both files beside their names and puts them in place together; on
// failure the old files stay and the message names the file.
static void WriteFiles(void) {
    picpair_t files;
    picopen_or_stop(&files, "fullconv", GDF, PAL);
    outwrite(&files.pal, RGB, sizeof RGB);
    outlong(&files.gdf, SIZE);
    outwrite(&files.gdf, buffer, (size_t)SIZE);
    picfinish_or_stop(&files, "fullconv");
}

static int CheckArgs(int argc, char *argv[]) {
    if (argc != 4)
        return UsageError("%s", argc < 4 ? _("NAME, W and H are needed") : _("too many arguments"));
    if (!checkname(argv[1]))
        return UsageError("NAME \"%s\" must have 1 to 8 characters (no .pcx)", argv[1]);
    long w, h;
    if (!getnumber(argv[2], 99999, &w)) return UsageError("W \"%s\" is not a number", argv[2]);
    if (!getnumber(argv[3], 99999, &h)) return UsageError("H \"%s\" is not a number", argv[3]);
    // The rectangle must lie on the 640 x 480 screen, and its block must fit
    // the 16-bit read the player loads a picture with.
    if (w < 1 || w > 640 || h < 1 || h > 480) {
        fprintf(stderr, _("fullconv: a %ld x %ld rectangle does not fit the 640 x 480 screen\n"), w,
                h);
        return 2;
    }
    if (!checkpicsize("fullconv", w, h)) return 2;
    return 0;
}

int dos_main(int, char *argv[]) {
    long w = 0, h = 0;
    getnumber(argv[2], 99999, &w);
    getnumber(argv[3], 99999, &h);
    X = (int16_t)w;
    Y = (int16_t)h;
    if (h > 400)
        fprintf(stderr,
                _("fullconv: warning: only rows 0 to 399 of the picture are drawn; rows 400 to "
                  "%ld of %s are black\n"),
                h - 1, argv[1]);

    picnames(argv[1], pcxfile, GDF, PAL);

    linkhan(__initbgihan3all__);
    inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));

    pcxview_or_stop("fullconv", pcxfile, 400);

    SIZE = himagesize(0, 0, (int16_t)(X - 1), (int16_t)(Y - 1));
    // Zeroed: the record's bytes past its block are written as they are.
    buffer = SIZE > 0 ? (unsigned char *)farcalloc(1, (unsigned long)SIZE) : nullptr;
    if (buffer == nullptr) {
        hprintfxy(1, 23, "Memory Error");
        getxch();
        return 1;
    }
    hgetimage(0, 0, (int16_t)(X - 1), (int16_t)(Y - 1), buffer);
    for (int16_t i = 0; i < 16; i++)
        hgetrgbpalette(hgetpalette(i), &RGB[i]);

    WriteFiles();

    hprintfxy(1, 23, "PCX NAME  : %s", pcxfile);
    hprintfxy(1, 24, "BUFFER    : %u", (unsigned)(uint16_t)SIZE);
    hprintfxy(1, 25, "RGB       : ");
    hprintfxy(1, 26, "X / Y     : %d / %d", X, Y);
    for (int16_t i = 1; i < 16; i++) {
        _CW->forecolor = i;
        hprintfxy((int16_t)(i + 13), 25, "#");
    }

    farfree(buffer);
    getxch();
    return 0;
}
