// The tools' keys: the keyboard BIOS's standard functions, called as asked.
// Gray keys arrive as their keypad twins (character 0), so nothing marks
// them.
#include "hanlib/bgihan.h"
#include "pc/dos.h"

int16_t _bioskey(int16_t cmd) {
    union REGS r = {};
    r.h.ah = (uint8_t)cmd;
    int86(0x16, &r, &r);
    switch (cmd & 0x0F) {
    case 1: // peek
        if (r.x.flags & FLAG_ZERO) return 0;
        return r.x.ax == 0 ? (int16_t)-1 : (int16_t)r.x.ax;
    case 0: // read
        return r.x.ax == 0 ? (int16_t)-1 : (int16_t)r.x.ax;
    default: // shift status
        return (int16_t)r.x.ax;
    }
}

int16_t getxch(void) {
    // The BIOS read waits at the prompt itself.
    int16_t k = _bioskey(0);
    if (k != -1 && (k & 0xFF) != 0) k = (int16_t)(k & 0xFF);
    _lastkey = k;
    return k;
}
