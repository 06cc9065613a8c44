// picconv [options] IN.png NAME: any PNG picture to the player's own files,
// in one step. The host reads the PNG, scales it to the picture's size and
// chooses its 16 colours (the entries the player draws its text, menus and
// bevels with held at fixed values); the picture is then encoded as the
// 16-colour PCX the converters read, shown on the screen as they show one,
// captured and written as they write it: a strip picture (NAME.GDF of four
// strips, NAME.PAL of four palettes) as stripconv does, or a picture of a
// given size as fullconv does. With --pcx the PCX is kept as NAME.PCX.
//
// A scene (--scene) is several pictures shown together: one palette is
// chosen for all of them and every NAME.PAL holds it, so that a figure or a
// face drawn over the background with palette NONE shows its own colours.
// --palette FILE.PAL N maps the pictures onto a palette made before.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "front/picture/picture.h"
#include "hanlib/bgihan.h"
#include "hanlib/fonts/fontdata.h"
#include "pc/dos.h"
#include "tools/pcxview.h"
#include "tools/picconv/pcxwrite.h"
#include "tools/picpair.h"
#include "tools/toolio.h"

// Builds picture files by a round trip through the screen. CheckArgs fills `opt` and PICTURES and
// has to run before dos_main, which ignores its own arguments. dos_main converts every PNG to 16
// colours first, and only then opens the graphics screen, where WritePicture shows each result as
// a PCX, captures it and writes the capture to files still under temporary names. FinishFiles puts
// these in place once all pictures are written, and Report follows. GDF, PAL, PCX, X and FILES run
// parallel to PICTURES, so one index k means the same picture throughout.
static int CheckArgs(int argc, char *argv[]);

// UsageError prints the usage line from here too. CheckArgs is handed over with the texts, and
// dos_main relies entirely on what it has stored.
const dos_program_info dos_program = {
    "picconv",
    "[OPTIONS] [--scene | --palette FILE.PAL N] [--strip | --size W H] [--at X Y] [--clear C] "
    "IN.png NAME ...",
    N_("turns the PNG picture IN.png into the player's picture files NAME.GDF and NAME.PAL\n"
       "\n"
       "  --strip              a strip picture of the whole 640 x 480 screen, for SPI (the "
       "default)\n"
       "  --size W H           a picture of W x H pixels, for PI, a talk frame or the logo\n"
       "  --at X Y             where the story draws it: it must fit on the screen there\n"
       "  --clear C            the PNG's transparent parts become colour C, which no other\n"
       "                       pixel of the picture uses: TPI and TAT leave them as they were\n"
       "  --scene              several pictures with one palette chosen for them all; each\n"
       "                       PICTURE is IN.png NAME after its own --strip, --size, --at, "
       "--clear\n"
       "  --palette FILE.PAL N the pictures in palette N (from 0) of FILE.PAL, as it is\n"
       "  --keep LIST          the palette entries held at fixed values, e.g. 0,15, or none\n"
       "  --dither on|off      Floyd-Steinberg dithering (default on)\n"
       "  --background RRGGBB  the colour under transparent parts and around the picture\n"
       "  --pcx                also write NAME.PCX, the 16-colour PCX fullconv and stripconv read\n"
       "  -h, --help           this text\n"
       "  --version            the version\n"
       "\n"
       "NAME has at most 8 characters and no extension. The PNG (any kind: palette,\n"
       "grey, 16 bits, transparency) is scaled to fit with its aspect kept and centred\n"
       "on the background colour (default 000000, black). By default the entries the\n"
       "player draws with keep the values the player was made for: 0 black, 4 red,\n"
       "7 light grey, 8 dark grey, 15 white (0,4,7,8,15). One line on standard output\n"
       "for each picture reports the size, the palette and the mean colour error: the\n"
       "mean distance in RGB (0 to 255 a component) between the scaled PNG and what the\n"
       "screen shows, each pixel taken with its eight neighbours, as the eye blends\n"
       "dithered dots (of a picture with transparent parts, over its other pixels).\n"
       "Of a scene, every NAME.PAL holds the one palette; a strip's four copies of it.\n"
       "\n"
       "exit status: 0 written, 1 the picture cannot be read or a file written,\n"
       "2 a bad option or argument."),
    CheckArgs};

