// GDF pictures and PAL palettes: the record walk, palette loading, PutGDF
// and the strip pictures of SPutGDF.
//
// The files come from the converters but may be damaged or missing, so every
// length is checked against what the file still holds and every block's
// header against the record it came in, before a byte is read or drawn.
#include <cstdio>
#include <cstring>

#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "screen/screen.h"

static_assert(sizeof(rgbpalette_t) == 3, "a palette is 16 packed triplets");

#define GDF_MAXRECORD 65535L // one 16-bit read per record
#define GDF_NAMELEN 12       // an 8.3 name
#define NOTICE_NAMELEN 24    // what of a name fits the notice box after its prefix

// Reads a 32-bit little-endian length. -1 at the end of the file.
static int16_t ReadLength(FILE *fp, int32_t *len) {
    unsigned char b[4];
    if (fread(b, 1, 4, fp) != 4) return -1;
    *len = _getlong(b);
    return 0;
}

// Bytes left behind the current position.
static long Remaining(FILE *fp, long flen) {
    long pos = ftell(fp);
    return pos < 0 || pos > flen ? 0 : flen - pos;
}

// A block that draws, or one that draws nothing: a width or height of 0 or
// less, which the image routine refuses without a word, as it does anywhere
// else. Only a header that would walk outside the record is damage.
static int16_t BlockOfRecord(const unsigned char *block, int32_t len) {
    return himagefits(block, len) || _getword(block) <= 0 || _getword(block + 2) <= 0;
}

void FileNotice(const char *what, const char *name) {
    char text[48];
    snprintf(text, sizeof text, "%s%.*s", what, NOTICE_NAMELEN, name);
    NoticeBox(text);
}

int16_t IsNoneName(const char *palname) {
    static const char none[] = "NONE";
    for (int i = 0; i < 4; i++) {
        char c = palname[i];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (c != none[i]) return 0;
    }
    return 1;
}

int16_t ReadPalette(const char *palname, uint8_t index, uint8_t pal[48]) {
    FILE *fp = dos_fopen(palname, "rb");
    if (fp == NULL) return -1;
    // 48 * 255 at most: fits the 16-bit offset.
    uint16_t offset = (uint16_t)(48 * index);
    size_t got = 0;
    if (fseek(fp, offset, SEEK_SET) == 0) got = fread(pal, 1, 48, fp);
    fclose(fp);
    // A palette cut short would show half of something else: keep the old one.
    return got == 48 ? 0 : -1;
}

int16_t LoadPalette(const char *palname, uint8_t index) {
    rgbpalette_t pal[16];
    if (ReadPalette(palname, index, (uint8_t *)pal) < 0) return -1;

    hsetallcolormap();
    for (int16_t i = 0; i < 16; i++)
        hsetrgbpalette(hgetpalette(i), &pal[i]);
    return 0;
}

int16_t LoadGDF(const char *name, uint8_t num, unsigned char **block) {
    *block = NULL;
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return GDF_FILE_ERROR;
    long flen = filelength(fileno(fp));
    int32_t len;

    // The record count is not stored: walk over the records in front.
    for (int i = 0; i < num; i++) {
        if (ReadLength(fp, &len) < 0 || len < 0 || len > Remaining(fp, flen) ||
            fseek(fp, len, SEEK_CUR) != 0) {
            fclose(fp);
            return GDF_FILE_ERROR;
        }
    }
    if (ReadLength(fp, &len) < 0 || len < 8 || len > GDF_MAXRECORD || len > Remaining(fp, flen)) {
        fclose(fp);
        return GDF_FILE_ERROR;
    }
    unsigned char *buffer = (unsigned char *)farmalloc((unsigned long)len);
    if (buffer == NULL) {
        fclose(fp);
        return GDF_MEMORY_ERROR;
    }
    size_t got = fread(buffer, 1, (size_t)len, fp);
    fclose(fp);
    if (got != (size_t)len || !BlockOfRecord(buffer, len)) {
        farfree(buffer);
        return GDF_FILE_ERROR;
    }
    *block = buffer;
    return 0;
}

// PutGDF and PutClearGDF: `clear` -1 draws every pixel.
static void DrawGDF(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
                    uint8_t count, int16_t clear) {
    if (palname != NULL && !IsNoneName(palname) && LoadPalette(palname, count) < 0)
        FileNotice("PAL File Error: ", palname);

    unsigned char *buffer;
    int16_t r = LoadGDF(name, num, &buffer);
    if (r == GDF_MEMORY_ERROR) {
        NoticeBox("GDF Reading Memory Error");
        return;
    }
    if (r < 0) {
        FileNotice("GDF File Error: ", name);
        return;
    }
    if (clear < 0)
        hputimage(x, y, buffer);
    else if (PutClearImage(x, y, buffer, clear) < 0)
        NoticeBox("GDF Reading Memory Error");
    farfree(buffer);
}

void PutGDF(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
            uint8_t count) {
    DrawGDF(x, y, name, num, palname, count, -1);
}

void PutClearGDF(int16_t x, int16_t y, const char *name, uint8_t num, const char *palname,
                 uint8_t count, int16_t clear) {
    DrawGDF(x, y, name, num, palname, count, clear);
}

int16_t CopyGDFName(char *dst, const char *src) {
    size_t n = strcspn(src, " ");
    if (n > GDF_NAMELEN) return -1;
    memcpy(dst, src, n);
    dst[n] = '\0';
    return 0;
}

void SPutGDF(const char *name, const char *pal) {
    char GDF[GDF_NAMELEN + 1], PAL[GDF_NAMELEN + 1];
    int16_t gdfname = CopyGDFName(GDF, name);

    // The strip converter writes four copies of the palette; take the second.
    if (pal != NULL && (CopyGDFName(PAL, pal) < 0 || LoadPalette(PAL, 1) < 0))
        FileNotice("PAL File Error: ", pal);

    FILE *fp = gdfname < 0 ? NULL : dos_fopen(GDF, "rb");
    if (fp == NULL) {
        FileNotice("GDF File Error: ", name);
        return;
    }
    long flen = filelength(fileno(fp));
    int32_t len;
    if (ReadLength(fp, &len) < 0 || len < 8 || len > GDF_MAXRECORD || len > Remaining(fp, flen)) {
        fclose(fp);
        FileNotice("GDF File Error: ", name);
        return;
    }
    // One buffer of the first record's length serves all four strips.
    int32_t size = len;
    unsigned char *buffer = (unsigned char *)farmalloc((unsigned long)size);
    if (buffer == NULL) {
        fclose(fp);
        return;
    }
    int16_t bad = 0;
    int16_t step = (int16_t)((_CW->height - 1) / 4);
    for (int16_t i = 0; i < 4; i++) {
        if (len < 8 || len > size || len > Remaining(fp, flen) ||
            fread(buffer, 1, (size_t)len, fp) != (size_t)len || !BlockOfRecord(buffer, len)) {
            bad = 1;
            break;
        }
        hputimage(0, (int16_t)(i * step), buffer);
        if (i < 3 && ReadLength(fp, &len) < 0) {
            bad = 1;
            break;
        }
    }
    fclose(fp);
    farfree(buffer);
    if (bad) FileNotice("GDF File Error: ", name);
}
