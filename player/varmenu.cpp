// VW, VR and VN: story variables and the records that depend on them.
#include <cstdlib>

#include "player/player.h"

void WriteVarMenu(const char *src) {
    char option[STORY_STRING_SIZE];
    GetOption(src, option, 2);
    uint16_t num = (uint16_t)(int16_t)atol(option);
    GetOption(src, option, 3);
    WriteVar(VARFILE, num, (uint8_t)atol(option));
}

void ReadVarMenu(const char *src) {
    char option[STORY_STRING_SIZE];
    GetOption(src, option, 2);
    ReadVar(VARFILE, (uint16_t)(int16_t)atol(option));
}

void VarNumMenu(const char *src) {
    char option[STORY_STRING_SIZE], string[STORY_STRING_SIZE];

    GetOption(src, option, 2);
    uint8_t result = (uint8_t)atol(option);
    if (result == VARCOUNT) return;
    GetOption(src, option, 3);
    int16_t line = (int16_t)atol(option);
    for (int16_t i = 0; i < line; i++)
        GetString(string);
}