// The entries the player draws with and the values they keep: bevels in 0
// and 15, message text in 15, notice text in 4 on 7, menu faces in 7 with
// entries in 8 (the chosen one in 15). The adapter's defaults, in 6 bits.
static const piccolor_t FIXED[16] = {
    {0, 0, 0},     {0, 0, 168},     {0, 168, 0},    {0, 168, 168},  {168, 0, 0},   {168, 0, 168},
    {168, 84, 0},  {168, 168, 168}, {84, 84, 84},   {84, 84, 252},  {84, 252, 84}, {84, 252, 252},
    {252, 84, 84}, {252, 84, 252},  {252, 252, 84}, {252, 252, 252}};
// Bit i stands for palette entry i, so the default set is 0x8191. A --keep list replaces the whole
// set instead of adding to it.
static const uint16_t KEEP = 1u << 0 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 15;

// The message area: the bottom 91 rows of the screen.
static const int16_t MESSAGE_TOP = 389;

// The pictures of one command, with what each one's own options say.
#define PICTURE_MAX 16
// Options given before an IN.png NAME pair collect in one of these, which is then copied into
// PICTURES.
typedef struct {
    // 1 and 2 both make a strip. They differ only so that CheckArgs can refuse --strip together
    // with --size in either order, while the default gives way to both.
    int strip; // 1 by default, 2 asked for, 0 sized
    int16_t width, height;
    // x and y count only when this is set.
    int at;
    int16_t x, y;
    int16_t clear; // -1: none
    // Both strings are the argument texts themselves, not copies.
    const char *png;
    const char *name;
} PICTURE_t;

// Static, so what CheckArgs does not set starts as zero: black background, no PCX, no scene, no
// palette file.
static struct {
    uint16_t keep;
    int dither;
    piccolor_t background;
    int pcx;
    int scene;
    const char *palette; // --palette FILE.PAL N
    int16_t palnum;
} opt;

static PICTURE_t PICTURES[PICTURE_MAX];
static int PICTURECOUNT;

// 13 bytes hold 8 characters of NAME, the dot, a three-letter extension and the closing null.
static char GDF[PICTURE_MAX][13], PAL[PICTURE_MAX][13], PCX[PICTURE_MAX][13];

// `format` is translated here and takes `arg` for its one %s. A message without a value goes in as
// `arg`, already translated, under the format "%s". The result is always 2, so a caller can return
// the call itself.
static int UsageError(const char *format, const char *arg) {
    fprintf(stderr, "picconv: ");
    fprintf(stderr, _(format), arg);
    fprintf(stderr, _("\nusage: picconv %s\nTry 'picconv --help'.\n"), dos_program.usage);
    return 2;
}

// "0,4,15" or "none": the set of entries as bits; 0 when not valid.
static int _keeplist(const char *text, uint16_t *keep) {
    *keep = 0;
    // An empty set is valid and leaves *keep at 0, so success has to be told by the return value
    // and not by the bits.
    if (strcmp(text, "none") == 0) return 1;
    char item[8];
    const char *p = text;
    for (;;) {
        const char *end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        long v;
        // An empty item, as in "4,,7" or after the comma of "4,", is refused, and so is one that
        // would not fit in `item` with its null.
        if (n == 0 || n >= sizeof item) return 0;
        memcpy(item, p, n);
        item[n] = 0;
        // The limit of 15 keeps the shift below within the 16 bits of the set. An entry named
        // twice just sets its bit again.
        if (!getnumber(item, 15, &v)) return 0;
        *keep |= (uint16_t)(1u << v);
        if (!end) return 1;
        p = end + 1;
    }
}

// "RRGGBB" or "#RRGGBB".
static int _colour(const char *text, piccolor_t *c) {
    if (*text == '#') text++;
    // strtoul alone would take a sign, leading blanks or "0x" and stop quietly at a bad character,
    // so length and digits are checked first. "A85400" then gives 168, 84, 0.
    if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6) return 0;
    unsigned long v = strtoul(text, NULL, 16);
    c->r = (uint8_t)(v >> 16);
    c->g = (uint8_t)(v >> 8);
    c->b = (uint8_t)v;
    return 1;
}

