// PCX decoding straight into display memory, shared by both converters.
#pragma once

#include <cstdint>
#include <cstdio>

// The 128-byte header, little-endian, in file order.
typedef struct {
    uint8_t manuf;  // 10
    uint8_t hard;   // version
    uint8_t encod;  // 1: run-length
    uint8_t bitpx;  // bits per pixel and plane
    int16_t x1, y1; // first column and row
    int16_t x2, y2; // last column and row
    uint16_t hres, vres;
    uint8_t infopalette[48]; // 16 entries of red, green, blue
    uint8_t vmode;
    int8_t nplanes;
    uint16_t bplin; // bytes per plane line
    uint16_t palinfo;
    uint16_t shres, svres;
    uint8_t xtra[54];
} pcxheader_t;

// Results of pcxview besides 1 (decoded).
enum {
    PCX_NOFILE = -1, // null name, a file that cannot be opened, or no EGA, VGA or Hercules
    PCX_NOTPCX = -2, // not a 16-colour four-plane run-length PCX (nothing drawn)
};

// Decodes `filename` onto the screen, at most `maxy` rows, with the file's
// palette in the adapter: 1, PCX_NOFILE or PCX_NOTPCX.
int16_t pcxview(const char *filename, int16_t maxy);
// The same for a picture already open for reading; the stream is closed.
int16_t pcxshow(FILE *fp, int16_t maxy);

// The converters' first step: pcxview, and on failure the fatal message that
// says why, naming `program` and the file (printed once text mode is back).
void pcxview_or_stop(const char *program, const char *filename, int16_t maxy);
// Selects plane `no` (0-3) for CPU writes.
void set_plane(int16_t no);
// Stores `data` at byte column xx of screen row yy.
void putbyte(uint16_t xx, uint16_t yy, uint8_t data);

// The header fields from the first 128 bytes of a file.
void pcxheader(const uint8_t raw[128], pcxheader_t *h);
// 1 when the header is of a picture pcxview decodes: manufacturer 10,
// encoding 1, one bit per pixel, four planes, a non-empty extent from row 0
// or below.
int16_t pcxsupported(const pcxheader_t *h);
