// Keeping a mouse cursor out of the way of drawing. A mouse module installs
// the four routines and sets _mouhiddenlevel to 0; until then no drawing
// routine enters the protection.
#include "hanlib/hanlib.h"

int16_t _mouhiddenlevel = -1;
mouarea_t _mouhidarea0 = {0, 0, 0, 0, 0};
int16_t _mouinhidarea = 0;
int16_t _mouautohidden = 0;
int16_t _moufrozenlevel = 0;
int16_t _moureentrancecnt = 0;
int16_t (*mou__checkinhidarea0p)(void) = nullptr;
int16_t (*mou__checkinhidareap)(void) = nullptr;
void (*mou__hidep)(void) = nullptr;
void (*mou__showp)(void) = nullptr;

int16_t mou__entry(int16_t x, int16_t y, int16_t w, int16_t h) {
    _mouautohidden = 1;
    if (_isega) { // on an EGA the whole screen is protected
        x = 0;
        y = 0;
        w = _pxwidth;
        h = _pyheight;
    }
    if (_mouhidarea0.active) _moureentrancecnt++;
    _mouhidarea0.active = 1;
    _mouhidarea0.left = x;
    _mouhidarea0.top = y;
    _mouhidarea0.right = (int16_t)(x + w - 1);
    _mouhidarea0.bottom = (int16_t)(y + h - 1);
    _moufrozenlevel--;
    if (!_mouinhidarea) {
        _mouinhidarea = mou__checkinhidarea0p();
        if (_mouinhidarea) mou__hidep();
    }
    if (_moufrozenlevel < 0) _moufrozenlevel++;
    return 0;
}

int16_t mou__exit(void) {
    if (!_mouhidarea0.active) _moureentrancecnt++;
    _mouhidarea0.active = 0;
    _moufrozenlevel--;
    if (_mouinhidarea) {
        _mouinhidarea = mou__checkinhidareap();
        if (!_mouinhidarea) mou__showp();
    }
    if (_moufrozenlevel < 0) _moufrozenlevel++;
    _mouautohidden = 0;
    return 0;
}
