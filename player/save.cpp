// The variable file: one byte a story variable, at the offset of its number,
// created afresh with every story so that each run starts from zeros.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"

uint8_t VARCOUNT = 0;

// Without its variables the story cannot go on. The music stops before the
// message; the message comes once the text mode is back.
[[noreturn]] static void VarFileError(const char *what, const char *filename) {
    const char *why = strerror(errno);
    StopMusic();
    printerr(1, "\r\nFatal error: cannot %s %s: %s\r\n", what, filename, why);
}

void LoadVar(const uint8_t *vars, uint32_t size) {
    FILE *fp = dos_fopen(VARFILE, "wb");
    if (fp == NULL) VarFileError("create", VARFILE);
    int16_t bad = size > 0 && fwrite(vars, size, 1, fp) != 1;
    if (fclose(fp) != 0) bad = 1;
    if (bad) VarFileError("write", VARFILE);
}

void StartVar(void) {
    static const uint8_t zeros[VARFILE_SIZE] = {0};
    LoadVar(zeros, VARFILE_SIZE);
}

void WriteVar(const char *filename, uint16_t num, uint8_t result) {
    FILE *fp = dos_fopen(filename, "r+b");
    if (fp == NULL) VarFileError("write", filename);
    rewind(fp);
    // Past the end the file grows, the bytes between becoming 0.
    int16_t bad = fseek(fp, (long)num, SEEK_SET) != 0 || fputc(result, fp) == EOF;
    if (fclose(fp) != 0) bad = 1;
    if (bad) VarFileError("write", filename);
}

void ReadVar(const char *filename, uint16_t num) {
    FILE *fp = dos_fopen(filename, "rb");
    if (fp == NULL) VarFileError("read", filename);
    int c = EOF;
    if (fseek(fp, (long)num, SEEK_SET) == 0) c = fgetc(fp);
    fclose(fp);
    // Beyond the end of the file no variable was ever written: it is 0.
    VARCOUNT = c == EOF ? 0 : (uint8_t)c;
}