// Prints its own message, so callers return 2 without calling UsageError. *out stays as it was on
// failure. `max` has to fit in 16 bits.
static int _number(const char *what, const char *text, long max, int16_t *out) {
    long v;
    if (!getnumber(text, max, &v)) {
        fprintf(stderr, _("picconv: %s \"%s\" is not a number from 0 to %ld\n"), what, text, max);
        return 0;
    }
    *out = (int16_t)v;
    return 1;
}

// Called again after each finished picture, so that no --size, --at or --clear carries over to the
// next one.
static void FreshPicture(PICTURE_t *p) {
    memset(p, 0, sizeof *p);
    p->strip = 1;
    p->width = 640;
    p->height = 480;
    p->clear = -1;
}

// The picture `p` complete with its IN.png and NAME: 0, or 2 when refused.
static int TakePicture(PICTURE_t *p, const char *png, const char *name) {
    p->png = png;
    p->name = name;
    if (!checkname(name))
        return UsageError("NAME \"%s\" must have 1 to 8 characters (no extension)", name);
    // The names become file names, and two pictures must not write the same files. Case is
    // ignored: "face" and "FACE" clash. `p` itself is not in PICTURES yet, so it cannot match
    // itself.
    for (int k = 0; k < PICTURECOUNT; k++)
        if (strcasecmp(PICTURES[k].name, name) == 0)
            return UsageError("NAME \"%s\" is given twice", name);
    // Checked only when the picture is complete, so --at may stand before or after its --size.
    if (p->at && p->strip) return UsageError("%s", _("--at goes with --size"));
    // Touching the edge is allowed: a picture 320 wide fits at X 320 and is refused at 321.
    if (p->at && (p->x + p->width > 640 || p->y + p->height > 480)) {
        fprintf(stderr,
                _("picconv: a %d x %d picture at (%d, %d) goes beyond the 640 x 480 screen\n"),
                p->width, p->height, p->x, p->y);
        return 2;
    }
    return 0;
}

