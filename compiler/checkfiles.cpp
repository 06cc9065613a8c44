// The files a story names, looked for beside the script the way the player
// opens them, and the pictures and palettes they hold.
#include <cstdint>
#include <cstring>

#include "compiler/check.h"
#include "pc/dos.h"
#include "story/storyfile.h"

#define DOS_NAME_MAX 12 // the longest 8.3 name
#define GDF_MAXRECORD 65535L
#define PAL_SIZE 48

int16_t PlayerName(const char *operand, char *dest) {
    CopyName(dest, operand, NAME_SIZE);
    return strlen(dest) > DOS_NAME_MAX;
}

int16_t FileThere(const char *name) {
    if (name[0] == '\0') return 0;
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return 0;
    fclose(fp);
    return 1;
}

// The pictures the player can load: records in a row whose length the file
// holds, each with room for a block header and within one 16-bit read.
long GdfCount(const char *name) {
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return -1;
    long flen = filelength(fileno(fp)), pos = 0, count = 0;
    unsigned char b[4];
    while (pos + 4 <= flen && fread(b, 1, 4, fp) == 4) {
        // The length is stored low byte first. With the top bit set it turns negative, and the
        // test for less than 8 ends the count.
        int32_t len = (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                                (uint32_t)b[3] << 24);
        pos += 4;
        // fseek can move past the end of a file without failing, so a cut-off record must be
        // caught here. In a 30-byte file with lengths 10 and 20, the second has only 12 bytes
        // left, and the count stays 1.
        if (len < 8 || len > GDF_MAXRECORD || len > flen - pos) break;
        if (fseek(fp, len, SEEK_CUR) != 0) break;
        pos += len;
        count++;
    }
    fclose(fp);
    return count;
}

long PalCount(const char *name) {
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return -1;
    long flen = filelength(fileno(fp));
    fclose(fp);
    // A partial palette at the end is not counted: 100 bytes give 2.
    return flen < 0 ? 0 : flen / PAL_SIZE;
}

void CheckLogoFiles(COMPILE_t *c) {
    static const char *const SONGS[] = {"LOGO.MID", "BYE.MID"};
    long pictures = GdfCount("LOGO.GDF"), palettes = PalCount("LOGO.PAL");
    // -1 means the file did not open; 0 is an opened file without a usable picture.
    if (pictures < 0)
        Warn(c, W_LOGO, 1, 1,
             "LOGO.GDF is not beside the script (the player leaves the logo and farewell "
             "pictures out; put the two pictures there)");
    else if (pictures < 2)
        Warn(c, W_LOGO, 1, 1,
             "LOGO.GDF holds %ld picture%s, not 2 (the player leaves the %s out; put "
             "the logo and the farewell picture in it)",
             pictures, pictures == 1 ? "" : "s",
             pictures == 1 ? _("farewell picture") : _("pictures"));
    if (palettes < 0)
        Warn(c, W_LOGO, 1, 1,
             "LOGO.PAL is not beside the script (the logo and farewell pictures keep the "
             "colours they find; put their two palettes there)");
    else if (palettes < 2)
        Warn(c, W_LOGO, 1, 1,
             "LOGO.PAL holds %ld palette%s, not 2 (the player keeps the colours it finds "
             "instead; put both palettes in it)",
             palettes, palettes == 1 ? "" : "s");
    for (const char *song : SONGS)
        if (!FileThere(song))
            Warn(c, W_LOGO, 1, 1,
                 "%s is not beside the script (the %s screen is silent; put the song "
                 "there)",
                 song, song[0] == 'L' ? _("logo") : _("farewell"));
}
