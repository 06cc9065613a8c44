// The video BIOS (INT 10h) and the video fields of the BIOS data area, each
// answering as the chosen adapter's firmware would:
//
// - vga: the modes below, palette and DAC functions, EGA information (256 KB,
//   colour, switches 9), display combination code 8, "Z449" in its ROM.
// - ega / ega64: a colour EGA with 256 or 64 KB on an enhanced colour display
//   (switches 9); no modes beyond 0x10, only the palette set functions, no
//   display combination function.
// - egamono: an EGA on a monochrome display (switches 0x0B, BH = 1): mode 7.
// - hercules: the motherboard BIOS with a monochrome adapter: mode 7 and the
//   mode query only; the EGA functions leave the registers as they were.
// - none: no video BIOS: every call leaves the registers as they were.
//
// Functions: 00h set mode (AL bit 7: keep memory), 05h select page, 0Fh get
// mode, 10h palette (00h, 01h, 02h, 03h; VGA also 07h, 08h, 09h, 10h, 12h,
// 15h, 17h), 12h BL=10h EGA information, 1A00h display combination.
// Modes: 2 and 3 (80 x 25 colour text), 6 (640 x 200, 2 colours), 7 (80 x 25
// monochrome text), 0x0D, 0x0E, 0x10 (640 x 350, 16 colours, two pages),
// 0x12 (640 x 480, 16 colours, VGA) and 0x13 (320 x 200, 256 colours, VGA).
// Other modes are ignored, as are modes the adapter cannot show.

#include <algorithm>
#include <cstring>

#include "pc/vga.h"
#include "pc/vga_internal.h"

