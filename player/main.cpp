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

static char story[STORYNAME_MAX + 1];
static int found = 0;

// Settled before any window or sound opens, so that the message can be read.
static int CheckArgs(int argc, char *argv[]) {
    int status = FindStory(argc, argv, story);
    found = status == 0;
    return status;
}

const dos_program_info dos_program = {
    "storyplay", "[NAME | FILE.str | FOLDER/]",
    "plays the story NAME.str (NAME without .str), or the story file FILE.str in its\n"
    "folder, or the one story file of FOLDER or of the current folder",
    CheckArgs, VARFILE " holds its story variables"};

#define LOGO_GDF "LOGO.GDF"
#define LOGO_PAL "LOGO.PAL"

static const char NOTICE[] = "Quonfield Story Kit";
static const char CREDIT[] = "Thank you for reading";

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

int dos_main(int argc, char *argv[]) {
    if (!found) {
        int status = CheckArgs(argc, argv);
        if (status != 0) return status;
    }

    NOTICEHOOK = NoticeReport;
    linkhan(_stdhan_EGA_all_link);
    inithan(initstdhan, 3, &_han8gd1, _ENGGD5_font);
    selecthan(_all_select, _autoselect(_hanmode));
    registerhgrfont(_ISPC_font);
    registerkssfont(_IKS_font);
    // Registered after the library's own exit routine, so it runs first: the
    // timer handler is gone on every way out, also through exit().
    atexit(StopMusic);

    LogoPicture(120, 50, 0);
    hprintfxy(27, 24, "%s", NOTICE);
    WaitMusic("LOGO.MID");
    hclrscr();
    hsetoutputmode(&_putORfont16);

    MainLoop(story);

    hclrscr();
    hprintfxy(27, 3, "%s", CREDIT);
    LogoPicture(137, 80, 1);
    hprintfxy(27, 24, "%s", NOTICE);
    WaitMusic("BYE.MID");
    return 0;
}
