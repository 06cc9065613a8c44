// Wiring between the machine's own files (machine, power, RAM, memory, the
// BIOS clock, keyboard, MPU-401, heap, int86). Nothing outside pc/*.cpp includes this.
#pragma once

#include <array>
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
// While held, platform calls cost nothing and deliver nothing: what the
// program does for its surroundings alone (dos_keep_state) is no time of its.
void hold_time(bool held);
bool time_held();

// Conventional memory, 0x00000-0x9FFFF (the BIOS data area at 0x400): plain
// storage (ram.cpp), read and written through the memory map (memory.cpp).
inline constexpr uint32_t kConventionalBytes = 0xA0000;
extern std::array<uint8_t, kConventionalBytes> conventional_ram;
uint8_t *conventional_memory();
void ram_reset();    // all zero
void memory_reset(); // the memory map's own state

// The core of the machine at power-on: time 0, the timer and interrupt
// controller (their ports claimed), every vector an IRET, no events, no
// ports of devices, no host.
void machine_reset(const Config &config);
// The BIOS's clock: dos_clock counts from the tick count found now.
void bios_clock_reset();

// Device resets, called by pc::reset in this order after the machine's core
// and memory.
void keyboard_reset();
// The prompt states: none kept, none pending, none attached, none given back.
void prompt_states_reset();
// A new prompt told: the state handed before it is its own.
void prompt_state_attach(uint64_t serial);
void mpu401_reset(unsigned base);
void heap_reset(const Config &config);
void shown_reset(); // no text sinks

// INT 16h.
void keyboard_interrupt(REGS &regs);

} // namespace pc::detail
