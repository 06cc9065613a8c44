// PCX decoding to the screen: the 16-colour planar PCX of the paint program,
// run-length decoded plane line by plane line straight into display memory,
// with the header's palette loaded into the adapter first.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hanlib/bgihan.h"
#include "pc/dos.h"
#include "tools/pcxview.h"

// Far pointer (segment in the high word, offset in the low) of each screen
// row's first byte.
static uint32_t ADDR[480];
// Map Mask values of planes 0 to 3.
static const uint8_t table[4] = {1, 2, 4, 8};

void set_plane(int16_t no) {
    outportb(0x3C4, 2);
    outportb(0x3C5, table[no & 3]);
}

void putbyte(uint16_t xx, uint16_t yy, uint8_t data) {
    uint32_t p = ADDR[yy];
    pokeb(p >> 16, (uint16_t)((p & 0xFFFF) + xx), data);
}

static int16_t _word(const uint8_t *p) {
    return (int16_t)(p[0] | (p[1] << 8));
}

void pcxheader(const uint8_t raw[128], pcxheader_t *h) {
    h->manuf = raw[0];
    h->hard = raw[1];
    h->encod = raw[2];
    h->bitpx = raw[3];
    h->x1 = _word(raw + 4);
    h->y1 = _word(raw + 6);
    h->x2 = _word(raw + 8);
    h->y2 = _word(raw + 10);
    h->hres = (uint16_t)_word(raw + 12);
    h->vres = (uint16_t)_word(raw + 14);
    memcpy(h->infopalette, raw + 16, 48);
    h->vmode = raw[64];
    h->nplanes = (int8_t)raw[65];
    h->bplin = (uint16_t)_word(raw + 66);
    h->palinfo = (uint16_t)_word(raw + 68);
    h->shres = (uint16_t)_word(raw + 70);
    h->svres = (uint16_t)_word(raw + 72);
    memcpy(h->xtra, raw + 74, 54);
}

int16_t pcxsupported(const pcxheader_t *h) {
    return h->manuf == 10 && h->encod == 1 && h->bitpx == 1 && h->nplanes == 4 && h->x2 >= h->x1 &&
           h->y1 >= 0 && h->y2 >= h->y1;
}

int16_t pcxview(const char *filename, int16_t maxy) {
    if (filename == nullptr) return PCX_NOFILE;
    FILE *fp = dos_fopen(filename, "rb");
    if (fp == nullptr) return PCX_NOFILE;
    return pcxshow(fp, maxy);
}

int16_t pcxshow(FILE *fp, int16_t maxy) {
    uint8_t raw[128];
    pcxheader_t header;
    if (fread(raw, 1, sizeof raw, fp) != sizeof raw) {
        fclose(fp);
        return PCX_NOTPCX;
    }
    pcxheader(raw, &header);
    if (!pcxsupported(&header)) {
        fclose(fp);
        return PCX_NOTPCX;
    }

    int driver = 0, hostmode = 0;
    detectgraph(&driver, &hostmode);
    if (driver != BGI_HERCMONO && driver != BGI_EGA && driver != BGI_VGA) {
        fclose(fp);
        return PCX_NOFILE;
    }

    hresetpalette();
    for (int16_t i = 0; i < 16; i++)
        hsetrgbpalette(hgetpalette(i), (const rgbpalette_t *)&header.infopalette[3 * i]);

    const int16_t maxx = 640;
    const int16_t limit = driver == BGI_HERCMONO ? 400 : driver == BGI_EGA ? 350 : 480;
    if (maxy >= limit) maxy = limit;
    if (maxy < 0) maxy = 0;
    for (uint16_t y = 0; y < (uint16_t)maxy; y++) {
        if (driver == BGI_HERCMONO)
            ADDR[y] = 0xB0000000u | (uint32_t)((y / 4) * 80 + (y % 4) * 0x2000);
        else
            ADDR[y] = 0xA0000000u | (uint32_t)(y * 80);
    }
    if (driver != BGI_HERCMONO) set_plane(0);

    // Every plane line starts at byte column 0 and holds bplin bytes, of
    // which the first `need` carry the picture; the rest is padding.
    const uint16_t need = (uint16_t)((header.x2 - header.x1 + 8) / 8);
    const uint16_t xb = header.bplin > need ? header.bplin : need;
    uint16_t xx = 0;
    int32_t yy = header.y1;
    int16_t plane = 0;
    int flag = 0;

    hscrollpxy(0, 0, 1, 1, 1);

    int b;
    while (!flag && (b = getc(fp)) != EOF) {
        int rc;
        uint8_t ch;
        if ((b & 0xC0) == 0xC0) {
            rc = b & 0x3F;
            int c = getc(fp);
            if (c == EOF) break;
            ch = (uint8_t)c;
        } else {
            rc = 1;
            ch = (uint8_t)b;
        }
        for (; rc > 0; rc--) {
            if (xx >= xb) {
                plane++;
                if (plane >= header.nplanes) {
                    plane = 0;
                    yy++;
                    if (yy > header.y2) {
                        flag = 1;
                        break;
                    }
                }
                xx = (uint16_t)(xx - xb);
                if (driver != BGI_HERCMONO) set_plane(plane);
            }
            if (xx < need && xx < maxx / 8 && yy < maxy) putbyte(xx, (uint16_t)yy, ch);
            xx++;
        }
    }
    fclose(fp);
    // The library's drawing expects all four planes open to writes.
    if (driver != BGI_HERCMONO) outport(0x3C4, 0x0F02);
    return 1;
}

void pcxview_or_stop(const char *program, const char *filename, int16_t maxy) {
    errno = 0;
    int16_t r = pcxview(filename, maxy);
    // The file opened when errno is still 0: then the adapter was refused.
    if (r == PCX_NOFILE && errno != 0)
        printerr(1, _("%s: cannot open %s: %s\n"), program, filename, strerror(errno));
    if (r == PCX_NOFILE)
        printerr(1, _("%s: no EGA, VGA or Hercules adapter to show %s on\n"), program, filename);
    if (r == PCX_NOTPCX)
        printerr(1, _("%s: %s is not a 16-colour PCX picture of four planes\n"), program, filename);
}
