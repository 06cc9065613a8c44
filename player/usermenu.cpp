// The reader's menu behind ESC: save the story, load a saved one, end it,
// or change the reader's settings.
#include "player/player.h"
#include "screen/screen.h"

// In Johab: "이야기 저  장", "이야기 읽  기", "이야기 마치기" (save, load and
// end the story), "읽기   설  정" (the reader's settings).
const char *const LISTMENU[LISTMENU_COUNT] = {
    "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xb8\xe1\x20\x20\xb8\x77",
    "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xb7\xaa\x20\x20\x8b\xa1",
    "\xb7\xa1\xb4\xa1\x8b\xa1\x20\xa0\x61\xc3\xa1\x8b\xa1",
    "\xb7\xaa\x8b\xa1\x20\x20\x20\xac\xe9\x20\x20\xb8\xf7",
};

#define MENU_SAVE 0
#define MENU_LOAD 1
#define MENU_END 2
#define MENU_SETTINGS 3

int16_t READEREND = 0;

int16_t UserMenu(void) {
    switch (ListMenu(1, 1, LISTMENU, LISTMENU_COUNT)) {
    case MENU_SAVE:
        SaveMenu();
        return 0;
    case MENU_LOAD:
        // A slot that can be loaded waits in LOADPENDING for the main loop.
        LoadMenu();
        return 0;
    case MENU_END:
        AutoSave(); // where the reader stopped, for next time
        StoryFileClose();
        READEREND = 1;
        return -1;
    case MENU_SETTINGS:
        SettingsMenu();
        return 0;
    default:
        return 0;
    }
}
