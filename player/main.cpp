// storyplay NAME: the library start-up, the logo screen with its tune, the
// story NAME.str, and the farewell screen with its tune. Which story, and in
// which folder, is settled before the screen changes (player/storyarg.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"
#include "player/storyarg.h"
#include "screen/screen.h"
#include "story/storycaption.h"

static char story[STORYNAME_MAX + 1];
static int found = 0;

// The slot of --load N: 1-9, else -1.
static int16_t SlotNumber(const char *text) {
    if (text[0] < '1' || text[0] > '0' + SAVE_SLOTS || text[1] != '\0') return -1;
    return (int16_t)(text[0] - '0');
}

// The slot to go on from: that of --load N, the automatic one for
// --continue; -1 for none.
static int16_t startslot = -1;
static int watch = 0; // --watch

// Settled before any window or sound opens, so that the message can be read:
// the story, and with --load N or --continue the slot to go on from.
static int CheckArgs(int argc, char *argv[]) {
    startslot = -1;
    for (;;) {
        if (argc >= 2 && (strcmp(argv[1], "--at") == 0 || strcmp(argv[1], "--set") == 0)) {
            int at = argv[1][2] == 'a';
            if (argc < 3) {
                fprintf(stderr, _("storyplay: %s needs %s\n"), argv[1],
                        at ? _("a label or a line number") : "N=V");
                return 2;
            }
            int16_t r = at ? AuthorStartAt(argv[2]) : AuthorSet(argv[2]);
            if (r == -2) {
                fprintf(stderr, _("storyplay: more than %d --set\n"), AUTHOR_SETS_MAX);
                return 2;
            }
            if (r < 0) {
                fprintf(stderr,
                        at ? _("storyplay: --at %s: a label, or a script line from 1\n")
                           : _("storyplay: --set %s: N=V, a variable 0-999 and a value 0-255\n"),
                        argv[2]);
                return 2;
            }
            argv[2] = argv[0];
            argv += 2;
            argc -= 2;
        } else if (argc >= 2 && strcmp(argv[1], "--watch") == 0) {
            watch = 1;
            RELOADKEY = 1;
            argv[1] = argv[0];
            argv++;
            argc--;
        } else if (argc >= 2 && strcmp(argv[1], "--continue") == 0) {
            if (startslot < 0) startslot = SAVE_AUTO_SLOT; // --load N wins
            argv[1] = argv[0];
            argv++;
            argc--;
        } else if (argc >= 2 && strcmp(argv[1], "--load") == 0) {
            if (argc < 3) {
                fprintf(stderr, _("storyplay: --load needs a slot number, 1 to %d\n"), SAVE_SLOTS);
                return 2;
            }
            startslot = SlotNumber(argv[2]);
            if (startslot < 0) {
                fprintf(stderr, _("storyplay: --load %s: a save slot is 1 to %d\n"), argv[2],
                        SAVE_SLOTS);
                return 1;
            }
            // The story's arguments follow.
            argv[2] = argv[0];
            argv += 2;
            argc -= 2;
        } else {
            break;
        }
    }
    // "--": what follows is the story, whatever it looks like.
    if (argc >= 2 && strcmp(argv[1], "--") == 0) {
        argv[1] = argv[0];
        argv++;
        argc--;
    }
    return FindStory(argc, argv, story);
}

// In the story's folder, settled and held: the slot read and checked and held
// until the story begins. Without an automatic save --continue starts the
// story afresh, and with one that cannot be loaded too, after a line saying so.
static int CheckFolder(void) {
    char why[120];
    if (AuthorStarting() && startslot >= 0) {
        fputs(_("storyplay: --at starts the story afresh; it goes with no --load or "
                "--continue\n"),
              stderr);
        return 2;
    }
    if (AuthorCheck(story, why, sizeof why) < 0) {
        fprintf(stderr, _("storyplay: --at: %s\n"), why);
        return 1;
    }
    if (startslot >= 0) {
        int16_t r = LoadStory(startslot, 0);
        if (r < 0 && startslot == SAVE_AUTO_SLOT) {
            if (r != SAVE_EMPTY) {
                char text[80], shown[160];
                SaveErrorText(r, startslot, text, sizeof text);
                ReportText(text, shown, sizeof shown);
                fprintf(stderr, _("storyplay: --continue: %s; the story starts afresh\n"), shown);
            }
        } else if (r < 0) {
            char text[80], shown[160];
            SaveErrorText(r, startslot, text, sizeof text);
            ReportText(text, shown, sizeof shown);
            fprintf(stderr, _("storyplay: --load %d: %s\n"), startslot, shown);
            return 1;
        }
    }
    found = 1;
    return 0;
}

