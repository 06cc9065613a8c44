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
int16_t TALKANICLEAR[TALKANI_SLOTS] = {-1, -1, -1, -1, -1};
unsigned char *TALKANIUNDER[TALKANI_SLOTS];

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

// TAS and TAT: the slot of operand 1 loaded from the three frame records
// that follow, its frames drawn whole (clear -1) or with a clear colour.
static void LoadFrames(const char *src, int16_t clear) {
    char record[STORY_STRING_SIZE], name[NAME_SIZE];

    uint8_t slot = (uint8_t)GetOptionNum(src, 2);
    // The three frame records belong to the command whatever its slot.
    if (ValidSlot(slot)) {
        FreeAnimate(slot);
        TALKANICLEAR[slot] = clear;
    }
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

void TalkAniMenu(const char *src) {
    LoadFrames(src, -1);
}

void TalkAniClearMenu(const char *src) {
    LoadFrames(src, (int16_t)(uint8_t)GetOptionNum(src, 3));
}

void TalkAniForget(void) {
    for (int i = 0; i < TALKANI_SLOTS; i++) {
        farfree(TALKANIUNDER[i]);
        TALKANIUNDER[i] = NULL;
    }
}

void FreeAnimate(uint8_t aninum) {
    if (!ValidSlot(aninum)) return;
    for (int f = 0; f < TALKANI_FRAMES; f++) {
        farfree(TALKANIMATE[aninum].buffer[f]);
        TALKANIMATE[aninum].buffer[f] = NULL;
        TALKANIFILE[aninum][f].name[0] = '\0';
    }
    farfree(TALKANIUNDER[aninum]);
    TALKANIUNDER[aninum] = NULL;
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

// A frame with a clear colour: the screen under the frames is put back
// first, so that nothing of the frame before stays where this one is clear.
// It is read at the slot's first step, over the rectangle of its largest
// frames.
static void ClearStep(int i, const unsigned char *frame) {
    int16_t x = TALKANIMATE[i].x, y = TALKANIMATE[i].y;
    if (TALKANIUNDER[i] == NULL) {
        int16_t w = 0, h = 0;
        for (int f = 0; f < TALKANI_FRAMES; f++) {
            const unsigned char *b = TALKANIMATE[i].buffer[f];
            if (b == NULL) continue;
            if (_getword(b) > w) w = _getword(b);
            if (_getword(b + 2) > h) h = _getword(b + 2);
        }
        int32_t size = himagesize(x, y, (int16_t)-w, (int16_t)-h);
        TALKANIUNDER[i] = size > 0 ? (unsigned char *)farmalloc((unsigned long)size) : NULL;
        if (TALKANIUNDER[i] != NULL) hgetimage(x, y, (int16_t)-w, (int16_t)-h, TALKANIUNDER[i]);
    } else {
        hputimage(x, y, TALKANIUNDER[i]);
    }
    // Without the memory for it the frame is drawn whole.
    if (PutClearImage(x, y, frame, TALKANICLEAR[i]) < 0) hputimage(x, y, frame);
}

void TalkAniShow(uint8_t aninum, int16_t frame) {
    if (!ValidSlot(aninum) || frame < 0 || frame >= TALKANI_FRAMES) return;
    const unsigned char *b = TALKANIMATE[aninum].buffer[frame];
    if (b == NULL || TALKANICLEAR[aninum] < 0) return;
    farfree(TALKANIUNDER[aninum]);
    TALKANIUNDER[aninum] = NULL;
    ClearStep(aninum, b);
}

void PlayTalkAnimate(void) {
    for (int i = 0; i < TALKANI_SLOTS; i++) {
        if (TALKANISTATE[i] != 1) continue;
        unsigned char *frame = TALKANIMATE[i].buffer[TALKANINUM[i]];
        if (frame != NULL && TALKANICLEAR[i] >= 0)
            ClearStep(i, frame);
        else if (frame != NULL)
            hputimage(TALKANIMATE[i].x, TALKANIMATE[i].y, frame);
        TALKANINUM[i] = TALKANINUM[i] == 2 ? 0 : (int16_t)(TALKANINUM[i] + 1);
    }
}
