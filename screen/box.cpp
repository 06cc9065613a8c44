// Bevelled boxes (light edges top and left, dark bottom and right) and the
// notice box the player shows its error notices in.
#include <cstring>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "screen/screen.h"

#define DARK _colormap[0]
#define LIGHT _colormap[15]

void drawbox(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color) {
    int16_t w = (int16_t)(px2 - px1), h = (int16_t)(py2 - py1);
    hhline(px1, py1, (int16_t)(w + 1), color);
    hhline(px1, py2, (int16_t)(w + 1), color);
    hvline(px1, py1, (int16_t)(h + 1), color);
    hvline(px2, py1, (int16_t)(h + 1), color);
}

// The four bevel lines, each a row and a column, with the colour as an
// argument so that box1 can draw them with the colours exchanged. The
// outermost ring of pixels is left to the fill.
static void OutUpper(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color) {
    hhline((int16_t)(px1 + 1), (int16_t)(py1 + 1), (int16_t)(px2 - px1 - 1), color);
    hvline((int16_t)(px1 + 1), (int16_t)(py1 + 1), (int16_t)(py2 - py1 - 1), color);
}

static void OutLower(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color) {
    hhline((int16_t)(px1 + 1), (int16_t)(py2 - 1), (int16_t)(px2 - px1 - 1), color);
    hvline((int16_t)(px2 - 1), (int16_t)(py1 + 1), (int16_t)(py2 - py1 - 1), color);
}

static void InUpper(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t w, int16_t color) {
    hhline((int16_t)(px1 + w), (int16_t)(py1 + w), (int16_t)(px2 - px1 + 1 - 2 * w), color);
    hvline((int16_t)(px1 + w), (int16_t)(py1 + w), (int16_t)(py2 - py1 + 1 - 2 * w), color);
}

static void InLower(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t w, int16_t color) {
    hhline((int16_t)(px1 + w), (int16_t)(py2 - w), (int16_t)(px2 - px1 + 1 - 2 * w), color);
    hvline((int16_t)(px2 - w), (int16_t)(py1 + w), (int16_t)(py2 - py1 + 1 - 2 * w), color);
}

void out_upperline(int16_t px1, int16_t py1, int16_t px2, int16_t py2) {
    OutUpper(px1, py1, px2, py2, LIGHT);
}

void out_lowerline(int16_t px1, int16_t py1, int16_t px2, int16_t py2) {
    OutLower(px1, py1, px2, py2, DARK);
}

void in_upperline(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t w) {
    InUpper(px1, py1, px2, py2, w, DARK);
}

void in_lowerline(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t w) {
    InLower(px1, py1, px2, py2, w, LIGHT);
}

void shadow_box(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t sdcol, int16_t sd) {
    hsolidbarpxy((int16_t)(px1 + sd), (int16_t)(py1 + sd), (int16_t)(px2 + sd), (int16_t)(py2 + sd),
                 sdcol);
}

// A sunken band around a raised face: box3's lines in the other colours.
void box1(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color, int16_t w) {
    hsolidbarpxy(px1, py1, px2, py2, color);
    OutUpper(px1, py1, px2, py2, DARK);
    OutLower(px1, py1, px2, py2, LIGHT);
    InUpper(px1, py1, px2, py2, w, LIGHT);
    InLower(px1, py1, px2, py2, w, DARK);
}

void box2(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color) {
    hsolidbarpxy(px1, py1, px2, py2, color);
    out_upperline(px1, py1, px2, py2);
    out_lowerline(px1, py1, px2, py2);
}

// A raised band of width w around a sunken face, each side of the band cut
// across twice, 2w pixels from its ends, by a dark line with a light one
// beside it.
void box3(int16_t px1, int16_t py1, int16_t px2, int16_t py2, int16_t color, int16_t w) {
    box2(px1, py1, px2, py2, color);
    in_upperline(px1, py1, px2, py2, w);
    in_lowerline(px1, py1, px2, py2, w);

    int16_t n = (int16_t)(w - 1), w2 = (int16_t)(2 * w);
    // Across the top and bottom sides.
    hvline((int16_t)(px1 + w2), (int16_t)(py1 + 1), n, DARK);
    hvline((int16_t)(px1 + w2 + 1), (int16_t)(py1 + 1), n, LIGHT);
    hvline((int16_t)(px2 - w2), (int16_t)(py1 + 1), n, DARK);
    hvline((int16_t)(px2 - w2 + 1), (int16_t)(py1 + 1), n, LIGHT);
    hvline((int16_t)(px1 + w2), (int16_t)(py2 - w), n, DARK);
    hvline((int16_t)(px1 + w2 + 1), (int16_t)(py2 - w), n, LIGHT);
    hvline((int16_t)(px2 - w2), (int16_t)(py2 - w), n, DARK);
    hvline((int16_t)(px2 - w2 + 1), (int16_t)(py2 - w), n, LIGHT);
    // Across the left and right sides.
    hhline((int16_t)(px1 + 1), (int16_t)(py1 + w2), n, DARK);
    hhline((int16_t)(px1 + 1), (int16_t)(py1 + w2 + 1), n, LIGHT);
    hhline((int16_t)(px2 - w), (int16_t)(py1 + w2), n, DARK);
    hhline((int16_t)(px2 - w), (int16_t)(py1 + w2 + 1), n, LIGHT);
    hhline((int16_t)(px1 + 1), (int16_t)(py2 - w2), n, DARK);
    hhline((int16_t)(px1 + 1), (int16_t)(py2 - w2 + 1), n, LIGHT);
    hhline((int16_t)(px2 - w), (int16_t)(py2 - w2), n, DARK);
    hhline((int16_t)(px2 - w), (int16_t)(py2 - w2 + 1), n, LIGHT);
}

void (*NOTICEHOOK)(const char *str) = NULL;

// The box with `str` until a key is pressed (ticks 0) or for `ticks` ticks.
static void ShowNotice(const char *str, int16_t ticks) {
    if (NOTICEHOOK != NULL) NOTICEHOOK(str);
    int16_t cols = (int16_t)(_CW->width / _CW->charspace);
    int16_t px = 144, py = 160, px2 = (int16_t)((cols - 18) * 8), py2 = 208;

    unsigned char *buffer = (unsigned char *)farmalloc((unsigned long)himagesize(px, py, px2, py2));
    if (buffer == NULL) {
        // The timer handler must not outlive the program.
        StopMusic();
        printerr(1, "Memory Error..Menu..\n");
    }
    hgetimage(px, py, px2, py2, buffer);
    box2(px, py, px2, py2, _colormap[7]);
    _CW->forecolor = _colormap[4];
    // Centred by its byte count on text row 12, the middle of the box.
    hprintfxy((int16_t)(cols / 2 - (int16_t)strlen(str) / 2 + 1), 12, "%s", str);
    struct dos_shown_t shown = {SHOWN_NOTICE, 1, 0, &str};
    dos_shown(&shown);
    if (ticks == 0) {
        getxch();
    } else {
        // Not a prompt: only the time is waited for.
        long end = dos_clock() + ticks;
        while (dos_clock() < end) {
        }
    }
    hputimage(px, py, buffer);
    farfree(buffer);
}

void NoticeBox(const char *str) {
    ShowNotice(str, 0);
}

void NoticeBoxFor(const char *str, int16_t ticks) {
    ShowNotice(str, ticks > 0 ? ticks : 1);
}
