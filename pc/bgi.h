// The host graphics library the image tools enter and leave the graphics mode
// through: adapter detection, drivers registered from memory, entering,
// re-entering and leaving the mode, pages, the screen's extent and aspect,
// and the colour, fill and viewport settings it keeps for its callers.
//
// It draws nothing itself: once the mode is on, the display library draws
// through the adapter directly. The mode is set through the video BIOS
// (int86), the adapter is found by asking the BIOS and the ports, as a
// program on the machine would.
//
// Calls that fail leave a negative result that graphresult() hands back (and
// clears); calls that succeed leave an earlier result as it was.
#pragma once

#include <cstdint>

// Driver numbers: detectgraph's answers and initgraph's requests.
enum {
    BGI_DETECT = 0, // initgraph: find the adapter and take its best mode
    BGI_CGA = 1,
    BGI_EGA = 3,
    BGI_EGA64 = 4,
    BGI_EGAMONO = 5,
    BGI_HERCMONO = 7,
    BGI_VGA = 9,
    BGI_USERDRIVER = 128, // installuserdriver numbers its drivers from here
};
// Modes: EGA and EGA64 0 = 640x200, 1 = 640x350 (16 colours; 4 on the
// EGA64); VGA 0 = 640x200, 1 = 640x350, 2 = 640x480 (16 colours).

// Results.
enum {
    BGI_OK = 0,
    BGI_NOTOPEN = -1,   // the graphics mode was never initialised
    BGI_NOADAPTER = -2, // no adapter found, or it cannot show the driver's mode
    BGI_NODRIVER = -3,  // the driver is not registered (none is loaded from disk)
    BGI_NOTDRIVER = -4, // registerfarbgidriver: not a driver object
    BGI_BADMODE = -5,   // no such mode in the driver
    BGI_BADARG = -6,    // a page, colour, pattern or viewport out of range
    BGI_TABLEFULL = -7, // installuserdriver: no room for another driver
};

// Fill patterns: 0 background colour, 1 solid, 2-11 hatches (kept, never
// drawn here).
enum { BGI_EMPTY_FILL = 0, BGI_SOLID_FILL = 1, BGI_LAST_FILL = 11 };

// A driver in memory, as a program links it in and registers it.
struct bgi_driver_t {
    char signature[8]; // "QSKGDRV"
    char name[9];      // the name installuserdriver may refer to it by
    uint8_t codes[4];  // the driver numbers it serves, 0 for none
};
// The EGA/VGA driver: EGA, EGA64 and VGA.
extern bgi_driver_t EGAVGA_driver_far;

// driver = the adapter's driver number (BGI_NOADAPTER when none answers),
// mode = its best mode.
void detectgraph(int *driver, int *mode);
// The driver's number (>= 0) or a negative result.
int registerfarbgidriver(void *driver);
// A driver loaded by name: numbered from BGI_USERDRIVER; `detect`, when
// given, may name a mode for BGI_DETECT. A negative result when full.
int installuserdriver(const char *name, int (*detect)(void));
// Enters the driver's mode; on failure *driver gets the (negative) result.
// `path` is where drivers would be loaded from; registered drivers need none.
void initgraph(int *driver, int *mode, const char *path);
int graphresult(void);

void setvisualpage(int page);
void setactivepage(int page);
int getmaxx(void);
int getmaxy(void);
int getmaxcolor(void);
// Pixel width and height in proportion, height 10000.
void getaspectratio(int *xasp, int *yasp);

// Another mode of the driver initgraph started (or the same one, again).
void setgraphmode(int mode);
// Back to the text mode found by initgraph; setgraphmode may return.
void restorecrtmode(void);
// Back to that text mode for good.
void closegraph(void);

void setcolor(int color);
void setbkcolor(int color);
void setfillstyle(int pattern, int color);
void setviewport(int left, int top, int right, int bottom, int clip);

// ---------------------------------------------- inspection, for tests only
namespace pc::bgi {
// The library as a program finds it at start: nothing registered, no mode.
void reset();
struct State {
    bool open = false;     // initgraph succeeded and closegraph was not called
    bool graphics = false; // the graphics mode is on
    int driver = 0, mode = 0;
    int active_page = 0, visual_page = 0;
    int color = 0, bkcolor = 0, fill_pattern = 0, fill_color = 0;
    int vp_left = 0, vp_top = 0, vp_right = 0, vp_bottom = 0, vp_clip = 0;
    int result = 0; // what graphresult() would return
};
State state();
} // namespace pc::bgi
