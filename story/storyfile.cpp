// Story file reader.
#include "story/storyfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"

FILE *stream = NULL;
char STORYNAME[9] = "";
long RECORDNO = 0;
long RECORDLINE = 0;
// The last record filled a whole piece of the compiler without ending its
// line: the next record is the same script line.
static int continues = 0;

int StoryFileOpen(const char *filename) {
    char STRFILE[13];
    char STRHEADER[STORY_HEADER_SIZE];
    int eof;
    size_t len = 0, got;

    stream = NULL;
    // DOS ends a name at a blank; a GT operand still carries its blank.
    while (filename[len] != '\0' && filename[len] != ' ')
        len++;
    if (len > 8) return -1;
    memcpy(STRFILE, filename, len);
    strcpy(STRFILE + len, ".str");

    stream = dos_fopen(STRFILE, "rb");
    if (stream == NULL) return -1;
    memcpy(STORYNAME, filename, len);
    STORYNAME[len] = '\0';
    RECORDNO = RECORDLINE = 0;
    continues = 0;
    rewind(stream);
    // The header is read past, never compared: any file that opens is read
    // as a story. A file too short for it simply has no records.
    got = fread(STRHEADER, 1, sizeof STRHEADER, stream);
    eof = fgetc(stream);
    (void)got;
    (void)eof;
    return 1;
}

void StoryFileClose(void) {
    if (stream != NULL) fclose(stream);
    stream = NULL;
}

int GetString(char *string) {
    int c;
    size_t size, keep, got;

    memset(string, 0, STORY_STRING_SIZE);
    if (stream == NULL) return -1;
    c = fgetc(stream);
    if (c == EOF) return -1;
    size = (uint8_t)c;
    keep = size < STORY_RECORD_TEXT ? size : STORY_RECORD_TEXT;
    got = fread(string, 1, keep, stream);
    int last = got > 0 ? (uint8_t)string[got - 1] : EOF;
    // What does not fit the buffer is dropped, so the next record starts clean.
    if (got == keep) {
        for (size_t i = keep; i < size; i++)
            if ((last = fgetc(stream)) == EOF) break;
    }
    RECORDNO++;
    if (!continues) RECORDLINE++;
    continues = size == STORY_PIECE_MAX && last != (uint8_t)('\n' + STORY_SHIFT);
    PassString(string);
    return 1;
}

void PassString(char *string) {
    // The length is taken again for every byte: a byte that unshifts to 0
    // ends the text there.
    for (size_t i = 0; i < strlen(string); i++)
        string[i] = (char)(uint8_t)((uint8_t)string[i] - STORY_SHIFT);
}

void GetCommand(const char *src, char *dest) {
    size_t i;

    memset(dest, 0, STORY_STRING_SIZE);
    for (i = 0; i < STORY_RECORD_TEXT && src[i] != '\0' && src[i] != ' '; i++)
        dest[i] = src[i];
}

// Copies src[s..e) into dest, never more than the buffer holds.
static void CopyWord(const char *src, size_t s, size_t e, char *dest) {
    if (e > s + STORY_RECORD_TEXT) e = s + STORY_RECORD_TEXT;
    if (e > s) memcpy(dest, src + s, e - s);
}

void GetOption(const char *src, char *dest, int num) {
    size_t i, s = 0, len;
    int blanks = 0, found = (num == 1);

    memset(dest, 0, STORY_STRING_SIZE);
    if (num < 1) return;
    len = strlen(src);
    for (i = 0; i < len; i++) {
        if (src[i] != ' ') continue;
        blanks++;
        if (blanks == num - 1) {
            s = i + 1;
            found = 1;
        }
        if (blanks == num) {
            // the word and the blank that ends it
            CopyWord(src, s, i + 1, dest);
            return;
        }
    }
    // The last word of the record: everything but the record's final byte.
    if (found && len > 0) CopyWord(src, s, len - 1, dest);
}

long GetOptionNum(const char *src, int num) {
    char option[STORY_STRING_SIZE];
    GetOption(src, option, num);
    return atol(option);
}

int16_t GetOptionName(const char *src, int num, char *dest) {
    char option[STORY_STRING_SIZE];
    GetOption(src, option, num);
    return CopyName(dest, option, NAME_SIZE);
}

int16_t CopyName(char *dest, const char *src, int16_t size) {
    size_t n = strcspn(src, " ");
    int16_t cut = n > (size_t)(size - 1);
    if (cut) n = (size_t)(size - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
    return cut ? -1 : 0;
}
