// A freshly reset machine and a library put back to its state at load for
// each test, the player's start-up sequence, and helpers that look at the
// adapter through its ports and display memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/support/script_host.h"

// Every dispatch record as it stood at load (taken before any test runs).
// clang-format off
#define HANLIB_TEST_OPS(X)                                                                         \
    X(hbackscroll)                                                                                 \
    X(hclrscr)                                                                                     \
    X(hgetimage)                                                                                   \
    X(hgetpixel)                                                                                   \
    X(hhline)                                                                                      \
    X(hloadregs)                                                                                   \
    X(hputfont8x16)                                                                                \
    X(hputfont16x16)                                                                               \
    X(hputfont12x24)                                                                               \
    X(hputfont24x24)                                                                               \
    X(hputfont8nx16m)                                                                              \
    X(hputfont16nx16m)                                                                             \
    X(hputimage)                                                                                   \
    X(hputORfont8x16)                                                                              \
    X(hputORfont16x16)                                                                             \
    X(hputORfont12x24)                                                                             \
    X(hputORfont24x24)                                                                             \
    X(hputORfont8nx16m)                                                                            \
    X(hputORfont16nx16m)                                                                           \
    X(hputpixel)                                                                                   \
    X(hputsprite)                                                                                  \
    X(hsaveregs)                                                                                   \
    X(hscroll)                                                                                     \
    X(hvline)
// clang-format on

