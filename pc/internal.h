// Wiring between the machine's own files (machine, memory, keyboard, MPU-401,
// heap, int86). Nothing outside pc/*.cpp includes this.
#pragma once

#include <cstdint>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc::detail {

// Entry of every platform call of the program: delivers a due IRQ0, lets
// `cost` counts pass, and ends the run when the time limit is reached (only
// on the main line, never inside a handler).
void platform_call(uint64_t cost);
// Delivers IRQ0 if it is pending and may be taken now.
void deliver_pending();

// Conventional memory, 0x00000-0x9FFFF (the BIOS data area at 0x400).
uint8_t *conventional_memory();
void memory_reset();

// Device resets, called by pc::reset in this order after the port table and
// memory are cleared.
void keyboard_reset();
void mpu401_reset(unsigned base);
void heap_reset(const Config &config);

// INT 16h.
void keyboard_interrupt(REGS &regs);

} // namespace pc::detail
