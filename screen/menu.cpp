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

int16_t (*ListMenuKeyHook)(int16_t key) = NULL;
void (*ListMenuSelectHook)(int16_t num) = NULL;
const unsigned char *LISTMENUUNDER = NULL;
int16_t LISTMENUPX = 0, LISTMENUPY = 0, LISTMENUPX2 = 0, LISTMENUPY2 = 0;

// The menu is gone: the wait is over, the screen under it back, its buffer
// given back.
static void CloseMenu(int32_t px, int32_t py, unsigned char *buffer) {
    dos_prompt(NULL);
    hputimage((int16_t)px, (int16_t)py, buffer);
    farfree(buffer);
    LISTMENUUNDER = NULL;
}

// The bytes of `text` that fill at most `cols` columns, a two-byte character
// taken whole or not at all.
static int16_t Fitting(const char *text, int32_t cols) {
    int32_t n = 0;
    while (text[n] != 0) {
        int32_t w = (unsigned char)text[n] >= 0x80 && text[n + 1] != 0 ? 2 : 1;
        if (n + w > cols) break;
        n += w;
    }
    return (int16_t)n;
}

static void ShowItem(int16_t x, int16_t y, const char *const *list, int16_t i, int16_t color,
                     int32_t cols) {
    _CW->forecolor = color;
    hprintfxy((int16_t)(x + 1), (int16_t)(y + i + 1), "%.*s", Fitting(list[i], cols), list[i]);
}

// Tells the platform that the menu waits for a key, where it is and which
// entry is selected, so that a pointer can be mapped to the entries.
static void TellMenu(int32_t px, int32_t py, int32_t px2, int32_t py2, int16_t max, int16_t num) {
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

// Tells the platform the entries as text, for readers who do not see them:
// all of them when the menu opens, again with the new selection as it moves.
static void TellEntries(const char *const *list, int16_t shown, int16_t num, int16_t kind) {
    struct dos_shown_t text = {kind, shown, num, list};
    dos_shown(&text);
}

// The selection told to the program around the menu.
static void TellSelected(int16_t num) {
    if (ListMenuSelectHook != NULL) ListMenuSelectHook(num);
}

int16_t ListMenu(int16_t x, int16_t y, const char *const *list, int16_t max) {
    return ListMenuAt(x, y, list, max, 0);
}

int16_t ListMenuAt(int16_t x, int16_t y, const char *const *list, int16_t max, int16_t first) {
    // No item to show or to choose: the same as leaving with ESC.
    if (max <= 0) return -1;

    int16_t len = 0;
    for (int16_t i = 0; i < max; i++) {
        int16_t l = (int16_t)strlen(list[i]);
        if (l > len) len = l;
    }
    // Worked out wide, so no count or length wraps around, then cut to the
    // screen: a menu taller than the screen shows the entries that fit in
    // its box, and the reader chooses among those.
    int32_t px = (int32_t)(x - 1) * MENU_CELLW, py = (int32_t)(y - 1) * MENU_CELLH;
    int32_t px2 = px + (int32_t)len * MENU_CELLW + 16;
    int32_t py2 = py + (int32_t)max * MENU_CELLH + 32;
    if (px2 > _pxmax) px2 = _pxmax;
    if (py2 > _pymax) py2 = _pymax;
    int32_t fit = (py2 - py - 32) / MENU_CELLH;
    if (px > _pxmax || fit < 1) return -1; // not even one entry on the screen
    int16_t shown = fit < max ? (int16_t)fit : max;
    // Columns inside the box, after the margin of one on the left.
    int32_t cols = (px2 - px - 16) / MENU_CELLW + 1;

    unsigned char *buffer = (unsigned char *)farmalloc(
        (unsigned long)himagesize((int16_t)px, (int16_t)py, (int16_t)px2, (int16_t)py2));
    if (buffer == NULL) {
        // The timer handler must not outlive the program.
        StopMusic();
        printerr(1, "Memory Error..Menu..\n");
    }
    hgetimage((int16_t)px, (int16_t)py, (int16_t)px2, (int16_t)py2, buffer);
    LISTMENUUNDER = buffer;
    LISTMENUPX = (int16_t)px;
    LISTMENUPY = (int16_t)py;
    LISTMENUPX2 = (int16_t)px2;
    LISTMENUPY2 = (int16_t)py2;
    box3((int16_t)px, (int16_t)py, (int16_t)px2, (int16_t)py2, _colormap[7], 5);
    for (int16_t i = 0; i < shown; i++)
        ShowItem(x, y, list, i, _colormap[8], cols);
    int16_t num = first < 0 ? (int16_t)0 : first >= shown ? (int16_t)(shown - 1) : first;
    ShowItem(x, y, list, num, _colormap[15], cols);
    TellSelected(num);
    TellMenu(px, py, px2, py2, shown, num);
    TellEntries(list, shown, num, SHOWN_LIST);

    for (;;) {
        int16_t key = getkey();
        switch (key) {
        case 0:
            // A prompt: nothing to do until the reader presses a key.
            dos_idle();
            break;
        case KEY_ENTER:
        case KEY_ESC:
            CloseMenu(px, py, buffer);
            return key == KEY_ENTER ? num : (int16_t)-1;
        case KEY_UP:
            if (num > 0) {
                ShowItem(x, y, list, num, _colormap[8], cols);
                num--;
                ShowItem(x, y, list, num, _colormap[15], cols);
                TellSelected(num);
                TellMenu(px, py, px2, py2, shown, num);
                TellEntries(list, shown, num, SHOWN_SELECTION);
            }
            break;
        case KEY_DOWN:
            if (num < shown - 1) {
                ShowItem(x, y, list, num, _colormap[8], cols);
                num++;
                ShowItem(x, y, list, num, _colormap[15], cols);
                TellSelected(num);
                TellMenu(px, py, px2, py2, shown, num);
                TellEntries(list, shown, num, SHOWN_SELECTION);
            }
            break;
        default:
            // Keys of the program around the menu; one may close it as ESC does.
            if (ListMenuKeyHook != NULL && ListMenuKeyHook(key) < 0) {
                CloseMenu(px, py, buffer);
                return -1;
            }
            break;
        }
    }
}
