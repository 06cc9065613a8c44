// picconv [options] IN.png NAME: any PNG picture to the player's own files,
// in one step. The host reads the PNG, scales it to the picture's size and
// chooses its 16 colours (the entries the player draws its text, menus and
// bevels with held at fixed values); the picture is then encoded as the
// 16-colour PCX the converters read, shown on the screen as they show one,
// captured and written as they write it: a strip picture (NAME.GDF of four
// strips, NAME.PAL of four palettes) as stripconv does, or a picture of a
// given size as fullconv does. With --pcx the PCX is kept as NAME.PCX.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hanlib/bgihan.h"
#include "hanlib/fonts/fontdata.h"
#include "pc/dos.h"
#include "pc/front/picture.h"
#include "tools/pcxview.h"
#include "tools/picconv/pcxwrite.h"
#include "tools/picpair.h"
#include "tools/toolio.h"

// Turns command-line options into a request, has pic_convert produce the pixels and a palette,
// encodes them as a PCX in memory, shows that PCX and saves what the screen and the adapter then
// hold. CheckArgs fills opt, and dos_main takes its input from there instead of argv, so the check
// has to come first. OpenFiles, the record loop and FinishFiles share X and FILES and must run in
// that order. In dos_main, failures before graphics start go to stderr with a return of 1, and
// later ones go through printerr.
static int CheckArgs(int argc, char *argv[]);

const dos_program_info dos_program = {
    "picconv",
    "[--strip | --size W H] [--at X Y] [--keep LIST] [--dither on|off] [--background RRGGBB] "
    "[--pcx] IN.png NAME",
    "turns the PNG picture IN.png into the player's picture files NAME.GDF and NAME.PAL\n"
    "\n"
    "  --strip              a strip picture of the whole 640 x 480 screen, for SPI (the default)\n"
    "  --size W H           a picture of W x H pixels, for PI, a talk frame or the logo\n"
    "  --at X Y             where the story draws it: it must fit on the screen there\n"
    "  --keep LIST          the palette entries held at fixed values, e.g. 0,15, or none\n"
    "  --dither on|off      Floyd-Steinberg dithering (default on)\n"
    "  --background RRGGBB  the colour under transparent parts and around the picture\n"
    "  --pcx                also write NAME.PCX, the 16-colour PCX fullconv and stripconv read\n"
    "  --help               this text\n"
    "  --version            the version\n"
    "\n"
    "NAME has at most 8 characters and no extension. The PNG (any kind: palette,\n"
    "grey, 16 bits, transparency) is scaled to fit with its aspect kept and centred\n"
    "on the background colour (default 000000, black). By default the entries the\n"
    "player draws with keep the values the player was made for: 0 black, 4 red,\n"
    "7 light grey, 8 dark grey, 15 white (0,4,7,8,15). One line on standard output\n"
    "reports the size, the palette and the mean colour error: the mean distance in\n"
    "RGB (0 to 255 a component) between the scaled PNG and what the screen shows,\n"
    "each pixel taken with its eight neighbours, as the eye blends dithered dots.\n"
    "\n"
    "exit status: 0 written, 1 the picture cannot be read or a file written,\n"
    "2 a bad option or argument.",
    CheckArgs};

// The entries the player draws with and the values they keep: bevels in 0
// and 15, message text in 15, notice text in 4 on 7, menu faces in 7 with
// entries in 8 (the chosen one in 15). The adapter's defaults, in 6 bits.
static const piccolor_t FIXED[16] = {
    {0, 0, 0},     {0, 0, 168},     {0, 168, 0},    {0, 168, 168},  {168, 0, 0},   {168, 0, 168},
    {168, 84, 0},  {168, 168, 168}, {84, 84, 84},   {84, 84, 252},  {84, 252, 84}, {84, 252, 252},
    {252, 84, 84}, {252, 84, 252},  {252, 252, 84}, {252, 252, 252}};
// As a number this is 1 + 16 + 128 + 256 + 32768 = 33169. A --keep list replaces the whole set and
// does not add to it.
static const uint16_t KEEP = 1u << 0 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 15;

// The message area: the bottom 91 rows of the screen.
static const int16_t MESSAGE_TOP = 389;

// Being static, at, x, y, background and pcx start at zero and need no default in CheckArgs. strip
// is 1 by default, 2 after an explicit --strip and 0 after --size; dos_main only tests whether it
// is zero. png and name point into argv and are not copies.
static struct {
    int strip;
    int16_t width, height;
    int at;
    int16_t x, y;
    uint16_t keep;
    int dither;
    piccolor_t background;
    int pcx;
    const char *png;
    const char *name;
} opt;

