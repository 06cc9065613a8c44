// The image tools' build of the display library (HANLIB_BGI): set-up over the
// host graphics library, which enters and leaves the graphics mode and keeps
// its own colour and viewport settings in step with the library's. Drawing
// still goes through the library's dispatch records and planar driver.
//
// Start-up in a tool:
//   linkhan(__initbgihan3all__);
//   inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
//   selecthan(_all_select, _autoselect(_hanmode));
#pragma once

#include <cstdint>

#include "hanlib/hanlib.h"
#include "pc/bgi.h"

// Host driver dispatch: the current driver object and ten slots (null at
// load). LINK_EGA_BGIdriver enters the EGA/VGA driver into slot 2.
extern void *_BGIdriver;
extern void *CN_BGIdriver[HANLIB_DISPATCH_SLOTS];
void LINK_EGA_BGIdriver(void);
void SELECT_BGIdriver(int16_t slot);

// { LINK_EGA_all, LINK_EGA_BGIdriver, null } and the pointer the tools link by.
extern linkerptr_t _bgihan_EGA_all_link[];
extern linkerptr_t *__initbgihan3all__;

// The init routine handed to inithan: 0, -11, -12, -13 or -21.
int16_t initbgihan(int16_t mode);

extern const char *_pathtodriver;  // "" : the driver is registered from memory
extern int16_t _allowsetgraphmode; // 1: hsetgraphmode calls the host's setgraphmode
extern int _xasp, _yasp;           // from getaspectratio
extern int16_t _inBGI;             // 1 while a host call runs in a banked mode
extern int16_t _clearblankline;    // 1: hscrollpxy clears the strip it uncovers

// Run before and after a drawing host call; chosen by _selectBGIentry for
// the number of colours.
extern void (*_BGIentry)(void);
extern void (*_BGIexit)(void);
void _selectBGIentry(void);

// The viewport last set through _setviewport.
typedef struct {
    int16_t left, top, right, bottom, clip;
} vport_t;
extern vport_t _vport;
extern int16_t _vportwidth, _vportheight;

// The host's settings, kept in step with the library's.
void _setcolor(int16_t c);
void _setbkcolor(int16_t c);
void _setfillstyle(int16_t pattern, int16_t c);
void _setviewport(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t clip);

// The mouse-cursor protection of a host call over the corners (x1, y1),
// (x2, y2) in viewport coordinates.
int16_t mou__BGIentry(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Moves the rectangle's contents up by n pixel rows (coordinate rule of the
// library); 0 or -21.
int16_t hscrollpxy(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t n);
