// FSPI and FPI: fading into a new picture, over a length the author gives.
#include <cstdlib>
#include <cstring>

#include "player/player.h"
#include "screen/screen.h"

#define RETRACES_A_SECOND 60 // the vertical retrace of the 640 x 480 screen
#define FADE_MAX_RETRACES 32767

int16_t FadeLength(const char *operand) {
    const char *p = operand;
    long whole = 0, tenths = 0, digits = 0;
    for (; *p >= '0' && *p <= '9'; p++, digits++)
        if (whole < FADE_MAX_RETRACES) whole = whole * 10 + (*p - '0');
    if (*p == '.') {
        long scale = 100;
        for (p++; *p >= '0' && *p <= '9'; p++, digits++) {
            tenths += (*p - '0') * scale;
            scale /= 10;
        }
    }
    char unit = *p;
    if (unit == 's' || unit == 'S' || unit == 'r' || unit == 'R') p++;
    if (digits == 0 || (*p != '\0' && *p != ' ' && *p != '\n')) return -1;
    long retraces;
    if (unit == 'r' || unit == 'R')
        retraces = whole;
    else // seconds, to the nearest retrace; tenths holds thousandths
        retraces = whole * RETRACES_A_SECOND + (tenths * RETRACES_A_SECOND + 500) / 1000;
    return (int16_t)(retraces > FADE_MAX_RETRACES ? FADE_MAX_RETRACES : retraces);
}

// A length that is no length cuts at once, as 0 does.
static int16_t LengthOperand(const char *src, int num) {
    char word[NAME_SIZE];
    GetOptionName(src, num, word);
    int16_t n = FadeLength(word);
    return n < 0 ? 0 : n;
}

void FadeStripMenu(const char *src) {
    char imagename[NAME_SIZE], palname[NAME_SIZE];

    GetOptionName(src, 2, imagename);
    GetOptionName(src, 3, palname);
    int16_t length = LengthOperand(src, 4);

    FadeIntoStrip(imagename, palname, length);
    TalkAniForget();
}

void FadePictureMenu(const char *src) {
    PICTUREPLACE_t pic;

    GetPicturePlace(src, &pic);
    int16_t length = LengthOperand(src, 8);

    FadeIntoPicture(pic.x, pic.y, pic.imagename, pic.imagenum, pic.palname, pic.palnum, length);
    TalkAniForget();
}