static char GDF[13], PAL[13], PCX[13];

// format must hold exactly one %s, which takes arg. The result is the exit status for a bad
// argument, so CheckArgs can return it directly.
static int UsageError(const char *format, const char *arg) {
    fprintf(stderr, "picconv: ");
    fprintf(stderr, format, arg);
    fprintf(stderr, "\nusage: picconv %s\nTry 'picconv --help'.\n", dos_program.usage);
    return 2;
}

// "0,4,15" or "none": the set of entries as bits; 0 when not valid.
static int _keeplist(const char *text, uint16_t *keep) {
    *keep = 0;
    if (strcmp(text, "none") == 0) return 1;
    char item[8];
    const char *p = text;
    for (;;) {
        const char *end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        long v;
        // An empty item, as in "0,,4" or after a trailing comma, is refused. So is one of 8
        // characters or more, which would leave no room in item for the terminating zero.
        if (n == 0 || n >= sizeof item) return 0;
        memcpy(item, p, n);
        item[n] = 0;
        if (!getnumber(item, 15, &v)) return 0;
        *keep |= (uint16_t)(1u << v);
        // "0,4,15" ends here with 1 + 16 + 32768 = 32785. An entry named twice sets the same bit
        // again and does no harm.
        if (!end) return 1;
        p = end + 1;
    }
}

// "RRGGBB" or "#RRGGBB".
static int _colour(const char *text, piccolor_t *c) {
    if (*text == '#') text++;
    // strtoul alone would also take leading blanks, a sign or 0x, so length and digits are tested
    // first. "#00FF80" then splits into r 0, g 255 and b 128.
    if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6) return 0;
    unsigned long v = strtoul(text, NULL, 16);
    c->r = (uint8_t)(v >> 16);
    c->g = (uint8_t)(v >> 8);
    c->b = (uint8_t)v;
    return 1;
}

// Prints its own message on failure, so callers return 2 without going through UsageError. *out
// changes only when the text is accepted, and max must fit in 16 bits signed for the cast to keep
// the value.
static int _number(const char *what, const char *text, long max, int16_t *out) {
    long v;
    if (!getnumber(text, max, &v)) {
        fprintf(stderr, "picconv: %s \"%s\" is not a number from 0 to %ld\n", what, text, max);
        return 0;
    }
    *out = (int16_t)v;
    return 1;
}

static int CheckArgs(int argc, char *argv[]) {
    opt.strip = 1;
    opt.width = 640;
    opt.height = 480;
    opt.keep = KEEP;
    opt.dither = 1;
    int sized = 0, i = 1;
    // A lone "-" has no second character and ends the options like a plain argument. Each option
    // that takes values advances i past them itself, after checking with left that they exist.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != 0; i++) {
        const char *a = argv[i];
        int left = argc - i - 1;
        if (strcmp(a, "--") == 0) {
            i++;
            break;
        } else if (strcmp(a, "--strip") == 0) {
            if (sized) return UsageError("%s", "--strip and --size exclude each other");
            // The value 2 marks an explicit --strip, so that a later --size is refused; sized
            // catches the opposite order.
            opt.strip = 2;
        } else if (strcmp(a, "--size") == 0) {
            if (opt.strip == 2) return UsageError("%s", "--strip and --size exclude each other");
            if (left < 2) return UsageError("%s", "--size needs W and H");
            if (!_number("W", argv[i + 1], 640, &opt.width) ||
                !_number("H", argv[i + 2], 480, &opt.height))
                return 2;
            if (opt.width < 1 || opt.height < 1) {
                fprintf(stderr, "picconv: a %d x %d picture has no pixels\n", opt.width,
                        opt.height);
                return 2;
            }
            if (!checkpicsize("picconv", opt.width, opt.height)) return 2;
            sized = 1;
            opt.strip = 0;
            i += 2;
        } else if (strcmp(a, "--at") == 0) {
            if (left < 2) return UsageError("%s", "--at needs X and Y");
            if (!_number("X", argv[i + 1], 639, &opt.x) || !_number("Y", argv[i + 2], 479, &opt.y))
                return 2;
            opt.at = 1;
            i += 2;
        } else if (strcmp(a, "--keep") == 0) {
            if (left < 1 || !_keeplist(argv[i + 1], &opt.keep))
                return UsageError("--keep takes entries from 0 to 15, e.g. 0,7,15, or none%s", "");
            i++;
        } else if (strcmp(a, "--dither") == 0) {
            if (left < 1 || (strcmp(argv[i + 1], "on") != 0 && strcmp(argv[i + 1], "off") != 0))
                return UsageError("%s", "--dither takes on or off");
            opt.dither = strcmp(argv[i + 1], "on") == 0;
            i++;
        } else if (strcmp(a, "--background") == 0) {
            if (left < 1 || !_colour(argv[i + 1], &opt.background))
                return UsageError("%s", "--background takes a colour RRGGBB, e.g. 000000");
            i++;
        } else if (strcmp(a, "--pcx") == 0) {
            opt.pcx = 1;
        } else {
            return UsageError("unknown option '%s'", a);
        }
    }
    if (argc - i != 2)
        return UsageError("%s", argc - i < 2 ? "IN.png and NAME are needed" : "too many arguments");
    opt.png = argv[i];
    opt.name = argv[i + 1];
    if (!checkname(opt.name))
        return UsageError("NAME \"%s\" must have 1 to 8 characters (no extension)", opt.name);
    if (opt.at && opt.strip) return UsageError("%s", "--at goes with --size");
    // Tested after the loop, so that --at and --size may come in either order. X 100 with W 540
    // ends exactly at 640 and fits; X 101 does not.
    if (opt.at && (opt.x + opt.width > 640 || opt.y + opt.height > 480)) {
        fprintf(stderr, "picconv: a %d x %d picture at (%d, %d) goes beyond the 640 x 480 screen\n",
                opt.width, opt.height, opt.x, opt.y);
        return 2;
    }
    return 0;
}

