// The tools' prompt: one BIOS read, which waits for the key itself. Their
// _bioskey (keys.cpp) calls the standard keyboard functions, so gray keys
// arrive as their keypad twins (character 0) and nothing marks them.
#include "hanlib/bgihan.h"
#include "pc/dos.h"

int16_t getxch(void) {
    // The BIOS read waits at the prompt itself.
    int16_t k = _bioskey(0);
    if (k != -1 && (k & 0xFF) != 0) k = (int16_t)(k & 0xFF);
    _lastkey = k;
    return k;
}
