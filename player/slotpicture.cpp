// The small picture of a saved slot beside the slot menu: its screen at a
// quarter of the size, framed as the menu is, shown while the slot is
// selected. Each of its colours is shown as the nearest one the screen has
// now, since the slot's palette may not be the one showing.
#include <cstring>

#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

#define PICTURE_W 160
#define PICTURE_H 120
#define PICTURE_STEP 4 // screen pixels a picture pixel, each way
#define PICTURE_FRAME 8

uint8_t *SLOTPICTUREUNDER = NULL;
int16_t SLOTPICTUREX = 0, SLOTPICTUREY = 0;
static int16_t SLOTPICTURESLOT = -1; // the slot shown

void SlotPictureHide(void) {
    if (SLOTPICTUREUNDER == NULL) return;
    hputimage(SLOTPICTUREX, SLOTPICTUREY, SLOTPICTUREUNDER);
    farfree(SLOTPICTUREUNDER);
    SLOTPICTUREUNDER = NULL;
    SLOTPICTURESLOT = -1;
}

// Colour c of the slot's palette `dac` as the nearest of the 16 the screen
// shows now (c itself where it is the same), into map[c].
static void NearestColours(const uint8_t *dac, uint8_t *map) {
    uint8_t r[256], g[256], b[256];
    int16_t reg[16];
    LoadRGB(r, g, b);
    for (int16_t c = 0; c < 16; c++) {
        int16_t p = hgetpalette(c);
        reg[c] = p >= 0 && p < 256 ? p : c;
    }
    for (int16_t c = 0; c < 16; c++) {
        const uint8_t *want = dac + 3 * reg[c];
        int32_t best = -1;
        map[c] = (uint8_t)c;
        for (int16_t k = 0; k < 16; k++) {
            int32_t dr = want[0] - r[reg[k]], dg = want[1] - g[reg[k]], db = want[2] - b[reg[k]];
            int32_t d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < best || (d == best && k == c)) {
                best = d;
                map[c] = (uint8_t)k;
            }
        }
    }
}

// The quarter picture of `screen`, an image block of the whole screen at
// bit offset 0, into the image block `block`, each pixel the one at the
// top left of its four by four, its colour through `map`.
static void Shrink(const uint8_t *screen, const uint8_t *map, uint8_t *block) {
    int32_t sw = _getword(screen), sh = _getword(screen + 2), srow = _getword(screen + 6);
    int32_t row = (PICTURE_W + 7) / 8;
    memset(block, 0, 8 + 4 * (size_t)row * PICTURE_H);
    block[0] = PICTURE_W & 0xFF;
    block[1] = PICTURE_W >> 8;
    block[2] = PICTURE_H & 0xFF;
    block[3] = PICTURE_H >> 8;
    block[6] = (uint8_t)row;
    for (int32_t y = 0; y < PICTURE_H; y++) {
        int32_t sy = y * PICTURE_STEP;
        if (sy >= sh) break;
        for (int32_t x = 0; x < PICTURE_W; x++) {
            int32_t sx = x * PICTURE_STEP;
            if (sx >= sw) break;
            // Planes 3, 2, 1, 0 in turn, bit 7 the leftmost pixel.
            int16_t c = 0;
            for (int32_t p = 0; p < 4; p++)
                if (screen[8 + (p * sh + sy) * srow + sx / 8] & (0x80 >> (sx & 7)))
                    c |= (int16_t)(8 >> p);
            uint8_t k = map[c];
            for (int32_t p = 0; p < 4; p++)
                if (k & (8 >> p)) block[8 + (p * PICTURE_H + y) * row + x / 8] |= 0x80 >> (x & 7);
        }
    }
}

void SlotPictureShow(int16_t slot, int16_t px, int16_t py) {
    if (slot == SLOTPICTURESLOT && SLOTPICTUREUNDER != NULL) return;
    SlotPictureHide();
    int16_t px2 = (int16_t)(px + PICTURE_W + 2 * PICTURE_FRAME - 1);
    int16_t py2 = (int16_t)(py + PICTURE_H + 2 * PICTURE_FRAME - 1);
    if (px < 0 || py < 0 || px2 > _pxmax || py2 > _pymax) return; // no room beside the menu

    uint8_t *screen = NULL, dac[768];
    if (ReadSlotScreen(slot, &screen, dac) < 0) return; // empty, or not a slot to load
    uint8_t map[16];
    NearestColours(dac, map);
    uint8_t *picture =
        (uint8_t *)farmalloc(8 + 4 * (unsigned long)((PICTURE_W + 7) / 8) * PICTURE_H);
    int32_t room = himagesize(px, py, px2, py2);
    uint8_t *under = room > 0 ? (uint8_t *)farmalloc((unsigned long)room) : NULL;
    if (picture != NULL && under != NULL) {
        Shrink(screen, map, picture);
        hgetimage(px, py, px2, py2, under);
        SLOTPICTUREUNDER = under;
        SLOTPICTUREX = px;
        SLOTPICTUREY = py;
        SLOTPICTURESLOT = slot;
        box3(px, py, px2, py2, _colormap[7], 5);
        hputimage((int16_t)(px + PICTURE_FRAME), (int16_t)(py + PICTURE_FRAME), picture);
    } else {
        farfree(under); // a picture is no reason to stop the story
    }
    farfree(picture);
    farfree(screen);
}
