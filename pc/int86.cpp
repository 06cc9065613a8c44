// The software interrupts the system calls: INT 10h (the video BIOS of the
// adapter), INT 16h (the keyboard BIOS) and INT 21h AH=40h (DOS write to a
// handle). Any other call leaves the registers as they were and sets carry.

#include "pc/internal.h"
#include "pc/vga.h"

int int86x(int intno, union REGS *in, union REGS *out, struct SREGS *segs) {
    pc::detail::platform_call(pc::kPortCost);
    REGS r = *in;
    r.x.cflag = 0;
    r.x.flags &= static_cast<uint16_t>(~(FLAG_CARRY | FLAG_ZERO));
    switch (intno) {
    case 0x10:
        pc::vga::bios_interrupt(r, segs);
        break;
    case 0x16:
        pc::detail::keyboard_interrupt(r);
        break;
    case 0x21:
        if (r.h.ah == 0x40 && segs && (segs->buffer || r.x.cx == 0)) {
            int n = dos_write(r.x.bx, segs->buffer, r.x.cx);
            if (n >= 0) {
                r.x.ax = static_cast<uint16_t>(n);
            } else {
                r.x.ax = 6; // invalid handle
                r.x.cflag = 1;
            }
        } else {
            r.x.cflag = 1;
        }
        break;
    default:
        r.x.cflag = 1;
        break;
    }
    if (r.x.cflag) r.x.flags |= FLAG_CARRY;
    *out = r;
    return out->x.ax;
}

int int86(int intno, union REGS *in, union REGS *out) {
    return int86x(intno, in, out, nullptr);
}
