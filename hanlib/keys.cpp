// Keys through the keyboard BIOS.
#include "hanlib/hanlib.h"
#include "pc/dos.h"

int16_t _lastkey = 0;
xkey_t _lastxkey = {0, 0, 0};

int16_t _bioskey(int16_t cmd) {
    union REGS r = {};
#ifndef HANLIB_BGI
    // The player's build takes the enhanced functions where the BIOS has them
    // (it answers function 12h; the old one leaves AX), so that gray keys keep
    // their 0xE0 mark. The tools' build calls the standard functions as asked:
    // gray keys arrive there as their keypad twins.
    r.x.ax = 0x1200;
    int86(0x16, &r, &r);
    if (r.x.ax != 0x1200) cmd = (int16_t)(cmd + 0x10);
#endif
    r.h.ah = (uint8_t)cmd;
    r.h.al = 0;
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

xkey_t *getxkey(void) {
    static xkey_t rec;
    xkey_t k;
    k.shift = (uint16_t)((_bioskey(2) & 0x0FFF) | 0x8000);
    if (_bioskey(1) == 0) {
        k.key = 0;
        k.scan = 0;
    } else {
        int16_t word = _bioskey(0);
        k.scan = (int16_t)(word >> 8);
        k.key = word;
        if (word != -1) {
            // The gray keys of an enhanced keyboard carry 0xE0 as character.
            if ((word & 0xFF) == 0xE0) {
                k.shift |= 0x4000;
                word = (int16_t)(word & 0xFF00);
            }
            k.key = (word & 0xFF) ? (int16_t)(word & 0xFF) : word;
        }
    }
    if (k.key != 0) {
        _lastkey = k.key;
        _lastxkey = k;
    }
    if (_hookgetxkey) _hookgetxkey(&k);
    rec = k;
    return &rec;
}

int16_t getkey(void) {
    return getxkey()->key;
}

int16_t keypressed(void) {
    return _bioskey(1) != 0;
}

// The tools' build has its own getxch (bgihankeys.cpp).
#ifndef HANLIB_BGI
int16_t getxch(void) {
    // A prompt: waiting for the reader's key and nothing else.
    while (!keypressed())
        dos_idle();
    return getxkey()->key;
}
#endif
