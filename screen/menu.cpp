// The list menu: a framed column of items at a text position, moved through
// with Up and Down and closed with Enter or ESC. The screen under it is put
// back on both.
#include <cstring>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "screen/screen.h"

#define KEY_ENTER 0x000D
#define KEY_ESC 0x001B
#define KEY_UP 0x4800
#define KEY_DOWN 0x5000

// The geometry counts 8 pixels a column and 16 a row, the player's cells.
#define MENU_CELLW 8
#define MENU_CELLH 16

static void ShowItem(int16_t x, int16_t y, const char *const *list, int16_t i, int16_t color) {
    _CW->forecolor = color;
    hprintfxy((int16_t)(x + 1), (int16_t)(y + i + 1), "%s", list[i]);
}

// Tells the platform that the menu waits for a key, where it is and which
// entry is selected, so that a pointer can be mapped to the entries.
static void TellMenu(int16_t px, int16_t py, int16_t px2, int16_t py2, int16_t max, int16_t num) {
    struct dos_prompt_t prompt;
    prompt.kind = PROMPT_LIST;
    prompt.text = 0;
    prompt.left = (int16_t)(_CW->left + px);
    prompt.top = (int16_t)(_CW->top + py);
    prompt.right = (int16_t)(_CW->left + px2);
    prompt.bottom = (int16_t)(_CW->top + py2);
    prompt.item_top = (int16_t)(_CW->top + py + MENU_CELLH);
    prompt.item_height = MENU_CELLH;
    prompt.count = max;
    prompt.current = num;
    dos_prompt(&prompt);
}

int16_t ListMenu(int16_t x, int16_t y, const char *const *list, int16_t max) {
    // No item to show or to choose: the same as leaving with ESC.
    if (max <= 0) return -1;

    int16_t len = 0;
    for (int16_t i = 0; i < max; i++) {
        int16_t l = (int16_t)strlen(list[i]);
        if (l > len) len = l;
    }
    int16_t px = (int16_t)((x - 1) * MENU_CELLW), py = (int16_t)((y - 1) * MENU_CELLH);
    int16_t px2 = (int16_t)(px + len * MENU_CELLW + 16);
    int16_t py2 = (int16_t)(py + max * MENU_CELLH + 32);

    unsigned char *buffer = (unsigned char *)farmalloc((unsigned long)himagesize(px, py, px2, py2));
    if (buffer == NULL) {
        // The timer handler must not outlive the program.
        StopMusic();
        printerr(1, "Memory Error..Menu..");
    }
    hgetimage(px, py, px2, py2, buffer);
    box3(px, py, px2, py2, _colormap[7], 5);
    for (int16_t i = 0; i < max; i++)
        ShowItem(x, y, list, i, _colormap[8]);
    int16_t num = 0;
    ShowItem(x, y, list, num, _colormap[15]);
    TellMenu(px, py, px2, py2, max, num);

    for (;;) {
        int16_t key = getkey();
        switch (key) {
        case 0:
            // A prompt: nothing to do until the reader presses a key.
            dos_idle();
            break;
        case KEY_ENTER:
        case KEY_ESC:
            dos_prompt(NULL);
            hputimage(px, py, buffer);
            farfree(buffer);
            return key == KEY_ENTER ? num : (int16_t)-1;
        case KEY_UP:
            if (num > 0) {
                ShowItem(x, y, list, num, _colormap[8]);
                num--;
                ShowItem(x, y, list, num, _colormap[15]);
                TellMenu(px, py, px2, py2, max, num);
            }
            break;
        case KEY_DOWN:
            if (num < max - 1) {
                ShowItem(x, y, list, num, _colormap[8]);
                num++;
                ShowItem(x, y, list, num, _colormap[15]);
                TellMenu(px, py, px2, py2, max, num);
            }
            break;
        default:
            break;
        }
    }
}
