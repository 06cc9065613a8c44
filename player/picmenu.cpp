// PI and SPI: pictures of GDF files with their palettes.
#include <cstdlib>

#include "player/player.h"
#include "screen/screen.h"

#define NAME_SIZE 14 // an 8.3 name, its blank and the zero

void PutImageMenu(const char *src) {
    char option[STORY_STRING_SIZE];
    char imagename[NAME_SIZE], palname[NAME_SIZE];

    GetOption(src, option, 2);
    int16_t x = (int16_t)atol(option);
    GetOption(src, option, 3);
    int16_t y = (int16_t)atol(option);
    GetOption(src, option, 4);
    CopyName(imagename, option, NAME_SIZE);
    GetOption(src, option, 5);
    uint8_t imagenum = (uint8_t)atol(option);
    GetOption(src, option, 6);
    CopyName(palname, option, NAME_SIZE);
    GetOption(src, option, 7);
    uint8_t palnum = (uint8_t)atol(option);

    PutGDF(x, y, imagename, imagenum, palname, palnum);
}

void SPutImageMenu(const char *src) {
    char option[STORY_STRING_SIZE];
    char imagename[NAME_SIZE], palname[NAME_SIZE];

    GetOption(src, option, 2);
    CopyName(imagename, option, NAME_SIZE);
    GetOption(src, option, 3);
    CopyName(palname, option, NAME_SIZE);

    SPutGDF(imagename, palname);
}
