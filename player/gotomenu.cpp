// GT: continue the story at a label of a story file, the current one included.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "player/player.h"
#include "screen/screen.h"

#define STORYNAME_SIZE 21 // as much of a name as a notice shows

void StoryFileNotice(const char *name) {
    char shown[STORYNAME_SIZE], text[48];
    CopyName(shown, name, STORYNAME_SIZE);
    snprintf(text, sizeof text, "Story File Error: %s.str", shown);
    NoticeBox(text);
}

void GotoMenu(const char *src) {
    char FILENAME[STORY_STRING_SIZE], line[STORY_STRING_SIZE], string[STORY_STRING_SIZE];

    StoryFileClose();
    GetOption(src, FILENAME, 2);
    if (StoryFileOpen(FILENAME) < 0) {
        // Nothing is open now, so the main loop ends the story.
        StoryFileNotice(FILENAME);
        return;
    }
    GetOption(src, line, 3);
    // One character fewer than the label is compared: A1 and A2 are one label.
    size_t n = strlen(line);
    n = n > 0 ? n - 1 : 0;
    while (GetString(string) > 0) {
        if (strncasecmp(string, line, n) == 0) return;
    }
}
