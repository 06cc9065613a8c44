// The display adapter: EGA/VGA planes, latches and registers, the DAC, the
// input status register, Hercules and CGA memory, and the video ROM; and the
// video BIOS (INT 10h) that answers as the chosen adapter would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc::vga {

// Fresh adapter of the given kind: memory cleared, text mode 3, default
// palette registers and DAC, registers at their power-on values; claims its
// ports (register_ports) and fills the video fields of the BIOS data area
// (equipment word 0040:0010, mode 0040:0049, CRT base 0040:0063).
void reset(Adapter adapter);

// Display memory and ROM, by linear address (segment * 16 + offset):
// 0xA0000-0xBFFFF display memory, 0xC0000-0xC7FFF video ROM.
uint8_t mem_read(uint32_t linear);
void mem_write(uint32_t linear, uint8_t value);

// Runs of `n` bytes from `linear` on, each a full access in ascending order
// (the string moves behind pokebytes, pokefill and peekbytes).
void mem_write_run(uint32_t linear, const uint8_t *src, size_t n);
void mem_fill_run(uint32_t linear, uint8_t value, size_t n);
void mem_read_run(uint32_t linear, uint8_t *dst, size_t n);

// Vertical refresh of the current mode in Hz (60 in 640x480, 70 otherwise;
// the Hercules card's as its CRT controller is programmed).
double refresh_hz();

// INT 10h.
void bios_interrupt(REGS &regs, SREGS *segs);

// Inspection of the EGA/VGA card for tests and tools: no latches are loaded,
// no time passes.
uint8_t plane_byte(unsigned plane, unsigned offset); // plane 0-3, offset in the plane
uint8_t sequencer_register(unsigned index);
uint8_t graphics_register(unsigned index);
uint8_t attribute_register(unsigned index);       // 0-15 palette, 0x10-0x14 the others
std::array<uint8_t, 3> dac_entry(unsigned index); // 6-bit red, green, blue
uint32_t latches();                               // plane k in bits 8k..8k+7
uint8_t pel_mask();

} // namespace pc::vga