// Goes through the arguments once. Options change `next` or `opt`, and every second plain argument
// completes a picture. Returns 0, or 2 after printing the reason.
static int CheckArgs(int argc, char *argv[]) {
    opt.keep = KEEP;
    opt.dither = 1;
    PICTURE_t next;
    FreshPicture(&next);
    // Room for sixteen pairs and one more, so that under --scene or --palette an IN.png left
    // without its NAME after sixteen full pictures still gets the message about the missing NAME.
    const char *positional[2 * PICTURE_MAX + 1];
    int positionals = 0, options = 1, many = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        // The number of arguments after this one. Each option that takes values compares it with
        // what it needs before touching argv[i + 1] or argv[i + 2].
        int left = argc - i - 1;
        // A lone "-" and everything after "--" count as plain arguments.
        if (!options || a[0] != '-' || a[1] == 0) {
            // IN.png, then NAME: the picture is complete.
            if (positionals > 2 * PICTURE_MAX) {
                // Only noted here; the message comes after the loop, so a bad option further on is
                // reported first.
                many = 1;
                continue;
            }
            positional[positionals++] = a;
            if (positionals % 2 == 0) {
                if (PICTURECOUNT == PICTURE_MAX) {
                    many = 1;
                    continue;
                }
                int r = TakePicture(&next, positional[positionals - 2], a);
                if (r) return r;
                PICTURES[PICTURECOUNT++] = next;
                FreshPicture(&next);
            }
            continue;
        }
        if (strcmp(a, "--") == 0) {
            options = 0;
        } else if (strcmp(a, "--strip") == 0) {
            if (next.strip == 0)
                return UsageError("%s", _("--strip and --size exclude each other"));
            next.strip = 2;
        } else if (strcmp(a, "--size") == 0) {
            if (next.strip == 2)
                return UsageError("%s", _("--strip and --size exclude each other"));
            if (left < 2) return UsageError("%s", _("--size needs W and H"));
            if (!_number("W", argv[i + 1], 640, &next.width) ||
                !_number("H", argv[i + 2], 480, &next.height))
                return 2;
            // _number lets 0 through, which is right for a position but not for a size.
            if (next.width < 1 || next.height < 1) {
                fprintf(stderr, _("picconv: a %d x %d picture has no pixels\n"), next.width,
                        next.height);
                return 2;
            }
            if (!checkpicsize("picconv", next.width, next.height)) return 2;
            next.strip = 0;
            i += 2;
        } else if (strcmp(a, "--at") == 0) {
            if (left < 2) return UsageError("%s", _("--at needs X and Y"));
            // The limits are the last column and row. Whether the whole picture fits is left to
            // TakePicture, as the size may not be known yet.
            if (!_number("X", argv[i + 1], 639, &next.x) ||
                !_number("Y", argv[i + 2], 479, &next.y))
                return 2;
            next.at = 1;
            i += 2;
        } else if (strcmp(a, "--clear") == 0) {
            if (left < 1 || !_number("C", argv[i + 1], 15, &next.clear)) {
                // A value that is present but wrong has already had its message from _number, so
                // only a missing one is reported here.
                if (left < 1) return UsageError("%s", _("--clear needs a colour from 0 to 15"));
                return 2;
            }
            i++;
        } else if (strcmp(a, "--scene") == 0) {
            opt.scene = 1;
        } else if (strcmp(a, "--palette") == 0) {
            if (left < 2) return UsageError("%s", _("--palette needs FILE.PAL and N"));
            if (!_number("N", argv[i + 2], 255, &opt.palnum)) return 2;
            opt.palette = argv[i + 1];
            i += 2;
        } else if (strcmp(a, "--keep") == 0) {
            if (left < 1 || !_keeplist(argv[i + 1], &opt.keep))
                return UsageError("--keep takes entries from 0 to 15, e.g. 0,7,15, or none%s", "");
            i++;
        } else if (strcmp(a, "--dither") == 0) {
            if (left < 1 || (strcmp(argv[i + 1], "on") != 0 && strcmp(argv[i + 1], "off") != 0))
                return UsageError("%s", _("--dither takes on or off"));
            opt.dither = strcmp(argv[i + 1], "on") == 0;
            i++;
        } else if (strcmp(a, "--background") == 0) {
            if (left < 1 || !_colour(argv[i + 1], &opt.background))
                return UsageError("%s", _("--background takes a colour RRGGBB, e.g. 000000"));
            i++;
        } else if (strcmp(a, "--pcx") == 0) {
            opt.pcx = 1;
        } else {
            return UsageError("unknown option '%s'", a);
        }
    }
    // Conflicts between options of the whole command wait for the end of the loop, since these
    // options may come in any order.
    if (opt.scene && opt.palette)
        return UsageError("%s",
                          _("--scene chooses a palette, --palette takes one: give one of them"));
    int several = opt.scene || opt.palette;
    if (many) {
        fprintf(stderr, _("picconv: at most %d pictures in one command\n"), PICTURE_MAX);
        return 2;
    }
    // Without --scene or --palette one command makes one picture, even though the loop has already
    // accepted further pairs.
    if (!several && positionals > 2)
        return UsageError("%s", _("too many arguments (several pictures are a --scene)"));
    // An odd count means the last IN.png has no NAME. A count of zero leaves PICTURECOUNT at 0 and
    // gets the shorter message.
    if (positionals % 2 == 1 || PICTURECOUNT == 0)
        return UsageError("%s", positionals < 2 ? _("IN.png and NAME are needed")
                                                : _("each IN.png needs its NAME after it"));
    return 0;
}

// The files are written beside their names. The PCX files, when asked for,
// are written first; then every GDF and PAL, each pair in place both or
// neither, and the PCX files after them.
static outfile_t X[PICTURE_MAX];
static picpair_t FILES[PICTURE_MAX];

// `pairs` is the number of GDF and PAL pairs opened so far. X is walked to the end all the same:
// it is static, so entries not reached yet are still zero, the empty state that OpenFiles also
// sets.
static void DiscardAll(int16_t pairs) {
    for (int16_t k = 0; k < PICTURECOUNT; k++)
        outdiscard(&X[k]);
    for (int16_t k = 0; k < pairs; k++)
        picdiscard(&FILES[k]);
}

