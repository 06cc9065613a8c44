// The Hercules graphics card: a monochrome text adapter with 64 KB of memory
// at B000 (the upper 32 KB at B800 only once the configuration switch port
// enables it), a 6845 CRT controller at 0x3B4/0x3B5, the mode control port
// 0x3B8, the configuration port 0x3BF and the status port 0x3BA, whose bit 7
// is low during vertical sync; a plain monochrome adapter has no such bit,
// which is how programs tell the two apart.
//
// The beam timing follows the CRT controller as programmed: 16 dots a
// character at 16 MHz in graphics, 9 at 16.257 MHz in text, (R0 + 1)
// characters a line, (R4 + 1) x (R9 + 1) + R5 lines a frame, the sync pulse
// 16 lines from row R7. The text mode of the BIOS gives 18.4 kHz and 49.8 Hz;
// the 640x400 graphics set-up of the display library 20 kHz and 47.4 Hz.
//
// The screen: in graphics mode (mode control bit 1, allowed by configuration
// bit 0) R1 x 16 by R6 x (R9 + 1) pixels, row y at bank y mod (R9 + 1) (8 KB
// apart) of the page that mode control bit 7 selects (B000 or B800), set
// pixels white; in text mode nothing (text is not drawn).

#include <algorithm>

#include "pc/vga_internal.h"

namespace pc::vga {

namespace {

Hercules g_herc;

// The monochrome text mode: 80 x 25 characters of 9 x 14 dots.
constexpr std::array<uint8_t, 16> kTextCrtc = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                               0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};

Raster text_raster() {
    return {16257000, 98 * 9, 80 * 9, 26 * 14 + 6, 25 * 14, 25 * 14, 16};
}

} // namespace

Hercules &hercules() {
    return g_herc;
}

void Hercules::reset() {
    beam_ = Beam{};
    mem_.fill(0);
    mode_ = 0;
    config_ = 0;
    index_ = 0;
    crtc_.fill(0);
    std::copy(kTextCrtc.begin(), kTextCrtc.end(), crtc_.begin());
    update_raster();
}

void Hercules::text_mode(bool keep) {
    host()->mode_changing();
    crtc_.fill(0);
    std::copy(kTextCrtc.begin(), kTextCrtc.end(), crtc_.begin());
    mode_ = 0x28; // text, display on, blink
    if (!keep)
        for (size_t i = 0; i < 0x8000; i += 2)
            mem_[i] = 0x20, mem_[i + 1] = 0x07;
    update_raster();
    touch();
}

// B000-B7FF always; B800-BFFF once the configuration enables the upper page.
bool Hercules::mapped(uint32_t linear) const {
    return linear >= 0xB0000 && (linear < 0xB8000 || (linear < 0xC0000 && (config_ & 0x02)));
}

uint8_t Hercules::mem_read(uint32_t linear) const {
    return mapped(linear) ? mem_[linear - 0xB0000] : 0xFF;
}

void Hercules::mem_write(uint32_t linear, uint8_t value) {
    if (!mapped(linear)) return;
    mem_[linear - 0xB0000] = value;
    touch();
}

// The beam follows every change of the registers at once, and the next
// retrace is announced from the new raster.
void Hercules::update_raster() {
    const bool gfx = mode_ & 0x02;
    const uint32_t dpc = gfx ? 16 : 9;
    const uint32_t rows = (crtc_[9] & 0x1F) + 1u;
    Raster r{gfx ? 16000000u : 16257000u,
             (crtc_[0] + 1u) * dpc,
             crtc_[1] * dpc,
             ((crtc_[4] & 0x7F) + 1u) * rows + (crtc_[5] & 0x1F),
             (crtc_[6] & 0x7F) * rows,
             (crtc_[7] & 0x7F) * rows,
             16};
    bool sane = r.dots_per_line >= 2 * dpc && r.active_dots > 0 &&
                r.active_dots < r.dots_per_line && r.lines >= 32 && r.active_lines > 0 &&
                r.active_lines <= r.vsync_start && r.vsync_start + r.vsync_lines <= r.lines;
    const Raster next = sane ? r : text_raster();
    if (next == beam_.raster()) return;
    beam_.set_raster(next);
    schedule_retrace();
}

uint8_t Hercules::port_in(unsigned port) {
    if (port >= 0x3B0 && port <= 0x3B7) {
        // Of the 6845's registers only the cursor and light pen ones read back.
        if ((port & 1) && index_ >= 14 && index_ < 18) return crtc_[index_];
        return 0xFF;
    }
    if (port == 0x3BA) {
        unsigned f = beam_.poll();
        return static_cast<uint8_t>((f & Beam::kBlank ? 0x01 : 0) | (f & Beam::kVsync ? 0 : 0x80));
    }
    return 0xFF; // mode control and configuration are write-only
}

void Hercules::port_out(unsigned port, uint8_t value) {
    if (port >= 0x3B0 && port <= 0x3B7) {
        if (!(port & 1)) {
            index_ = value & 0x1F;
        } else if (index_ < 18) {
            crtc_[index_] = value;
            update_raster();
            touch();
        }
        return;
    }
    if (port == 0x3B8 || port == 0x3BF) {
        bool was = graphics();
        uint8_t next_mode = port == 0x3B8 ? value : mode_;
        uint8_t next_config = port == 0x3BF ? (value & 0x03) : config_;
        bool will = (next_mode & 0x02) && (next_config & 0x01);
        if (was != will) host()->mode_changing();
        mode_ = next_mode;
        config_ = next_config;
        update_raster();
        touch();
    }
}

Screen Hercules::render() const {
    Screen s;
    if (!graphics()) return s;
    const unsigned rows = (crtc_[9] & 0x1F) + 1u;
    const unsigned bytes = crtc_[1] * 2u;
    s.width = static_cast<int>(std::min(crtc_[1] * 16u, 720u));
    s.height = static_cast<int>(std::min((crtc_[6] & 0x7Fu) * rows, 400u));
    if (s.width == 0 || s.height == 0) return Screen{};
    s.rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    if (!(mode_ & 0x08)) return s; // display off
    const unsigned base = (mode_ & 0x80) ? 0x8000 : 0;
    uint8_t *out = s.rgb.data();
    for (unsigned y = 0; y < static_cast<unsigned>(s.height); ++y) {
        unsigned row = base + (y % rows) * 0x2000 + (y / rows) * bytes;
        for (unsigned x = 0; x < static_cast<unsigned>(s.width); ++x, out += 3)
            if (mem_[(row + x / 8) & 0xFFFF] >> (7 - x % 8) & 1) out[0] = out[1] = out[2] = 0xFF;
    }
    return s;
}

} // namespace pc::vga
