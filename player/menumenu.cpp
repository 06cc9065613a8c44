// M and MN: a choice menu and the records that depend on the choice.
#include <cstring>

#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

int16_t MENUCOUNT = 0;

static void FreeEntries(char **MENULIST, int16_t num) {
    for (int16_t i = 0; i < num; i++)
        farfree(MENULIST[i]);
    farfree(MENULIST);
}

void MenuMenu(const char *src) {
    char string[STORY_STRING_SIZE];

    int16_t num = (int16_t)GetOptionNum(src, 2);
    // A menu needs one entry at least; without any it is passed over.
    if (num <= 0) return;

    char **MENULIST = (char **)farcalloc((unsigned long)num, sizeof(char *));
    if (MENULIST == NULL) {
        NoticeBox("Memory Error........");
        return;
    }
    for (int16_t i = 0; i < num; i++) {
        GetString(string);
        MENULIST[i] = (char *)farcalloc(strlen(string) + 1, 1);
        if (MENULIST[i] == NULL) {
            FreeEntries(MENULIST, i);
            NoticeBox("Memory Error........");
            return;
        }
        strcpy(MENULIST[i], string);
    }
    // The reader may come back to this choice: the state at this record.
    TellPromptState();
    MENUCOUNT = ListMenu(1, 1, MENULIST, num);
    dos_prompt_state(NULL, 0); // a menu that could not open told no prompt
    FreeEntries(MENULIST, num);
}

void MenuNum(const char *src) {
    char string[STORY_STRING_SIZE];

    if ((int16_t)GetOptionNum(src, 2) == MENUCOUNT) return;
    int16_t line = (int16_t)GetOptionNum(src, 3);
    for (int16_t i = 0; i < line; i++)
        GetString(string);
}