// Writes and closes the PCX under its temporary name, but leaves the GDF and PAL open for the
// records WritePicture adds. A null `pcx` means that none was asked for.
static void OpenFiles(int16_t k, const uint8_t *pcx, size_t pcxlen) {
    // Marks the entry as empty, so that a later outdiscard finds nothing to remove when no PCX is
    // written.
    X[k].fp = NULL;
    X[k].tmpname[0] = 0;
    if (pcx != NULL) {
        if (outopen(&X[k], PCX[k]) < 0) {
            DiscardAll(k);
            printerr(1, _("picconv: cannot create %s: %s\n"), PCX[k], strerror(X[k].err));
        }
        outwrite(&X[k], pcx, pcxlen);
        if (outclose(&X[k]) < 0) {
            DiscardAll(k);
            printerr(1, _("picconv: cannot write %s: %s\n"), PCX[k], strerror(X[k].err));
        }
    }
    // On failure picopen has already discarded its own two files, so DiscardAll gets k and not k +
    // 1.
    if (picopen(&FILES[k], GDF[k], PAL[k]) < 0) {
        DiscardAll(k);
        printerr(1, _("picconv: cannot create %s: %s\n"), FILES[k].failed->target,
                 strerror(FILES[k].failed->err));
    }
}

// Nothing is replaced until every picture has been written. Each pair is then put in place
// separately, so a failure cannot undo earlier ones.
static void FinishFiles(void) {
    for (int16_t k = 0; k < PICTURECOUNT; k++)
        if (picfinish(&FILES[k]) < 0) {
            const outfile_t *failed = FILES[k].failed;
            // picfinish has discarded pair k itself. If picture 1 of 0 to 2 fails, pair 0 stays in
            // place, pair 2 is dropped here and no PCX is put in place.
            for (int16_t j = k + 1; j < PICTURECOUNT; j++)
                picdiscard(&FILES[j]);
            for (int16_t j = 0; j < PICTURECOUNT; j++)
                outdiscard(&X[j]);
            printerr(1, _("picconv: cannot write %s: %s\n"), failed->target, strerror(failed->err));
        }
    for (int16_t k = 0; k < PICTURECOUNT; k++)
        if (opt.pcx && outcommit(&X[k]) < 0)
            printerr(1, _("picconv: cannot write %s: %s\n"), PCX[k], strerror(X[k].err));
}

// Palette `num` of the PAL file `name`, in 6 bits as the adapter keeps it.
static int ReadPal(const char *name, int16_t num, piccolor_t pal[16]) {
    FILE *fp = dos_fopen_arg(name);
    if (fp == NULL) {
        fprintf(stderr, _("picconv: cannot read %s: %s\n"), name, strerror(errno));
        return 0;
    }
    uint8_t raw[48];
    size_t got = 0;
    // A palette takes 48 bytes, so number 2 starts at byte 96. Seeking past the end can succeed,
    // so it is the short read that shows a missing palette; a failed seek leaves `got` at 0 and
    // ends the same way.
    if (fseek(fp, 48L * num, SEEK_SET) == 0) got = fread(raw, 1, sizeof raw, fp);
    fclose(fp);
    if (got != sizeof raw) {
        fprintf(stderr, _("picconv: %s holds no palette %d\n"), name, num);
        return 0;
    }
    // Clearing the two low bits turns 255 into 252, the form the values in FIXED have as well.
    for (int i = 0; i < 16; i++)
        pal[i] = piccolor_t{(uint8_t)(raw[3 * i] & 0xFC), (uint8_t)(raw[3 * i + 1] & 0xFC),
                            (uint8_t)(raw[3 * i + 2] & 0xFC)};
    return 1;
}

