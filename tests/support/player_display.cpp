/*
 * Starts the display library in mode 3 first, since selecthan picks its routines by _hanmode; two
 * more fonts follow.
 */
#include "tests/support/player_display.h"

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"

void start_player_display() {
    linkhan(_stdhan_EGA_all_link);
    inithan(initstdhan, 3, &_han8gd1, _ENGGD5_font);
    selecthan(_all_select, _autoselect(_hanmode));
    registerhgrfont(_ISPC_font);
    registerkssfont(_IKS_font);
}
