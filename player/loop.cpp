// The interpreter: reads the story file record by record, lets the reader
// break in with ESC between records and hands each record to the handler of
// its command word.
#include <cstring>
#include <strings.h>

#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

// Set by END; the loop ends after the handler returns.
static int16_t storyend = 0;

long RECORDPOS = -1;

// Commands without operands. Their handlers take the record like the others.
static void ClsMenu(const char *src) {
    (void)src;
    hclrscr();
    TalkAniForget();
}

static void SmMenu(const char *src) {
    (void)src;
    MusicStopMenu();
}

static void FiMenu(const char *src) {
    (void)src;
    FADING = FADE_IN;
    Fade_In();
    FADING = 0;
}

static void FoMenu(const char *src) {
    (void)src;
    FADING = FADE_OUT;
    Fade_Out();
    FADING = 0;
}

static void EndMenu(const char *src) {
    (void)src;
    StoryFileClose();
    MusicStopMenu();
    storyend = 1;
}

// Tried in this order. No command word can match two entries: the words
// compared whole carry no newline, and none of them begins with the letters
// of a word compared by its first characters. The commands after SPI are
// the kit's own, beside the system's.
const COMMAND_t COMMANDS[COMMAND_COUNT] = {
    {"PM", 0, MusicMenu},
    {"TAS", 0, TalkAniMenu},
    {"TAE", 0, TalkAniEndMenu},
    {"VR", 0, ReadVarMenu},
    {"VW", 0, WriteVarMenu},
    {"VN", 0, VarNumMenu},
    {"GT", 0, GotoMenu},
    {"M", 0, MenuMenu},
    {"MN", 0, MenuNum},
    {"CLS", 3, ClsMenu},
    {"SM", 2, SmMenu},
    {"FI", 2, FiMenu},
    {"FO", 2, FoMenu},
    {"END", 3, EndMenu},
    {"PS", 0, PrintsMenu},
    {"TS", 0, TalksMenu},
    {"PI", 0, PutImageMenu},
    {"SPI", 0, SPutImageMenu},
    {"TPI", 0, PutClearImageMenu},
    {"TAT", 0, TalkAniClearMenu},
    {"FSPI", 0, FadeStripMenu},
    {"FPI", 0, FadePictureMenu},
    {"BAND", 0, BandMenu},
};

int16_t FindCommand(const char *command) {
    for (int16_t i = 0; i < COMMAND_COUNT; i++) {
        const COMMAND_t *c = &COMMANDS[i];
        if (c->first == 0 ? strcasecmp(command, c->word) == 0
                          : strncasecmp(command, c->word, (size_t)c->first) == 0)
            return i;
    }
    return -1;
}

void MainLoop(const char *file) {
    char string[STORY_STRING_SIZE];
    char command[STORY_STRING_SIZE];
    int16_t key, i;

    StartVar();
    if (StoryFileOpen(file) < 0) {
        // It opened when the player started; it may have gone since.
        StoryFileNotice(file);
        return;
    }
    AuthorStart(); // --set and --at
    storyend = 0;
    READEREND = 0;
    LOADPAGE = 0;
    // F5 and F9 in every menu of the story.
    ListMenuKeyHook = QuickKey;
    // Closing the window keeps where the reader was.
    dos_at_close(AutoSave);
    for (;;) {
        // A load chosen in a menu or with F9 (or --load) takes the story
        // where its save left it.
        LoadApply();
        RECORDPOS = stream != NULL ? ftell(stream) : -1;
        if (GetString(string) < 0) break; // the end of the file: the music plays on
        GetCommand(string, command);

        key = getkey();
        // The story file again (an author's run): the record read goes on in its new text.
        if (key == KEY_RELOAD && RELOADKEY && ReloadStory() == 0) continue;
        if (key == KEY_ESC) {
            if (UserMenu() < 0) {
                MusicStopMenu();
                break;
            }
            if (LOADPENDING) continue;
        }

        i = FindCommand(command);
        if (i >= 0) COMMANDS[i].handler(string);
        LOADPAGE = 0; // the page of a load is for the record after it alone
        if (READEREND) {
            // Ended in the reader's menu at a page of the message.
            MusicStopMenu();
            break;
        }
        if (storyend) break;
    }
    ListMenuKeyHook = NULL;
    dos_at_close(NULL);
    LoadCancel();
    // A story that came to its end starts afresh next time.
    if (!READEREND) AutoSaveDrop();
}
