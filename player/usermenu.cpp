// The reader's menu behind ESC: two entries that let the story go on and a
// third that ends it.
#include "player/player.h"
#include "screen/screen.h"

// In Johab: "이야기 저  장", "이야기 읽  기", "이야기 마치기" (save, read and end
// the story; only the last one does anything).
const char *const LISTMENU[LISTMENU_COUNT] = {
    "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xb8\xe1\x20\x20\xb8\x77",
    "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xb7\xaa\x20\x20\x8b\xa1",
    "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xa0\x61\xc3\xa1\x8b\xa1",
};

#define MENU_END 2

int16_t UserMenu(void) {
    if (ListMenu(1, 1, LISTMENU, LISTMENU_COUNT) != MENU_END) return 0;
    StoryFileClose();
    return -1;
}
