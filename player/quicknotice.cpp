// The notices of the quick keys (F5 saved, F9 loaded): they go away by
// themselves and leave the text colour as the story had it. Used by the
// keys and by the load they start, which the main loop carries out later.
#include "hanlib/hanlib.h"
#include "player/player.h"
#include "screen/screen.h"

#define QUICK_TICKS 27 // about a second and a half

void QuickNotice(const char *text) {
    int16_t color = _CW->forecolor;
    NoticeBoxFor(text, QUICK_TICKS);
    _CW->forecolor = color;
}
