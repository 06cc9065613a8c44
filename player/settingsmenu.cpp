// The reader's settings behind the fourth entry of the ESC menu: a list menu
// of the settings the platform keeps (dos_settings_count), each line with
// its value. Enter steps the selected one to its next value, round to the
// first after the last; Right and Left step it on and back, stopping at the
// ends. The menu is drawn again with the new value and the same entry
// selected; ESC goes back to the story.
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

#define KEY_LEFT 0x4B00
#define KEY_RIGHT 0x4D00

#define SETTINGS_MAX 16
#define SETTING_TEXT_SIZE 48

// In Johab: "설정이 없습니다" (there are no settings).
static const char NOSETTINGS[] = "\xac\xe9\xb8\xf7\xb7\xa1\x20\xb4\xf4\xaf\x73\x93\xa1\x94\x61";

static int16_t SETTINGSELECTED = 0; // the entry selected, as the menu tells it
static int16_t SETTINGSTEP = 0;     // Right (1) or Left (-1) closed the menu
static int16_t SETTINGSQUIT = 0;    // a key of the program around it closed the menu
static int16_t (*SETTINGSOUTERKEY)(int16_t key) = NULL;

static void SettingSelected(int16_t num) {
    SETTINGSELECTED = num;
}

// Left and Right close the menu to step the setting; other keys go to the
// program around the menu (the quick keys), as in any other list menu.
static int16_t SettingKey(int16_t key) {
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        SETTINGSTEP = key == KEY_RIGHT ? 1 : -1;
        return -1;
    }
    if (SETTINGSOUTERKEY != NULL && SETTINGSOUTERKEY(key) < 0) {
        SETTINGSQUIT = 1;
        return -1;
    }
    return 0;
}

void SettingsMenu(void) {
    char text[SETTINGS_MAX][SETTING_TEXT_SIZE];
    const char *list[SETTINGS_MAX];
    int16_t count = (int16_t)dos_settings_count();
    if (count > SETTINGS_MAX) count = SETTINGS_MAX;
    if (count <= 0) {
        int16_t color = _CW->forecolor;
        NoticeBox(NOSETTINGS);
        _CW->forecolor = color;
        return;
    }

    int16_t (*outerkey)(int16_t) = ListMenuKeyHook;
    void (*outerselect)(int16_t) = ListMenuSelectHook;
    SETTINGSOUTERKEY = outerkey;
    ListMenuKeyHook = SettingKey;
    ListMenuSelectHook = SettingSelected;
    int16_t selected = 0;
    for (;;) {
        for (int16_t i = 0; i < count; i++) {
            dos_setting_text(i, text[i], SETTING_TEXT_SIZE);
            list[i] = text[i];
        }
        SETTINGSTEP = 0;
        SETTINGSQUIT = 0;
        SETTINGSELECTED = selected;
        int16_t choice = ListMenuAt(1, 1, list, count, selected);
        selected = SETTINGSELECTED;
        if (choice >= 0)
            dos_setting_step(choice, 1, 1);
        else if (SETTINGSTEP != 0 && !SETTINGSQUIT)
            dos_setting_step(selected, SETTINGSTEP, 0);
        else
            break;
    }
    ListMenuKeyHook = outerkey;
    ListMenuSelectHook = outerselect;
    SETTINGSOUTERKEY = NULL;
}