// The picture `k` on the screen as the converters show a PCX, captured as
// they capture it and written to its files.
static void WritePicture(int16_t k, const picresult_t *picture, rgbpalette_t RGB[16]) {
    const PICTURE_t *p = &PICTURES[k];
    rgbpalette_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] =
            rgbpalette_t{picture->palette[i].r, picture->palette[i].g, picture->palette[i].b};
    uint8_t *pcx = NULL;
    size_t pcxlen = pcxencode(picture->pixels, p->width, p->height, colours, &pcx);
    if (pcxlen == 0) {
        DiscardAll(k);
        printerr(1, _("picconv: not enough memory\n"));
    }
    // The stream reads the encoded bytes from memory, so `pcx` must stay allocated until pcxshow
    // has finished. It is freed only after OpenFiles has also had its use of it.
    FILE *shown = fmemopen(pcx, pcxlen, "rb");
    if (shown == NULL || pcxshow(shown, 480) != 1) {
        DiscardAll(k);
        printerr(1, _("picconv: %s cannot be shown on this adapter\n"), p->png);
    }

    // The colours are read back from the adapter instead of being taken from `picture`, so the PAL
    // file and the report hold what the screen really shows.
    for (int16_t i = 0; i < 16; i++)
        hgetrgbpalette(hgetpalette(i), &RGB[i]);
    int16_t records = p->strip ? 4 : 1;
    // With 480 rows q is 119, and the strips cover rows 0-119, 119-238, 238-357 and 357-476: 120
    // rows each, neighbours sharing one row.
    int16_t q = (int16_t)((_CW->height - 1) / 4);
    // The corners are inclusive, hence the - 1. All four strips have the same extent, so one size
    // and one buffer serve them all.
    int32_t SIZE = p->strip ? himagesize(0, 0, (int16_t)(_CW->width - 1), q)
                            : himagesize(0, 0, (int16_t)(p->width - 1), (int16_t)(p->height - 1));
    // Zeroed: the bytes of a record past its block are written as they are.
    unsigned char *buffer = (unsigned char *)farcalloc(1, (unsigned long)SIZE);
    if (buffer == NULL) {
        DiscardAll(k);
        printerr(1, _("picconv: not enough memory\n"));
    }
    // Pair k is open only from here on, which is why the failures above discard just k pairs.
    OpenFiles(k, opt.pcx ? pcx : NULL, pcxlen);
    free(pcx);
    for (int16_t j = 0; j < records; j++) {
        if (p->strip)
            hgetimage(0, (int16_t)(j * q), (int16_t)(_CW->width - 1), (int16_t)((j + 1) * q),
                      buffer);
        else
            hgetimage(0, 0, (int16_t)(p->width - 1), (int16_t)(p->height - 1), buffer);
        // A record is the size followed by the block. One palette goes out with each record, so
        // palette j of the PAL belongs to record j of the GDF, and ReadPal can find it by number.
        outlong(&FILES[k].gdf, SIZE);
        outwrite(&FILES[k].gdf, buffer, (size_t)SIZE);
        outwrite(&FILES[k].pal, RGB, 48);
    }
    farfree(buffer);
}

// RGB has to be the palette WritePicture read back, since the adapter may hold another picture's
// colours by now.
static void Report(int16_t k, const picresult_t *picture, const rgbpalette_t RGB[16]) {
    const PICTURE_t *p = &PICTURES[k];
    char kept[64] = "";
    // Each entry brings its own leading space, which the format below relies on. All sixteen take
    // 38 characters, well within the buffer.
    for (int i = 0; i < 16; i++)
        if (opt.keep & (1u << i))
            snprintf(kept + strlen(kept), sizeof kept - strlen(kept), " %d", i);
    // With --palette nothing was held, so the source of the palette replaces the list. A long file
    // name is cut to fit.
    if (opt.palette) snprintf(kept, sizeof kept, " palette %d of %s", opt.palnum, opt.palette);
    // Seven characters an entry, a space and six hex digits, and one null at the end.
    char palette[16 * 7 + 1] = "";
    for (int i = 0; i < 16; i++)
        snprintf(palette + 7 * i, sizeof palette - 7 * (size_t)i, " %02x%02x%02x", RGB[i].red,
                 RGB[i].green, RGB[i].blue);
    char clear[80] = "";
    if (p->clear >= 0)
        snprintf(clear, sizeof clear, ", %ld pixels transparent in colour %d",
                 (long)picture->cleared, p->clear);
    printf("%s, %s%s%s: %d x %d %s from %s (%ld x %ld), %d colours, %s%s, %s%s, mean colour "
           "error %.2f; palette:%s\n",
           GDF[k], PAL[k], opt.pcx ? ", " : "", opt.pcx ? PCX[k] : "", p->width, p->height,
           p->strip ? "strip picture" : "picture", p->png, (long)picture->srcwidth,
           (long)picture->srcheight, picture->used,
           opt.palette ? "mapped onto" : "kept:", kept[0] ? kept : " none",
           opt.dither ? "dithered" : "not dithered", clear, picture->error, palette);
    // A picture 89 rows high at Y 300 ends at row 388 and passes without a note; with 90 rows it
    // gets one. The note goes to standard error and leaves the exit status alone.
    if (p->at && p->y + p->height > MESSAGE_TOP)
        fprintf(stderr,
                _("picconv: note: drawn at (%d, %d), the picture reaches into rows %d to 479, "
                  "where messages are typed\n"),
                p->x, p->y, MESSAGE_TOP);
}

