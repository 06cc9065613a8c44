// PI, SPI and TPI: pictures of GDF files with their palettes; the operands
// PI, TPI and FPI share.

#include "player/player.h"
#include "screen/screen.h"

void GetPicturePlace(const char *src, PICTUREPLACE_t *pic) {
    pic->x = (int16_t)GetOptionNum(src, 2);
    pic->y = (int16_t)GetOptionNum(src, 3);
    GetOptionName(src, 4, pic->imagename);
    pic->imagenum = (uint8_t)GetOptionNum(src, 5);
    GetOptionName(src, 6, pic->palname);
    pic->palnum = (uint8_t)GetOptionNum(src, 7);
}

void PutImageMenu(const char *src) {
    PICTUREPLACE_t pic;

    GetPicturePlace(src, &pic);

    PutGDF(pic.x, pic.y, pic.imagename, pic.imagenum, pic.palname, pic.palnum);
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
    PICTUREPLACE_t pic;

    GetPicturePlace(src, &pic);
    int16_t clear = (int16_t)(uint8_t)GetOptionNum(src, 8);

    PutClearGDF(pic.x, pic.y, pic.imagename, pic.imagenum, pic.palname, pic.palnum, clear);
}
