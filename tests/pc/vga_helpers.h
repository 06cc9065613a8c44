// Helpers for the adapter tests: a machine reset with a chosen adapter, mode
// setting, register writes the way drivers do them, and plane access.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace vgatest {

inline void reset_with(pc::Adapter adapter) {
    pc::Config config;
    config.adapter = adapter;
    pc::reset(config);
}

inline REGS int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                  SREGS *segs = nullptr) {
    REGS r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    int86x(0x10, &r, &r, segs);
    return r;
}

inline void set_mode(uint8_t mode) {
    int10(mode);
}

// The Hercules card's 640 x 400 graphics as a display library programs it:
// graphics allowed, graphics mode with the display still off, then the CRT
// controller (800 dots a line, 422 lines, sync from line 404).
inline void hercules_graphics_setup() {
    const uint8_t crtc[12] = {0x31, 0x28, 0x29, 0x08, 0x68, 0x02,
                              0x64, 0x65, 0x02, 0x03, 0x02, 0x01};
    outportb(0x3BF, 0x01);
    outportb(0x3B8, 0x02);
    for (uint8_t i = 0; i < 12; ++i) {
        outportb(0x3B4, i);
        outportb(0x3B5, crtc[i]);
    }
}

// Sequencer and graphics controller: index in the low byte, data in the high.
inline void seq(uint8_t index, uint8_t value) {
    outport(0x3C4, index | value << 8);
}
inline void gc(uint8_t index, uint8_t value) {
    outport(0x3CE, index | value << 8);
}

// Puts the four plane bytes at `offset` through the map mask (write mode 0,
// replace), then restores the default map mask.
inline void put_planes(unsigned offset, std::array<uint8_t, 4> planes) {
    for (unsigned p = 0; p < 4; ++p) {
        seq(2, static_cast<uint8_t>(1u << p));
        pokeb(0xA000, offset, planes[p]);
    }
    seq(2, 0x0F);
}

inline std::array<uint8_t, 4> planes_at(unsigned offset) {
    return {pc::vga::plane_byte(0, offset), pc::vga::plane_byte(1, offset),
            pc::vga::plane_byte(2, offset), pc::vga::plane_byte(3, offset)};
}

// The colour of pixel (x, y) in a 640-wide 16-colour mode, from the planes.
inline unsigned pixel(int x, int y) {
    unsigned off = static_cast<unsigned>(y * 80 + x / 8), bit = 7 - x % 8, c = 0;
    for (unsigned p = 0; p < 4; ++p)
        c |= (pc::vga::plane_byte(p, off) >> bit & 1u) << p;
    return c;
}

inline std::array<uint8_t, 3> rgb_at(const pc::Screen &s, int x, int y) {
    size_t i = (static_cast<size_t>(y) * s.width + x) * 3;
    return {s.rgb[i], s.rgb[i + 1], s.rgb[i + 2]};
}

inline uint8_t widen(uint8_t v6) {
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

} // namespace vgatest