int dos_main(int, char *[]) {
    static picrequest_t requests[PICTURE_MAX];
    static picresult_t pictures[PICTURE_MAX];
    static const char *pngs[PICTURE_MAX];
    // Turns each parsed picture into a request. Size and clear colour are its own; background,
    // kept entries and dithering are the same for all.
    for (int16_t k = 0; k < PICTURECOUNT; k++) {
        const PICTURE_t *p = &PICTURES[k];
        snprintf(GDF[k], sizeof GDF[k], "%s.GDF", p->name);
        snprintf(PAL[k], sizeof PAL[k], "%s.PAL", p->name);
        snprintf(PCX[k], sizeof PCX[k], "%s.PCX", p->name);
        picrequest_t *r = &requests[k];
        memset(r, 0, sizeof *r);
        r->width = p->width;
        r->height = p->height;
        r->background = opt.background;
        r->keep = opt.keep;
        // All sixteen values are handed over; the bits in `keep` say which of them are to be held.
        memcpy(r->fixed, FIXED, sizeof FIXED);
        r->dither = (int16_t)opt.dither;
        r->clear = p->clear;
        pngs[k] = p->png;
    }
    piccolor_t onto[16];
    // Read before any PNG, so a bad palette file ends the command before the conversion work.
    if (opt.palette && !ReadPal(opt.palette, opt.palnum, onto)) return 1;

    // One picture with its own palette, as it always was; the others through
    // the scene's one palette.
    int several = opt.scene || opt.palette || PICTURES[0].clear >= 0;
    char why[300];
    int failed = -1;
    if (!several && pic_convert(pngs[0], &requests[0], &pictures[0]) < 0) {
        fprintf(stderr, _("picconv: cannot read %s: %s\n"), pngs[0], pictures[0].why);
        return 1;
    }
    if (several && pic_convert_scene(PICTURECOUNT, pngs, requests, opt.palette ? onto : NULL,
                                     pictures, &failed, why, sizeof why) < 0) {
        // `failed` still at -1 means that no single PNG is to blame but the choice of colours for
        // the whole set.
        if (failed >= 0)
            fprintf(stderr, _("picconv: cannot read %s: %s\n"), pngs[failed], why);
        else
            fprintf(stderr, _("picconv: the scene's colours cannot be chosen: %s\n"), why);
        return 1;
    }

    // The graphics screen is opened only now, so the conversion errors above are printed and
    // returned without it.
    linkhan(__initbgihan3all__);
    inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));
    // One palette for each picture, because showing the next one replaces the colours in the
    // adapter before Report runs.
    static rgbpalette_t RGB[PICTURE_MAX][16];
    for (int16_t k = 0; k < PICTURECOUNT; k++)
        WritePicture(k, &pictures[k], RGB[k]);
    FinishFiles();
    // Reporting waits for FinishFiles, so a line on standard output means that the files are in
    // place. pic_free comes last because Report still reads the result.
    for (int16_t k = 0; k < PICTURECOUNT; k++) {
        Report(k, &pictures[k], RGB[k]);
        pic_free(&pictures[k]);
    }
    return 0;
}