// The files are written beside their names. The PCX, when asked for, is
// written first; then the GDF and PAL, which go in place both or neither,
// and the PCX after them.
static outfile_t X;
static picpair_t FILES;

static void OpenFiles(const uint8_t *pcx, size_t pcxlen) {
    // X is emptied even without --pcx, because the failure paths here and in FinishFiles call
    // outdiscard on it in either case.
    X.fp = NULL;
    X.tmpname[0] = 0;
    if (pcx != NULL) {
        if (outopen(&X, PCX) < 0)
            printerr(1, "picconv: cannot create %s: %s\n", PCX, strerror(X.err));
        outwrite(&X, pcx, pcxlen);
        // The PCX is complete and closed here but gets its final name only from outcommit in
        // FinishFiles, so a failure with the pair can still discard it.
        if (outclose(&X) < 0) printerr(1, "picconv: cannot write %s: %s\n", PCX, strerror(X.err));
    }
    if (picopen(&FILES, GDF, PAL) < 0) {
        outdiscard(&X);
        printerr(1, "picconv: cannot create %s: %s\n", FILES.failed->target,
                 strerror(FILES.failed->err));
    }
}

static void FinishFiles(int pcx) {
    if (picfinish(&FILES) < 0) {
        outdiscard(&X);
        printerr(1, "picconv: cannot write %s: %s\n", FILES.failed->target,
                 strerror(FILES.failed->err));
    }
    // The GDF and PAL are already in place at this point, so a failure here costs only the PCX.
    if (pcx && outcommit(&X) < 0)
        printerr(1, "picconv: cannot write %s: %s\n", PCX, strerror(X.err));
}