struct HanlibLoadState {
// Each primitive has a current pointer, _name, and a slot table, CN_name, and both are kept. The
// fields, the save and the restore all expand from HANLIB_TEST_OPS, so a primitive added to that
// list is covered in all three places.
#define HANLIB_TEST_FIELD(name)                                                                    \
    decltype(_##name) cur_##name;                                                                  \
    decltype(_##name) cn_##name[HANLIB_DISPATCH_SLOTS];
    HANLIB_TEST_OPS(HANLIB_TEST_FIELD)
#undef HANLIB_TEST_FIELD
    void (*setgraph)(void);
    void (*restorecrt)(void);
    int16_t colormap[16];

    // Has to run before linkhan or selecthan is called, or the snapshot would hold a started
    // library instead of the state at load.
    HanlibLoadState() {
#define HANLIB_TEST_SAVE(name)                                                                     \
    cur_##name = _##name;                                                                          \
    memcpy(cn_##name, CN_##name, sizeof cn_##name);
        HANLIB_TEST_OPS(HANLIB_TEST_SAVE)
#undef HANLIB_TEST_SAVE
        setgraph = hsetgraphmode;
        restorecrt = hrestorecrtmode;
        memcpy(colormap, _colormap, sizeof colormap);
    }

    // Copies out of the snapshot and leaves it unchanged, so it can be called before and after
    // every test.
    void restore() const {
#define HANLIB_TEST_RESTORE(name)                                                                  \
    _##name = cur_##name;                                                                          \
    memcpy(CN_##name, cn_##name, sizeof cn_##name);
        HANLIB_TEST_OPS(HANLIB_TEST_RESTORE)
#undef HANLIB_TEST_RESTORE
        hsetgraphmode = setgraph;
        hrestorecrtmode = restorecrt;
        memcpy(_colormap, colormap, sizeof colormap);
    }
};

// An inline variable is one object for the whole program, so test files that include this header
// share a single snapshot.
inline const HanlibLoadState hanlib_at_load;

// The library's globals as they are at load (closehan stays registered).
inline void reset_hanlib() {
    // Covers the dispatch records, the two mode functions and the colour map; the globals below
    // are not in the snapshot and are set by hand. A library global that tests can change needs a
    // line here, or its value carries over into the next test.
    hanlib_at_load.restore();
    _hanmode = 0;
    _bpsl = _pxwidth = _pyheight = _pxmax = _pymax = 0;
    _hmaxcolor = 0;
    _hmaxcolor24 = 0;
    _isega = 0;
    _dispseg = 0xA000;
    _page = _bank = 0;
    _isgraphmode = _isstdmode = 0;
    _crtmode = 0;
    _lastSCW = 0;
    _homepx = _homepy = 0;
    _errorcode = 0;
    // Not zero like its neighbours; _mouhiddenlevel below starts at -1 in the same way.
    _allowmodesetting = 1;
    memset(&_defwin, 0, sizeof _defwin);
    memset(&_fullscrwin, 0, sizeof _fullscrwin);
    // The window records are cleared first, then the pointers return to them, which also drops a
    // pointer to a window that belonged to a test.
    _CW = &_defwin;
    _FW = &_fullscrwin;
    _defhanfont = nullptr;
    _defengfont = nullptr;
    _hookputerr = nullptr;
    _hookclosehan = nullptr;
    _hookputch = nullptr;
    _hookscroll = nullptr;
    _hooknocode = nullptr;
    _hookgetxkey = nullptr;
    _BGIclosehan = nullptr;
    _isclip = 0;
    // Holds the address of the pointer _FW, not of the window, so it follows _FW if that is
    // changed.
    _CCWp = &_FW;
    // With _isclip at 0 the clipping functions are null; a test that needs them calls hsetclip(1).
    _checkarea = nullptr;
    _cliparea = nullptr;
    _clippnt = nullptr;
    _mouhiddenlevel = -1;
    _mouhidarea0 = {0, 0, 0, 0, 0};
    _mouinhidarea = _mouautohidden = _moufrozenlevel = _moureentrancecnt = 0;
    mou__checkinhidarea0p = mou__checkinhidareap = nullptr;
    mou__hidep = mou__showp = nullptr;
    _lastkey = 0;
    _lastxkey = {0, 0, 0};
}

// The player's start-up: link, init (standard, mode 3), select.
inline int16_t start_hanlib(int16_t mode = 3) {
    linkhan(_stdhan_EGA_all_link);
    inithan(initstdhan, mode, nullptr, nullptr);
    // The driver is chosen from _hanmode, which reset_hanlib leaves at 0, so this call has to come
    // after inithan.
    selecthan(_all_select, _autoselect(_hanmode));
    // reset_hanlib cleared _errorcode, so 0 here means that the start-up left no error.
    return _errorcode;
}

// Base for tests that need the machine and the library in a known state. It does not start the
// library; a derived SetUp calls this one first and then start_hanlib if it needs graphics.
class HanlibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset();
        reset_hanlib();
    }
    // Library globals outlive the test object, so pointers to a test's windows or hooks must not
    // stay in them.
    void TearDown() override { reset_hanlib(); }
};

// ------------------------------------------------------------ the adapter

inline uint8_t gc_register(uint8_t index) {
    // Selects the register through the index port and reads it through the data port one above.
    // The index stays selected afterwards, but the register's value is not changed.
    outportb(0x3CE, index);
    return inportb(0x3CF);
}

inline uint8_t seq_register(uint8_t index) {
    outportb(0x3C4, index);
    return inportb(0x3C5);
}

// The four planes of the 640x480 screen: plane p at [p * 38400 + offset].

inline Planes read_planes() {
    // Four planes of 38400 bytes, 80 bytes for each of 480 rows.
    Planes planes(4 * kPlaneBytes);
    for (int p = 0; p < 4; p++) {
        // Display memory shows one plane at a time to reads. The word puts p in graphics
        // controller register 4, so plane 2 is 0x0204.
        outport(0x3CE, (unsigned)(p << 8) | 4);
        peekbytes(planes.data() + p * kPlaneBytes, 0xA000, 0, kPlaneBytes);
    }
    // Reads go back to plane 0, the default that the register tests expect.
    outport(0x3CE, 0x0004);
    return planes;
}

inline void write_planes(const Planes &planes) {
    for (int p = 0; p < 4; p++) {
        // The sequencer's map mask lets only plane p take the write: for plane 2 the word is
        // 0x0402. The graphics controller must be at its defaults, or the bytes would be changed
        // on their way into memory.
        outport(0x3C4, (unsigned)(1 << (p + 8)) | 2);
        pokebytes(0xA000, 0, planes.data() + p * kPlaneBytes, kPlaneBytes);
    }
    // All four planes are enabled again; otherwise later writes would reach only plane 3.
    outport(0x3C4, 0x0F02);
}

// A screen of pseudo-random pixels, different for each seed.
inline Planes pattern_planes(uint32_t seed) {
    Planes planes(4 * kPlaneBytes);
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same screen in each run and a
    // failure can be repeated.
    uint32_t s = seed * 2654435761u + 12345u;
    for (auto &b : planes) {
        s = s * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator with a power-of-two modulus
        // repeat after short periods.
        b = (uint8_t)(s >> 24);
    }
    return planes;
}

inline int pixel_of(const Planes &planes, int x, int y) {
    // The leftmost pixel is the top bit of its byte: (13, 2) is byte 2 * 80 + 1 = 161, bit 7 - 5 =
    // 2. There is no range check, so x must be 0 to 639 and y 0 to 479.
    int off = y * 80 + (x >> 3), bit = 7 - (x & 7), c = 0;
    for (int p = 0; p < 4; p++)
        c |= ((planes[p * kPlaneBytes + off] >> bit) & 1) << p;
    return c;
}

inline void set_pixel_of(Planes &planes, int x, int y, int c) {
    int off = y * 80 + (x >> 3), bit = 7 - (x & 7);
    for (int p = 0; p < 4; p++) {
        uint8_t &b = planes[p * kPlaneBytes + off];
        // Clears the pixel's bit before setting it, so a colour bit of 0 erases the old one, and
        // the other seven pixels of the byte stay.
        b = (uint8_t)((b & ~(1 << bit)) | (((c >> p) & 1) << bit));
    }
}

// Where the first difference between two screens lies, for messages.
inline std::string first_difference(const Planes &a, const Planes &b) {
    // Goes row by row from the top left, so the reported pixel is the topmost difference and the
    // leftmost one on its row. The value from a is printed first, which in expect_screen is the
    // actual screen.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (pixel_of(a, x, y) != pixel_of(b, x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(pixel_of(a, x, y)) + " vs " +
                       std::to_string(pixel_of(b, x, y));
    return "none";
}
