// storyplay NAME: the library start-up, the logo screen with its tune, the
// story NAME.str, and the farewell screen with its tune.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

const dos_program_info dos_program = {"storyplay", "NAME",
                                      "plays the story NAME.str (NAME without .str)"};

#define STORYNAME_MAX 8
#define LOGO_GDF "LOGO.GDF"
#define LOGO_PAL "LOGO.PAL"

static const char NOTICE[] = "Quonfield Story Kit";
static const char CREDIT[] = "Thank you for reading";

// A picture of the logo file with its palette. The logo and farewell screens
// show what they can: a missing or damaged file leaves its part out quietly.
static void LogoPicture(int16_t x, int16_t y, uint8_t num) {
    unsigned char *block;
    LoadPalette(LOGO_PAL, num);
    if (LoadGDF(LOGO_GDF, num, &block) < 0) return;
    hputimage(x, y, block);
    farfree(block);
}

int dos_main(int argc, char *argv[]) {
    if (argc < 2 || argv[1][0] == '\0' || strlen(argv[1]) > STORYNAME_MAX) {
        fprintf(stderr, "usage: storyplay NAME  (NAME.str, at most %d characters without .str)\n",
                STORYNAME_MAX);
        return 2;
    }
    // Found out before the screen changes, so that the message can be read.
    if (StoryFileOpen(argv[1]) < 0) {
        fprintf(stderr, "storyplay: cannot open the story file %s.str\n", argv[1]);
        return 1;
    }
    StoryFileClose();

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

    MainLoop(argv[1]);

    hclrscr();
    hprintfxy(27, 3, "%s", CREDIT);
    LogoPicture(137, 80, 1);
    hprintfxy(27, 24, "%s", NOTICE);
    WaitMusic("BYE.MID");
    return 0;
}
