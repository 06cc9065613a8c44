// Text output on arbitrary Johab bytes: hputsnxy, hprintfxy and hputch in the
// player's build of the library, started as the player starts it.
//
// Input: four bytes of settings, then the text.
//   byte 0  bits 0-1 the window: the default one, a small one inside the
//           screen, one on the bottom right corner, one of a single cell;
//           bit 2 transparent glyphs; bits 3-6 flip _noctrlcode,
//           _clearblank, _islinefeednewline, _allowhan1stcursormove;
//           bit 7 the text goes through hputch as well, byte by byte
//   byte 1  x (signed) and byte 2 y (signed) of hputsnxy
//   byte 3  bits 0-1 textjustify; bits 2-7 n (63 = the whole string)
//
// Checked: the cursor that hputch moves stays inside a window that holds a
// double-byte cell, and text output takes no far memory.
#include <cstdint>
#include <cstring>
#include <vector>

#include "hanlib/hanlib.h"
#include "tests/fuzz/machine_support.h"

namespace {

struct Corners {
    int16_t left, top, right, bottom;
};
const Corners kWindows[4] = {
    {0, 0, 639, 479}, // the default window's extent
    {100, 300, 339, 379},
    {600, 460, 639, 479},
    {312, 232, 319, 247},
};

window_t win;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    const uint8_t options = data[0];
    // Bytes 1 and 2 as signed values, -128 to 127.
    const int16_t x = (int16_t)(data[1] - (data[1] & 0x80) * 2);
    const int16_t y = (int16_t)(data[2] - (data[2] & 0x80) * 2);
    const int16_t justify = (int16_t)(data[3] & 3);
    const int16_t n = (int16_t)((data[3] >> 2) == 63 ? -1 : (data[3] >> 2));
    std::vector<char> text(data + 4, data + size);
    text.push_back('\0');

    fuzz::fresh_machine();
    int exited = fuzz::run_program([&] {
        start_player_display();
        fuzz::check(_errorcode == 0, "the library did not start");
        const Corners &c = kWindows[options & 3];
        if ((options & 3) != 0) {
            fuzz::check(hsetwindowpxy(&win, c.left, c.top, c.right, c.bottom, 15, 7, _CW) == 0,
                        "the window was refused");
            _CW = &win;
        }
        if (options & 0x04) hsetoutputmode(&_putORfont16);
        if (options & 0x08) _noctrlcode = !_noctrlcode;
        if (options & 0x10) _clearblank = !_clearblank;
        if (options & 0x20) _islinefeednewline = !_islinefeednewline;
        if (options & 0x40) _allowhan1stcursormove = !_allowhan1stcursormove;
        _CW->textjustify = justify;

        hputsnxy(x, y, n, text.data());
        hprintfxy(-1, -1, "%.200s", text.data());
        if (options & 0x80) {
            hgotoxy(1, 1);
            for (size_t i = 0; i + 1 < text.size(); i++) {
                hputch((unsigned char)text[i]);
                if (_CW->width >= 16 && _CW->height >= 16) {
                    fuzz::check(_CW->apx >= _CW->left && _CW->apx <= _CW->right,
                                "the cursor left the window sideways");
                    fuzz::check(_CW->apy >= _CW->top && _CW->apy <= _CW->bottom,
                                "the cursor left the window up or down");
                }
            }
        }
        fuzz::check(pc::heap_in_use() == 0, "text output kept far memory");
    });
    fuzz::check(exited < 0, "text output called exit");
    return 0;
}