const dos_program_info dos_program = {
    "storyplay",
    "[--load N | --continue | --at LABEL|LINE] [--set N=V]... [--watch] [NAME | FILE.str | "
    "FOLDER/]",
    N_("plays the story NAME.str (NAME without .str), or the story file FILE.str in its\n"
       "folder, or the one story file of FOLDER or of the current folder; --load N goes\n"
       "on from save slot N (1-9) of the story's folder, --continue from where the\n"
       "reader last stopped (ended the story or closed the window), or from the start;\n"
       "for the author: --at starts after a label or at a line of NAME.txt, past the\n"
       "logo screen, --set N=V sets variable N to V first (repeatable), --watch\n"
       "compiles NAME.txt (or a script it jumps to) when it changes and goes on from\n"
       "the same place in the new text, as Ctrl+R does by hand"),
    CheckArgs,
    VARFILE " holds its story variables",
    CheckFolder};
const char *const dos_program_options[] = {"--load N",  "--continue", "--at LABEL|LINE",
                                           "--set N=V", "--watch",    NULL};

#define LOGO_GDF "LOGO.GDF"
#define LOGO_PAL "LOGO.PAL"

static const char NOTICE[] = "Quonfield Story Kit";
static const char CREDIT[] = "Thank you for reading";

// The story's own title and captions (story/storycaption.h), read before
// the logo screen; where it gives none, the kit's own stand.
static char CAPTIONS[CAPTION_COUNT][STORY_STRING_SIZE];

static int IsCommand(const char *record) {
    char command[STORY_STRING_SIZE];
    GetCommand(record, command);
    return FindCommand(command) >= 0;
}

// Captions stand from column 27: what goes past the screen's 80th column is
// left out, at a character's end, instead of running onto the next row.

static const char *Fitted(const char *text, const char *otherwise, char *dest) {
    if (text[0] == '\0') return otherwise;
    size_t n = 0;
    while (text[n] != '\0') {
        size_t step = (uint8_t)text[n] >= 0x80 && text[n + 1] != '\0' ? 2 : 1;
        if (n + step > CAPTION_COLUMNS) break;
        n += step;
    }
    memcpy(dest, text, n);
    dest[n] = '\0';
    return dest;
}

// A picture of the logo file with its palette. The logo and farewell screens
// show what they can: a missing or damaged file leaves its part out quietly;
// a memory shortage is told as a story's picture tells it.
static void LogoPicture(int16_t x, int16_t y, uint8_t num) {
    unsigned char *block;
    LoadPalette(LOGO_PAL, num);
    int16_t r = LoadGDF(LOGO_GDF, num, &block);
    if (r == GDF_MEMORY_ERROR) NoticeBox("GDF Reading Memory Error");
    if (r < 0) return;
    hputimage(x, y, block);
    farfree(block);
}

// A caption of the logo or farewell screen, drawn at text column `x`, row
// `y` and told as text to readers who do not see it.
static void Caption(int16_t x, int16_t y, const char *text) {
    hprintfxy(x, y, "%s", text);
    struct dos_shown_t shown = {SHOWN_CAPTION, 1, 0, &text};
    dos_shown(&shown);
}

int dos_main(int argc, char *argv[]) {
    if (!found) {
        int status = CheckArgs(argc, argv);
        if (status == 0) status = CheckFolder();
        if (status != 0) return status;
    }

    NOTICEHOOK = NoticeReport;
    linkhan(_stdhan_EGA_all_link);
    inithan(initstdhan, STORY_SCREEN_MODE, &_han8gd1, _ENGGD5_font);
    selecthan(_all_select, _autoselect(_hanmode));
    registerhgrfont(_ISPC_font);
    registerkssfont(_IKS_font);
    // Registered after the library's own exit routine, so it runs first: the
    // timer handler is gone on every way out, also through exit().
    atexit(StopMusic);

    char opening[STORY_STRING_SIZE], closing[STORY_STRING_SIZE], title[STORY_STRING_SIZE];
    ReadCaptions(story, CAPTIONS, IsCommand);
    const char *shown_title = Fitted(CAPTIONS[CAPTION_TITLE], NOTICE, title);
    const char *shown_opening = Fitted(CAPTIONS[CAPTION_OPENING], shown_title, opening);
    const char *shown_closing = Fitted(CAPTIONS[CAPTION_CLOSING], CREDIT, closing);

    // An author trying a scene goes there at once.
    if (!AuthorStarting()) {
        LogoPicture(120, 50, 0);
        Caption(27, 24, shown_opening);
        WaitMusic("LOGO.MID");
    }
    if (watch) dos_watch(story);
    hclrscr();
    hsetoutputmode(&_putORfont16);

    MainLoop(story);

    hclrscr();
    Caption(27, 3, shown_closing);
    LogoPicture(137, 80, 1);
    Caption(27, 24, shown_title);
    WaitMusic("BYE.MID");
    return 0;
}
