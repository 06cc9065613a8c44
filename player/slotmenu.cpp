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

// In Johab: "자동" (automatic), after the automatic save's entry.
static const char AUTOSLOT[] = "\xb8\x61\x95\xb7";

// The entry of slot `slot`: its number, its story and the time it was saved.
static void SlotText(int16_t slot, char *text) {
    SAVEFILE_t save;
    int16_t r = PeekSlot(slot, &save);
    if (r == SAVE_EMPTY)
        snprintf(text, SLOTTEXT_SIZE, "%d  %s", slot, EMPTYSLOT);
    else if (r < 0)
        snprintf(text, SLOTTEXT_SIZE, "%d  %s", slot, BADSLOT);
    else
        snprintf(text, SLOTTEXT_SIZE, "%d  %-8s  %04u-%02u-%02u %02u:%02u", slot, save.story,
                 save.year, save.month, save.day, save.hour, save.minute);
}

// The nine slots, each with its story and the time it was saved, and with
// `withauto` the automatic save as a tenth entry when there is one. The slot
// chosen, or -1 when the reader leaves with ESC.
static int16_t SlotMenu(int16_t withauto) {
    char text[SAVE_SLOTS + 1][SLOTTEXT_SIZE];
    const char *list[SAVE_SLOTS + 1];
    SAVEFILE_t save;
    int16_t count = SAVE_SLOTS;

    for (int16_t i = 0; i < SAVE_SLOTS; i++) {
        SlotText((int16_t)(i + 1), text[i]);
        list[i] = text[i];
    }
    if (withauto && PeekSlot(SAVE_AUTO_SLOT, &save) != SAVE_EMPTY) {
        SlotText(SAVE_AUTO_SLOT, text[count]);
        strncat(text[count], "  ", SLOTTEXT_SIZE - strlen(text[count]) - 1);
        strncat(text[count], AUTOSLOT, SLOTTEXT_SIZE - strlen(text[count]) - 1);
        list[count] = text[count];
        count++;
    }
    SLOTMENUOPEN = 1;
    int16_t choice = ListMenu(1, 1, list, count);
    SLOTMENUOPEN = 0;
    if (choice < 0) return -1;
    return choice == SAVE_SLOTS ? (int16_t)SAVE_AUTO_SLOT : (int16_t)(choice + 1);
}

void SaveMenu(void) {
    int16_t slot = SlotMenu(0);
    if (slot < 0) return;
    int16_t r = SaveStory(slot);
    if (r < 0) SaveNotice(r, slot);
}

void LoadMenu(void) {
    int16_t slot = SlotMenu(1);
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
