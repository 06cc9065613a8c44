// PI, SPI and TPI: pictures of GDF files with their palettes.

#include "player/player.h"
#include "screen/screen.h"

void PutImageMenu(const char *src) {
    char imagename[NAME_SIZE], palname[NAME_SIZE];

    int16_t x = (int16_t)GetOptionNum(src, 2);
    int16_t y = (int16_t)GetOptionNum(src, 3);
    GetOptionName(src, 4, imagename);
    uint8_t imagenum = (uint8_t)GetOptionNum(src, 5);
    GetOptionName(src, 6, palname);
    uint8_t palnum = (uint8_t)GetOptionNum(src, 7);

    PutGDF(x, y, imagename, imagenum, palname, palnum);
}

void SPutImageMenu(const char *src) {
    char imagename[NAME_SIZE], palname[NAME_SIZE];

    GetOptionName(src, 2, imagename);
    GetOptionName(src, 3, palname);

    SPutGDF(imagename, palname);
    TalkAniForget();
}

// TPI: as PI, the pixels of one colour leaving what is under them.
void PutClearImageMenu(const char *src) {
    char imagename[NAME_SIZE], palname[NAME_SIZE];

    int16_t x = (int16_t)GetOptionNum(src, 2);
    int16_t y = (int16_t)GetOptionNum(src, 3);
    GetOptionName(src, 4, imagename);
    uint8_t imagenum = (uint8_t)GetOptionNum(src, 5);
    GetOptionName(src, 6, palname);
    uint8_t palnum = (uint8_t)GetOptionNum(src, 7);
    int16_t clear = (int16_t)(uint8_t)GetOptionNum(src, 8);

    PutClearGDF(x, y, imagename, imagenum, palname, palnum, clear);
}
