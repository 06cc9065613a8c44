// vgadraw: draws a test picture through the adapter the way a planar driver
// does, then waits for a key.
//
// The picture, in mode 0x12 (640 x 480, 16 colours):
// - rows 0-239: sixteen colour bars 40 pixels wide, colour c at x 40c to
//   40c + 39, filled with set/reset (every write takes the Set/Reset colour);
// - rows 240-479: black, with a diagonal two pixels wide in colour 15 from
//   (0, 240) to (479, 479), pixel by pixel in write mode 2 under a one-bit
//   bit mask, each byte read first so that its other pixels keep their colour.

#include "pc/dos.h"

const dos_program_info dos_program = {"vgadraw", "",
                                      "draws colour bars and a diagonal through the VGA"};

namespace {

void gc(unsigned index, unsigned value) {
    outport(0x3CE, index | value << 8);
}

void put_pixel(int x, int y, unsigned colour) {
    unsigned off = static_cast<unsigned>(y * 80 + x / 8);
    gc(8, 0x80u >> (x % 8));
    (void)peekb(0xA000, off); // load the latches
    pokeb(0xA000, off, static_cast<uint8_t>(colour));
}

} // namespace

int dos_main(int, char **) {
    REGS r{};
    r.x.ax = 0x0012;
    int86(0x10, &r, &r);

    gc(1, 0x0F); // enable set/reset on all planes
    for (unsigned c = 0; c < 16; ++c) {
        gc(0, c);
        for (unsigned y = 0; y < 240; ++y)
            pokefill(0xA000, y * 80 + c * 5, 0xFF, 5);
    }
    gc(0, 0x00);
    gc(1, 0x00);

    gc(5, 0x02); // write mode 2
    for (int k = 0; k < 240; ++k) {
        put_pixel(2 * k, 240 + k, 15);
        put_pixel(2 * k + 1, 240 + k, 15);
    }
    gc(5, 0x00);
    gc(8, 0xFF);

    getch();

    r.x.ax = 0x0003;
    int86(0x10, &r, &r);
    return 0;
}
