// Conventional memory, 640 KB, with the BIOS data area at 0x400: storage that
// every part of the PC reads and writes, with no device behind it.

#include "pc/internal.h"

namespace pc {

namespace detail {

std::array<uint8_t, kConventionalBytes> conventional_ram;

uint8_t *conventional_memory() {
    return conventional_ram.data();
}

void ram_reset() {
    // Still as the program loaded it (all zero) at the first reset: clearing
    // it would only make the kernel give every page of it.
    static bool pristine = true;
    if (!pristine) conventional_ram.fill(0);
    pristine = false;
}

} // namespace detail

uint8_t *bios_data_area() {
    return detail::conventional_ram.data() + 0x400;
}

} // namespace pc
