// Power-on: the machine's core first, then memory, the BIOS's own timer
// handler, the devices (each claims its ports and fills its part of the BIOS
// data area) and, last, the BIOS clock from the tick count they leave.

#include "pc/internal.h"
#include "pc/vga.h"

namespace pc {

void reset(const Config &config) {
    detail::machine_reset(config);
    detail::ram_reset();
    detail::memory_reset();
    uint8_t *bda = bios_data_area();
    bda[0x13] = 640 & 0xFF; // conventional memory in KB
    bda[0x14] = 640 >> 8;
    *vector_entry(8) = &bios_timer_handler;

    vga::reset(config.adapter);
    detail::keyboard_reset();
    detail::mpu401_reset(config.mpu_base);
    detail::heap_reset(config);
    detail::shown_reset();
    detail::bios_clock_reset();
}

} // namespace pc
