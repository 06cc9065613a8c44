// PS and TS: the count of text lines, then that many records taken whole as
// the lines of a message.
#include <cstring>

#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

static void FreeLines(char **message, int16_t num) {
    for (int16_t i = 0; i < num; i++)
        farfree(message[i]);
    farfree(message);
}

static void ShowMessage(const char *src, int16_t wait) {
    char string[STORY_STRING_SIZE];

    int16_t num = (int16_t)GetOptionNum(src, 2);
    if (num < 0) return; // no lines to take: passed over

    // One element at least, so that an empty message is not taken for a
    // failed allocation.
    char **message = (char **)farcalloc((unsigned long)(num > 0 ? num : 1), sizeof(char *));
    if (message == NULL) {
        NoticeBox("Memory Error........");
        return;
    }
    for (int16_t i = 0; i < num; i++) {
        GetString(string);
        message[i] = (char *)farcalloc(strlen(string) + 1, 1);
        if (message[i] == NULL) {
            // The lines not read yet come to the main loop as records.
            FreeLines(message, i);
            NoticeBox("Memory Error........");
            return;
        }
        strcpy(message[i], string);
    }
    Message(message, num, wait);
    FreeLines(message, num);
}

void PrintsMenu(const char *src) {
    ShowMessage(src, 0);
}

void TalksMenu(const char *src) {
    ShowMessage(src, 1);
}