namespace pc::vga {

namespace {

constexpr std::array<ModeDef, 9> kModes = {{
    {0x02, Layout::text, 80, 25, 0, 0, 0, false, 0x1000, 8, 16, kRaster400},
    {0x03, Layout::text, 80, 25, 0, 0, 0, false, 0x1000, 8, 16, kRaster400},
    {0x06, Layout::cga2, 80, 25, 640, 200, 80, false, 0x4000, 1, 8, kRaster400},
    {0x07, Layout::text, 80, 25, 0, 0, 0, true, 0x1000, 8, 14, kRaster400},
    {0x0D, Layout::planar16, 40, 25, 320, 200, 40, false, 0x2000, 8, 8, kRaster400},
    {0x0E, Layout::planar16, 80, 25, 640, 200, 80, false, 0x4000, 4, 8, kRaster400},
    {0x10, Layout::planar16, 80, 25, 640, 350, 80, false, 0x8000, 2, 14, kRaster350},
    {0x12, Layout::planar16, 80, 30, 640, 480, 80, false, 0xA000, 1, 16, kRaster480},
    {0x13, Layout::chain256, 40, 25, 320, 200, 320, false, 0xFA00, 1, 8, kRaster400},
}};

const ModeDef *find_mode(uint8_t mode) {
    for (const auto &m : kModes)
        if (m.mode == mode) return &m;
    return nullptr;
}

bool supports(Adapter a, uint8_t mode) {
    switch (a) {
    case Adapter::vga:
        return true;
    case Adapter::ega:
    case Adapter::ega64:
        return mode != 0x07 && mode != 0x12 && mode != 0x13;
    case Adapter::egamono:
    case Adapter::hercules:
        return mode == 0x07;
    case Adapter::none:
        return false;
    }
    return false;
}

// EGA switch settings: an enhanced colour display, or a monochrome one.
uint8_t switches(Adapter a) {
    return a == Adapter::egamono ? 0x0B : 0x09;
}

void put16(unsigned offset, uint16_t v) {
    uint8_t *bda = bios_data_area();
    bda[offset] = static_cast<uint8_t>(v & 0xFF);
    bda[offset + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get16(unsigned offset) {
    const uint8_t *bda = bios_data_area();
    return static_cast<uint16_t>(bda[offset] | bda[offset + 1] << 8);
}

// Pages a mode has on this adapter.
unsigned page_count(const ModeDef &m) {
    if (m.layout != Layout::planar16) return m.pages;
    unsigned plane_bytes = card().memory_kb() * 1024u / 4u;
    unsigned fit = plane_bytes / m.page_size;
    return std::max(1u, std::min<unsigned>(m.pages, fit));
}

void write_data_area(const ModeDef &m, bool keep) {
    uint8_t *bda = bios_data_area();
    bda[0x49] = m.mode;
    put16(0x4A, m.columns);
    put16(0x4C, m.page_size);
    put16(0x4E, 0);
    std::memset(bda + 0x50, 0, 16); // cursor positions of the eight pages
    put16(0x60, m.mono ? 0x0B0C : 0x0607);
    bda[0x62] = 0;
    put16(0x63, m.mono ? 0x3B4 : 0x3D4);
    bda[0x65] = m.layout == Layout::cga2 ? 0x1E : 0x29;
    bda[0x66] = m.layout == Layout::cga2 ? 0x3F : 0x30;
    Adapter a = card().adapter();
    if (a == Adapter::hercules || a == Adapter::none) return;
    bda[0x84] = static_cast<uint8_t>(m.rows - 1);
    put16(0x85, m.char_height);
    uint8_t memory = card().memory_kb() == 64 ? 0x00 : 0x60;
    bda[0x87] = static_cast<uint8_t>((keep ? 0x80 : 0) | memory | (m.mono ? 0x02 : 0));
    bda[0x88] = switches(a);
    if (a == Adapter::vga) bda[0x89] = 0x11;
}

void set_mode(uint8_t al) {
    const uint8_t mode = al & 0x7F;
    const bool keep = al & 0x80;
    const Adapter a = card().adapter();
    const ModeDef *m = find_mode(mode);
    if (!m || !supports(a, mode)) return;
    if (a == Adapter::hercules)
        hercules().text_mode(keep);
    else
        card().program_mode(*m, keep);
    write_data_area(*m, keep);
}

void select_page(uint8_t page) {
    if (!card().has_card()) return;
    const ModeDef &m = card().mode();
    if (m.mode == 0 || page >= page_count(m)) return;
    uint8_t *bda = bios_data_area();
    bda[0x62] = page;
    const unsigned offset = page * m.page_size;
    put16(0x4E, static_cast<uint16_t>(offset));
    card().set_display_start(static_cast<uint16_t>(m.layout == Layout::text ? offset / 2 : offset));
}

void palette(REGS &r, SREGS *segs) {
    Card &c = card();
    const bool vga = c.is_vga();
    auto *buffer = segs ? static_cast<uint8_t *>(segs->buffer) : nullptr;
    switch (r.h.al) {
    case 0x00: // set one palette register
        if (r.h.bl < 16) c.set_attribute(r.h.bl, r.h.bh);
        break;
    case 0x01:
        c.set_attribute(0x11, r.h.bh);
        break; // overscan
    case 0x02: // all 16 and the overscan
        if (!buffer) break;
        for (unsigned i = 0; i < 16; ++i)
            c.set_attribute(i, buffer[i]);
        c.set_attribute(0x11, buffer[16]);
        break;
    case 0x03: { // blink or intensity
        uint8_t mode = c.attribute(0x10);
        c.set_attribute(0x10, r.h.bl ? (mode | 0x08) : (mode & ~0x08));
        break;
    }
    case 0x07:
        if (vga && r.h.bl < 0x15) r.h.bh = c.attribute(r.h.bl);
        break;
    case 0x08:
        if (vga) r.h.bh = c.attribute(0x11);
        break;
    case 0x09:
        if (!vga || !buffer) break;
        for (unsigned i = 0; i < 16; ++i)
            buffer[i] = c.attribute(i);
        buffer[16] = c.attribute(0x11);
        break;
    case 0x10:
        if (vga) c.set_dac(r.x.bx & 0xFF, r.h.dh, r.h.ch, r.h.cl);
        break;
    case 0x12:
        if (!vga || !buffer) break;
        for (size_t i = 0; i < r.x.cx; ++i)
            c.set_dac((r.x.bx + i) & 0xFF, buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]);
        break;
    case 0x15:
        if (vga) {
            auto e = c.dac(r.x.bx & 0xFF);
            r.h.dh = e[0], r.h.ch = e[1], r.h.cl = e[2];
        }
        break;
    case 0x17:
        if (!vga || !buffer) break;
        for (size_t i = 0; i < r.x.cx; ++i) {
            auto e = c.dac((r.x.bx + i) & 0xFF);
            std::memcpy(buffer + 3 * i, e.data(), 3);
        }
        break;
    default:
        break;
    }
}

} // namespace

void bios_power_on(Adapter a) {
    // Equipment word bits 4-5: 10 = 80 x 25 colour, 11 = monochrome, 00 = an
    // EGA/VGA-class card or none.
    uint16_t equipment = get16(0x10) & ~0x0030u;
    switch (a) {
    case Adapter::vga:
    case Adapter::ega:
    case Adapter::ega64:
        equipment |= 0x0020;
        break;
    case Adapter::egamono:
    case Adapter::hercules:
        equipment |= 0x0030;
        break;
    case Adapter::none:
        break;
    }
    put16(0x10, equipment);
    if (a == Adapter::none) return;
    bool mono = a == Adapter::egamono || a == Adapter::hercules;
    set_mode(mono ? 0x07 : 0x03);
}

void bios_interrupt(REGS &r, SREGS *segs) {
    const Adapter a = card().adapter();
    if (a == Adapter::none) return;
    const uint8_t *bda = bios_data_area();
    switch (r.h.ah) {
    case 0x00:
        set_mode(r.h.al);
        break;
    case 0x05:
        select_page(r.h.al);
        break;
    case 0x0F:
        r.h.al = static_cast<uint8_t>(bda[0x49] | (card().has_card() ? (bda[0x87] & 0x80) : 0));
        r.h.ah = bda[0x4A];
        r.h.bh = bda[0x62];
        break;
    case 0x10:
        if (card().has_card()) palette(r, segs);
        break;
    case 0x12:
        if (card().has_card() && r.h.bl == 0x10) {
            r.h.bh = a == Adapter::egamono ? 1 : 0;
            r.h.bl = card().memory_kb() == 64 ? 0 : 3;
            r.h.ch = 0;
            r.h.cl = switches(a);
        }
        break;
    case 0x1A:
        if (a == Adapter::vga && r.h.al == 0x00) {
            r.h.al = 0x1A;
            r.h.bl = 0x08; // VGA with an analog colour display
            r.h.bh = 0x00;
        }
        break;
    default:
        break;
    }
}

} // namespace pc::vga