int dos_main(int, char *[]) {
    // A name of 8 characters, the dot, 3 letters and the terminating zero fill the 13 bytes
    // exactly; CheckArgs has refused longer names.
    snprintf(GDF, sizeof GDF, "%s.GDF", opt.name);
    snprintf(PAL, sizeof PAL, "%s.PAL", opt.name);
    snprintf(PCX, sizeof PCX, "%s.PCX", opt.name);

    picrequest_t request;
    memset(&request, 0, sizeof request);
    request.width = opt.width;
    request.height = opt.height;
    request.background = opt.background;
    request.keep = opt.keep;
    memcpy(request.fixed, FIXED, sizeof FIXED);
    request.dither = (int16_t)opt.dither;
    picresult_t picture;
    if (pic_convert(opt.png, &request, &picture) < 0) {
        fprintf(stderr, "picconv: cannot read %s: %s\n", opt.png, picture.why);
        return 1;
    }
    rgbpalette_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = rgbpalette_t{picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    uint8_t *pcx = NULL;
    size_t pcxlen = pcxencode(picture.pixels, opt.width, opt.height, colours, &pcx);
    pic_free(&picture);
    // A length of 0 means that pcxencode could not get its memory and left pcx null. The screen is
    // still in text mode, so plain stderr will do.
    if (pcxlen == 0) {
        fprintf(stderr, "picconv: not enough memory\n");
        return 1;
    }

    // On the screen as the converters show a PCX, then captured as they do.
    linkhan(__initbgihan3all__);
    inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));
    // The stream reads straight from pcx, so that buffer must stay allocated until pcxshow has
    // finished; pcxshow closes the stream itself, on failure too.
    FILE *shown = fmemopen(pcx, pcxlen, "rb");
    if (shown == NULL || pcxshow(shown, 480) != 1)
        printerr(1, "picconv: %s cannot be shown on this adapter\n", opt.png);

    // Read back from the adapter, not copied from colours, so that the PAL file and the report
    // give what the screen really shows. pcxshow loaded the entries through the same
    // hgetpalette(i) lookup.
    rgbpalette_t RGB[16];
    for (int16_t i = 0; i < 16; i++)
        hgetrgbpalette(hgetpalette(i), &RGB[i]);
    int16_t records = opt.strip ? 4 : 1;
    // With a window 480 rows high, q is 479 / 4 = 119. The strips then cover rows 0 to 119, 119 to
    // 238, 238 to 357 and 357 to 476: each has 120 rows and shares one with its neighbour, so a
    // single SIZE and buffer serve all four.
    int16_t q = (int16_t)((_CW->height - 1) / 4);
    int32_t SIZE = opt.strip
                       ? himagesize(0, 0, (int16_t)(_CW->width - 1), q)
                       : himagesize(0, 0, (int16_t)(opt.width - 1), (int16_t)(opt.height - 1));
    // Zeroed: the bytes of a record past its block are written as they are.
    unsigned char *buffer = (unsigned char *)farcalloc(1, (unsigned long)SIZE);
    // Memory is obtained before OpenFiles runs, so running short of it leaves no output file
    // begun.
    if (buffer == NULL) printerr(1, "picconv: not enough memory\n");
    OpenFiles(opt.pcx ? pcx : NULL, pcxlen);
    free(pcx);
    for (int16_t j = 0; j < records; j++) {
        if (opt.strip)
            hgetimage(0, (int16_t)(j * q), (int16_t)(_CW->width - 1), (int16_t)((j + 1) * q),
                      buffer);
        else
            hgetimage(0, 0, (int16_t)(opt.width - 1), (int16_t)(opt.height - 1), buffer);
        // Each record in the GDF is its size followed by the block, and each adds one palette to
        // the PAL. A strip picture therefore repeats the same 48 colour bytes four times.
        outlong(&FILES.gdf, SIZE);
        outwrite(&FILES.gdf, buffer, (size_t)SIZE);
        outwrite(&FILES.pal, RGB, sizeof RGB);
    }
    farfree(buffer);
    FinishFiles(opt.pcx);

    // Even with all sixteen entries kept, the text takes 10 * 2 + 6 * 3 = 38 characters, well
    // within the array.
    char kept[64] = "";
    for (int i = 0; i < 16; i++)
        if (opt.keep & (1u << i))
            snprintf(kept + strlen(kept), sizeof kept - strlen(kept), " %d", i);
    // Each entry takes a blank and six hex digits, so entry i starts at 7 * i and overwrites the
    // terminating zero of the one before.
    char palette[16 * 7 + 1] = "";
    for (int i = 0; i < 16; i++)
        snprintf(palette + 7 * i, sizeof palette - 7 * (size_t)i, " %02x%02x%02x", RGB[i].red,
                 RGB[i].green, RGB[i].blue);
    printf("%s, %s%s%s: %d x %d %s from %s (%ld x %ld), %d colours, kept:%s, %s, mean colour "
           "error %.2f; palette:%s\n",
           GDF, PAL, opt.pcx ? ", " : "", opt.pcx ? PCX : "", opt.width, opt.height,
           opt.strip ? "strip picture" : "picture", opt.png, (long)picture.srcwidth,
           (long)picture.srcheight, picture.used, kept[0] ? kept : " none",
           opt.dither ? "dithered" : "not dithered", picture.error, palette);
    // Only a note: the files are written and the status stays 0. Y 200 with H 189 ends on row 388
    // and passes silently, while H 190 reaches row 389 and is reported.
    if (opt.at && opt.y + opt.height > MESSAGE_TOP)
        fprintf(stderr,
                "picconv: note: drawn at (%d, %d), the picture reaches into rows %d to 479, "
                "where messages are typed\n",
                opt.x, opt.y, MESSAGE_TOP);
    return 0;
}
