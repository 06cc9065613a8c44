// The reader's side of saving: the menu of the nine slots behind the first
// two entries of the ESC menu, the quick keys F5 and F9, and the notices.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "player/player.h"
#include "player/savefile.h"
#include "screen/screen.h"

#define KEY_F5 0x3F00
#define KEY_F9 0x4300

// In Johab: "비어 있음" (empty) and "읽을 수 없음" (cannot be read).
static const char EMPTYSLOT[] = "\xa7\xa1\xb4\xe1\x20\xb7\xb6\xb7\x71";
static const char BADSLOT[] = "\xb7\xaa\xb7\x69\x20\xae\x81\x20\xb4\xf4\xb7\x71";

#define SLOTTEXT_SIZE 40

// Set while the slot menu is open: the quick keys wait until it has closed.
static int16_t SLOTMENUOPEN = 0;

// Each text fits the notice box (44 bytes); one longer would run over its
// edges, where the box does not put the screen back.
void SaveErrorText(int16_t code, int16_t slot, char *text, size_t size) {
    char name[SAVE_STORY_SIZE + 4];
    switch (code) {
    case SAVE_MEMORY_ERROR:
        snprintf(text, size, "Memory Error........");
        return;
    case SAVE_EMPTY:
        snprintf(text, size, "Save File Error: slot %d is empty", (int)slot);
        return;
    case SAVE_OTHER_VERSION:
        snprintf(text, size, "Save File Error: slot %d is another version", (int)slot);
        return;
    case SAVE_NO_STORY:
        snprintf(name, sizeof name, "%s", LoadStoryName());
        snprintf(text, size, "Save File Error: no story file %s.str", name);
        return;
    case SAVE_WRITE_ERROR:
        snprintf(text, size, "Save File Error: %.27s", strerror(errno));
        return;
    default:
        snprintf(text, size, "Save File Error: slot %d is damaged", (int)slot);
        return;
    }
}

// A notice of ours leaves the text colour as the story had it.
static void SaveNotice(int16_t code, int16_t slot) {
    char text[64];
    int16_t color = _CW->forecolor;
    SaveErrorText(code, slot, text, sizeof text);
    NoticeBox(text);
    _CW->forecolor = color;
}

// The nine slots, each with its story and the time it was saved. 1-9, or
// -1 when the reader leaves with ESC.
static int16_t SlotMenu(void) {
    char text[SAVE_SLOTS][SLOTTEXT_SIZE];
    const char *list[SAVE_SLOTS];
    SAVEFILE_t save;

    for (int16_t i = 0; i < SAVE_SLOTS; i++) {
        int16_t r = PeekSlot((int16_t)(i + 1), &save);
        if (r == SAVE_EMPTY)
            snprintf(text[i], SLOTTEXT_SIZE, "%d  %s", i + 1, EMPTYSLOT);
        else if (r < 0)
            snprintf(text[i], SLOTTEXT_SIZE, "%d  %s", i + 1, BADSLOT);
        else
            snprintf(text[i], SLOTTEXT_SIZE, "%d  %-8s  %04u-%02u-%02u %02u:%02u", i + 1,
                     save.story, save.year, save.month, save.day, save.hour, save.minute);
        list[i] = text[i];
    }
    SLOTMENUOPEN = 1;
    int16_t choice = ListMenu(1, 1, list, SAVE_SLOTS);
    SLOTMENUOPEN = 0;
    return choice < 0 ? (int16_t)-1 : (int16_t)(choice + 1);
}

void SaveMenu(void) {
    int16_t slot = SlotMenu();
    if (slot < 0) return;
    int16_t r = SaveStory(slot);
    if (r < 0) SaveNotice(r, slot);
}

void LoadMenu(void) {
    int16_t slot = SlotMenu();
    if (slot < 0) return;
    int16_t r = LoadStory(slot, 0);
    if (r < 0) SaveNotice(r, slot);
}

int16_t QuickKey(int16_t key) {
    char text[40];
    if ((key != KEY_F5 && key != KEY_F9) || SLOTMENUOPEN) return 0;
    int16_t r = key == KEY_F5 ? SaveStory(SAVE_QUICK_SLOT) : LoadStory(SAVE_QUICK_SLOT, 1);
    if (r < 0) {
        SaveNotice(r, SAVE_QUICK_SLOT);
        return 1;
    }
    if (key == KEY_F9) return -1;
    snprintf(text, sizeof text, "Saved in slot %d", SAVE_QUICK_SLOT);
    QuickNotice(text);
    return 1;
}
