// The story's own title and captions, read from the records before its
// first command.
#include "story/storycaption.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "pc/dos.h"
#include "story/storyfile.h"

const char *const CAPTION_WORDS[CAPTION_COUNT] = {"TITLE", "OPENING", "CLOSING"};

int CaptionOf(const char *text, size_t *at) {
    for (int k = 0; k < CAPTION_COUNT; k++) {
        size_t n = strlen(CAPTION_WORDS[k]);
        if (strncasecmp(text, CAPTION_WORDS[k], n) != 0 || text[n] != ' ') continue;
        if (strchr("\n", text[n + 1]) != NULL) return -1; // nothing after the blank
        *at = n + 1;
        return k;
    }
    return -1;
}

// The next record of `fp`, as GetString reads one: at most 80 bytes of it,
// unshifted. 0 at the end of the file.
static int NextRecord(FILE *fp, char *string) {
    memset(string, 0, STORY_STRING_SIZE);
    int c = fgetc(fp);
    if (c == EOF) return 0;
    size_t size = (uint8_t)c, keep = size < STORY_RECORD_TEXT ? size : STORY_RECORD_TEXT;
    if (fread(string, 1, keep, fp) != keep) return 0;
    if (size > keep && fseek(fp, (long)(size - keep), SEEK_CUR) != 0) return 0;
    PassString(string);
    return 1;
}

int ReadCaptions(const char *name, char captions[CAPTION_COUNT][STORY_STRING_SIZE],
                 int (*iscommand)(const char *record)) {
    char file[16], string[STORY_STRING_SIZE];
    for (int k = 0; k < CAPTION_COUNT; k++)
        captions[k][0] = '\0';
    snprintf(file, sizeof file, "%.8s.str", name);
    FILE *fp = dos_fopen(file, "rb");
    if (fp == NULL) return -1;
    // A separate stream: the story's own is opened by the main loop.
    if (fseek(fp, (long)STORY_HEADER_SIZE + 1, SEEK_SET) == 0)
        while (NextRecord(fp, string) && !iscommand(string)) {
            size_t at;
            int k = CaptionOf(string, &at);
            if (k < 0 || captions[k][0] != '\0') continue;
            snprintf(captions[k], STORY_STRING_SIZE, "%.*s", (int)strcspn(string + at, "\n"),
                     string + at);
        }
    fclose(fp);
    return 1;
}
