// The tools' display-library globals put back as they are at load, for
// tests and fuzz inputs that start the tools' set-up again and again.
#pragma once

#include "hanlib/bgihan.h"
#include "pc/bgi.h"

// The tools' entry and exit routines as they are at load.
struct BgihanLoadState {
    void (*entry)(void) = _BGIentry;
    void (*exit)(void) = _BGIexit;
};
inline const BgihanLoadState bgihan_at_load;

// The tools' additions to the library, as at load.
inline void reset_bgihan() {
    pc::bgi::reset();
    _BGIdriver = nullptr;
    for (auto &slot : CN_BGIdriver)
        slot = nullptr;
    _pathtodriver = "";
    _BGIentry = bgihan_at_load.entry;
    _BGIexit = bgihan_at_load.exit;
    _allowsetgraphmode = 1;
    _xasp = _yasp = 0;
    _inBGI = 0;
    _clearblankline = 1;
    _vport = {0, 0, 0, 0, 0};
    _vportwidth = _vportheight = 0;
}
