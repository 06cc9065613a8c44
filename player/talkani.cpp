// Talk animations: five slots of three frames each, loaded by TAS, released
// by TAE, switched on and off by "$" and a slot digit in message text, and
// stepped by the message writer while it draws.
#include <cstdio>

#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

TALKANIMATE_t TALKANIMATE[TALKANI_SLOTS];
int16_t TALKANINUM[TALKANI_SLOTS];
uint8_t TALKANISTATE[TALKANI_SLOTS];
TALKANIFILE_t TALKANIFILE[TALKANI_SLOTS][TALKANI_FRAMES];

static int16_t ValidSlot(int32_t slot) {
    return slot >= 0 && slot < TALKANI_SLOTS;
}

void LoadTalkGDF(int16_t x, int16_t y, const char *name, uint8_t num, uint8_t aninum,
                 uint8_t subaninum) {
    if (!ValidSlot(aninum) || subaninum >= TALKANI_FRAMES) return;
    TALKANINUM[aninum] = 0;
    farfree(TALKANIMATE[aninum].buffer[subaninum]);
    TALKANIMATE[aninum].buffer[subaninum] = NULL;

    unsigned char *block;
    int16_t r = LoadGDF(name, num, &block);
    // No memory for a frame: it stays empty and is passed over when drawing.
    if (r == GDF_MEMORY_ERROR) return;
    if (r < 0) {
        char text[48];
        snprintf(text, sizeof text, "GDF File Error: %.24s", name);
        NoticeBox(text);
        return;
    }
    TALKANIMATE[aninum].buffer[subaninum] = block;
    TALKANIFILE_t *from = &TALKANIFILE[aninum][subaninum];
    snprintf(from->name, sizeof from->name, "%s", name);
    from->num = num;
    TALKANIMATE[aninum].x = x;
    TALKANIMATE[aninum].y = y;
}

void TalkAniMenu(const char *src) {
    char record[STORY_STRING_SIZE], name[NAME_SIZE];

    uint8_t slot = (uint8_t)GetOptionNum(src, 2);
    // The three frame records belong to the command whatever its slot.
    if (ValidSlot(slot)) FreeAnimate(slot);
    for (uint8_t f = 0; f < TALKANI_FRAMES; f++) {
        GetString(record);
        if (!ValidSlot(slot)) continue;
        int16_t x = (int16_t)GetOptionNum(record, 2);
        int16_t y = (int16_t)GetOptionNum(record, 3);
        uint8_t index = (uint8_t)GetOptionNum(record, 5);
        GetOptionName(record, 4, name);
        LoadTalkGDF(x, y, name, index, slot, f);
    }
}

void FreeAnimate(uint8_t aninum) {
    if (!ValidSlot(aninum)) return;
    for (int f = 0; f < TALKANI_FRAMES; f++) {
        farfree(TALKANIMATE[aninum].buffer[f]);
        TALKANIMATE[aninum].buffer[f] = NULL;
        TALKANIFILE[aninum][f].name[0] = '\0';
    }
}

void TalkAniEnd(uint8_t aninum) {
    if (!ValidSlot(aninum)) return;
    FreeAnimate(aninum);
    // Its frames are gone: it must not be stepped any more.
    TALKANISTATE[aninum] = 0;
}

void TalkAniEndMenu(const char *src) {
    TalkAniEnd((uint8_t)GetOptionNum(src, 2));
}

void TalkAniOn(int16_t aninum) {
    if (!ValidSlot(aninum)) return;
    TALKANISTATE[aninum] = TALKANISTATE[aninum] == 0 ? 1 : 0;
}

void PlayTalkAnimate(void) {
    for (int i = 0; i < TALKANI_SLOTS; i++) {
        if (TALKANISTATE[i] != 1) continue;
        unsigned char *frame = TALKANIMATE[i].buffer[TALKANINUM[i]];
        if (frame != NULL) hputimage(TALKANIMATE[i].x, TALKANIMATE[i].y, frame);
        TALKANINUM[i] = TALKANINUM[i] == 2 ? 0 : (int16_t)(TALKANINUM[i] + 1);
    }
}
