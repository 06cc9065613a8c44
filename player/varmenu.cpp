// VW, VR and VN: story variables and the records that depend on them.

#include "player/player.h"

void WriteVarMenu(const char *src) {
    uint16_t num = (uint16_t)(int16_t)GetOptionNum(src, 2);
    WriteVar(VARFILE, num, (uint8_t)GetOptionNum(src, 3));
}

void ReadVarMenu(const char *src) {
    ReadVar(VARFILE, (uint16_t)(int16_t)GetOptionNum(src, 2));
}

void VarNumMenu(const char *src) {
    char string[STORY_STRING_SIZE];

    uint8_t result = (uint8_t)GetOptionNum(src, 2);
    if (result == VARCOUNT) return;
    int16_t line = (int16_t)GetOptionNum(src, 3);
    for (int16_t i = 0; i < line; i++)
        GetString(string);
}
