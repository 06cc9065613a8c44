// stripview NAME PALNAME INDEX: shows the strip picture NAME.GDF in the
// colours of palette INDEX of PALNAME.PAL, as the player would, and waits for
// a key.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hanlib/bgihan.h"
#include "hanlib/fonts/fontdata.h"
#include "pc/dos.h"
#include "tools/toolio.h"

// Checks the arguments, sets up the graphics screen and paints a picture from four equally long
// records, one below the other. CheckArgs turns bad arguments into a usage message and status 2;
// dos_main parses the same arguments again and hands them to SPutGDF. That loads the chosen
// palette first, then reads, checks and draws strip by strip through a single buffer, so a damaged
// later strip is noticed only after the earlier ones are drawn.
static int CheckArgs(int argc, char *argv[]);

const dos_program_info dos_program = {
    "stripview", "NAME PALNAME INDEX",
    N_("shows the strip picture NAME.GDF with palette INDEX of PALNAME.PAL"), CheckArgs};

static const char USAGE[] =
    N_("usage: stripview [platform options] NAME PALNAME INDEX\n"
       "  NAME, PALNAME: the GDF and PAL files' names, at most 8 characters,\n"
       "                 without extension\n"
       "  INDEX: the palette's number in PALNAME.PAL, 0 to 255\n");

static char GDF[13], PAL[13];
static uint8_t num;

// The viewer's SPutGDF: the names come without extension and the palette
// number is given. Any file that cannot be read whole ends the program with
// a message; only strips read whole are drawn.
static void SPutGDF(const char *name, const char *pal, uint8_t count) {
    // These hide the file-level arrays of the same names, which dos_main passes in as name and
    // pal. Being separate, they keep snprintf from reading and writing the same memory.
    char GDF[13], PAL[13];
    rgbpalette_t RGB[16];
    int32_t SIZE;
    unsigned char *buffer;
    unsigned char len[4];
    FILE *file;

    // Eight characters, the four of the extension and the closing zero fill the 13 bytes exactly.
    snprintf(GDF, sizeof GDF, "%.8s.GDF", name);
    snprintf(PAL, sizeof PAL, "%.8s.PAL", pal);

    file = dos_fopen(PAL, "rb");
    if (file == NULL) printerr(1, _("stripview: cannot open %s: %s\n"), PAL, strerror(errno));
    // A palette takes 48 bytes, and the division drops an incomplete one at the end: 192 to 239
    // bytes count as 4 palettes, numbered 0 to 3.
    long palettes = filelength(fileno(file)) / 48;
    if (count >= palettes) {
        fclose(file);
        printerr(1, _("stripview: %s has no palette %u (it holds %ld, from 0)\n"), PAL, count,
                 palettes);
    }
    // The largest offset, 48 * 255 = 12240, fits the 16-bit cast.
    fseek(file, (long)(uint16_t)(48 * count), SEEK_SET);
    size_t got = fread(RGB, 1, sizeof RGB, file);
    fclose(file);
    if (got != sizeof RGB) printerr(1, _("stripview: cannot read palette %u of %s\n"), count, PAL);
    hsetallcolormap();
    for (int16_t i = 0; i < 16; i++)
        hsetrgbpalette(hgetpalette(i), &RGB[i]);

    file = dos_fopen(GDF, "rb");
    if (file == NULL) printerr(1, _("stripview: cannot open %s: %s\n"), GDF, strerror(errno));
    // The first length is read ahead of the loop because it sets the buffer's size; the loop reads
    // a length only from strip 1 on.
    if (fread(len, 1, 4, file) != 4) {
        fclose(file);
        printerr(1, _("stripview: %s is empty\n"), GDF);
    }
    SIZE = _getlong(len);
    if (SIZE < 8 || SIZE > 65535) {
        fclose(file);
        printerr(1,
                 _("stripview: %s is not a strip picture: its first record announces %ld bytes\n"),
                 GDF, (long)SIZE);
    }
    buffer = (unsigned char *)farmalloc((unsigned long)SIZE);
    if (buffer == NULL) {
        fclose(file);
        return;
    }
    for (int16_t i = 0; i < 4; i++) {
        if (i > 0) {
            if (fread(len, 1, 4, file) != 4) {
                fclose(file);
                printerr(1, _("stripview: %s ends after %d strips; a strip picture has 4\n"), GDF,
                         i);
            }
            // The buffer was allocated for strip 0, so a longer strip would overrun it; a shorter
            // one is refused too.
            if (_getlong(len) != SIZE) {
                fclose(file);
                printerr(1, _("stripview: strip %d of %s is %ld bytes long, strip 0 %ld\n"), i, GDF,
                         (long)_getlong(len), (long)SIZE);
            }
        }
        if (fread(buffer, 1, (size_t)SIZE, file) != (size_t)SIZE) {
            fclose(file);
            printerr(1, _("stripview: strip %d of %s is cut short\n"), i, GDF);
        }
        // Checked before drawing, because a block of the right length can still hold contents that
        // do not fit it.
        if (!himagefits(buffer, SIZE)) {
            fclose(file);
            printerr(1, _("stripview: strip %d of %s is damaged\n"), i, GDF);
        }
        // The same step as in stripconv: at a height of 480 the strips start at rows 0, 119, 238
        // and 357, and each later strip redraws the row it shares with the one above.
        hputimage(0, (int16_t)(i * ((_CW->height - 1) / 4)), buffer);
    }
    fclose(file);
    farfree(buffer);
}

// Returns the exit status 2 itself, so that CheckArgs can report and return in one statement.
static int UsageError(const char *format, const char *arg) {
    fprintf(stderr, "stripview: ");
    fprintf(stderr, _(format), arg);
    fprintf(stderr, "\n%s", _(USAGE));
    return 2;
}

static int CheckArgs(int argc, char *argv[]) {
    long index = 0;
    if (argc != 4)
        return UsageError("%s", argc < 4 ? _("NAME, PALNAME and INDEX are needed")
                                         : _("too many arguments"));
    if (!checkname(argv[1]))
        return UsageError("NAME \"%s\" must have 1 to 8 characters (no .GDF)", argv[1]);
    if (!checkname(argv[2]))
        return UsageError("PALNAME \"%s\" must have 1 to 8 characters (no .PAL)", argv[2]);
    // getnumber takes digits only, so an empty text, "-1" and "256" all fail here.
    if (!getnumber(argv[3], 255, &index))
        return UsageError("INDEX \"%s\" is not a number from 0 to 255", argv[3]);
    return 0;
}

int dos_main(int, char *argv[]) {
    long index = 0;
    getnumber(argv[3], 255, &index);
    snprintf(GDF, sizeof GDF, "%s", argv[1]);
    snprintf(PAL, sizeof PAL, "%s", argv[2]);
    // Nothing is lost in the cast, as getnumber was given 255 as its limit.
    num = (uint8_t)index;

    linkhan(__initbgihan3all__);
    inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));

    SPutGDF(GDF, PAL, num);
    getxch();
    return 0;
}
