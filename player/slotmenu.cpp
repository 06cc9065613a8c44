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

// The notices' words, in Johab: "번 칸이 비어 있습니다" (slot N is empty),
// "번 칸은 다른 판의 저장입니다" (of another version), "번 칸이 손상되었습니다"
// (damaged), "이야기 파일 NAME.str이 없습니다" (no story file), "저장하지
// 못했습니다: " (could not save: why), "번 칸에 저장했습니다" (saved in slot N).
static const char SLOTEMPTY[] =
    "\xa4\xe5 \xc4\x65\xb7\xa1 \xa7\xa1\xb4\xe1 \xb7\xb6\xaf\x73\x93\xa1\x94\x61";
static const char SLOTOTHER[] = "\xa4\xe5 \xc4\x65\xb7\x65 \x94\x61\x9f\x65 \xcc\x65\xb7\x81 "
                                "\xb8\xe1\xb8\x77\xb7\xb3\x93\xa1\x94\x61";
static const char SLOTDAMAGED[] =
    "\xa4\xe5 \xc4\x65\xb7\xa1 \xad\xa5\xac\x77\x96\x41\xb4\xf6\xaf\x73\x93\xa1\x94\x61";
static const char NOSTORY[] = "\xb7\xa1\xb4\xa1\x8b\xa1 \xcc\x61\xb7\xa9 ";
static const char NOSTORYEND[] = "\xb7\xa1 \xb4\xf4\xaf\x73\x93\xa1\x94\x61";
static const char NOTSAVED[] =
    "\xb8\xe1\xb8\x77\xd0\x61\xbb\xa1 \xa1\xb5\xd0\x96\xaf\x73\x93\xa1\x94\x61\x3a ";
static const char SAVEDIN[] =
    "\xa4\xe5 \xc4\x65\xb5\x41 \xb8\xe1\xb8\x77\xd0\x96\xaf\x73\x93\xa1\x94\x61";

// Each text fits the notice box (44 bytes); one longer would run over its
// edges, where the box does not put the screen back.
void SaveErrorText(int16_t code, int16_t slot, char *text, size_t size) {
    char name[SAVE_STORY_SIZE + 4];
    switch (code) {
    case SAVE_MEMORY_ERROR:
        snprintf(text, size, "Memory Error........");
        return;
    case SAVE_EMPTY:
        snprintf(text, size, "%d%s", (int)slot, SLOTEMPTY);
        return;
    case SAVE_OTHER_VERSION:
        snprintf(text, size, "%d%s", (int)slot, SLOTOTHER);
        return;
    case SAVE_NO_STORY:
        snprintf(name, sizeof name, "%s", LoadStoryName());
        snprintf(text, size, "%s%s.str%s", NOSTORY, name, NOSTORYEND);
        return;
    case SAVE_WRITE_ERROR:
        snprintf(text, size, "%s%.22s", NOTSAVED, strerror(errno));
        return;
    default:
        snprintf(text, size, "%d%s", (int)slot, SLOTDAMAGED);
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

// The slot selected in the slot menu shows its picture right of the menu.
static void SlotSelected(int16_t num) {
    int16_t slot = num == SAVE_SLOTS ? (int16_t)SAVE_AUTO_SLOT : (int16_t)(num + 1);
    SlotPictureShow(slot, (int16_t)(LISTMENUPX2 + 8), LISTMENUPY);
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
    void (*outerselect)(int16_t) = ListMenuSelectHook;
    ListMenuSelectHook = SlotSelected;
    int16_t choice = ListMenu(1, 1, list, count);
    ListMenuSelectHook = outerselect;
    SlotPictureHide();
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

// In Johab: "이야기 파일이 바뀌어 돌아갈 수 없습니다" (the story file has
// changed: cannot go back).
static const char NOGOINGBACK[] = "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xcc\x61\xb7\xa9\xb7\xa1\x20"
                                  "\xa4\x61\x8e\xe1\xb4\xe1\x20\x95\xa9\xb4\x61\x88\x69\x20"
                                  "\xae\x81\x20\xb4\xf4\xaf\x73\x93\xa1\x94\x61";

// The reader went back to an earlier prompt: -1 when it now waits to be
// loaded, else 1 after a notice of why not (the story goes on where it is).
static int16_t ResumeKey(void) {
    int16_t r = ResumeStory();
    if (r == 0) return -1;
    if (r == SAVE_DAMAGED || r == SAVE_OTHER_VERSION) {
        int16_t color = _CW->forecolor;
        NoticeBox(NOGOINGBACK);
        _CW->forecolor = color;
    } else if (r != SAVE_EMPTY) {
        SaveNotice(r, 0);
    }
    return 1;
}

int16_t QuickKey(int16_t key) {
    char text[40];
    // Even in the slot menu: it closes, and the reader is back at that prompt.
    if (key == KEY_RESUME) return ResumeKey();
    if (key == KEY_RELOAD && RELOADKEY && !SLOTMENUOPEN) return ReloadStory() == 0 ? -1 : 1;
    if ((key != KEY_F5 && key != KEY_F9) || SLOTMENUOPEN) return 0;
    int16_t r = key == KEY_F5 ? SaveStory(SAVE_QUICK_SLOT) : LoadStory(SAVE_QUICK_SLOT, 1);
    if (r < 0) {
        SaveNotice(r, SAVE_QUICK_SLOT);
        return 1;
    }
    if (key == KEY_F9) return -1;
    snprintf(text, sizeof text, "%d%s", SAVE_QUICK_SLOT, SAVEDIN);
    QuickNotice(text);
    return 1;
}
