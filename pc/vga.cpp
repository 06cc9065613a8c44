// The EGA/VGA adapter: 256 KB of display memory in four planes behind the
// A000 window, the latches, the sequencer, the graphics controller with its
// write and read modes, the attribute controller's palette, the DAC, the CRT
// controller's start address and the input status register; CGA and text
// memory at B800 (B000 on a monochrome display) as plain bytes; the video
// ROM at C000. Also the routing of memory and ports to the chosen adapter and
// the screen the monitor shows.
//
// Simplifications, all invisible to the system's code:
// - Text and CGA memory is a plain 32 KB buffer, not planes 0 and 1 in
//   odd/even mode; the A000 window is always the planes, whatever the memory
//   map field of the Miscellaneous register says.
// - In 256-colour mode (chain 4) the byte at offset o lives in plane o & 3 at
//   address o & ~3, and the screen takes DAC entries straight from the bytes.
// - The attribute controller's palette address source bit (0x3C0 index bit 5)
//   does not blank the screen.
// - On the EGA, write mode 3 (reserved there) writes nothing; on the 64 KB
//   EGA each plane holds 16 KB and addresses wrap within it.
// - The DAC keeps separate read and write indexes, each with its own
//   component count; a write of either index port restarts its count.

#include <algorithm>
#include <cstring>

#include "pc/vga.h"
#include "pc/vga_internal.h"

namespace pc::vga {

namespace {

// A set of planes (bit k = plane k) as a mask over the four bytes of a cell.
constexpr std::array<uint32_t, 16> kExpand = [] {
    std::array<uint32_t, 16> e{};
    for (unsigned n = 0; n < 16; ++n)
        for (unsigned k = 0; k < 4; ++k)
            if (n >> k & 1) e[n] |= 0xFFu << (8 * k);
    return e;
}();

constexpr uint32_t spread(uint8_t b) {
    return b * 0x01010101u;
}

constexpr uint8_t widen(uint8_t v6) {
    return static_cast<uint8_t>((v6 & 0x3F) << 2 | (v6 & 0x3F) >> 4);
}

// The 6-bit intensities of an EGA colour rgbRGB (primary 2/3, secondary 1/3).
constexpr std::array<uint8_t, 3> ega_levels(uint8_t v) {
    auto level = [v](int primary, int secondary) {
        return static_cast<uint8_t>(21 * (2 * ((v >> primary) & 1) + ((v >> secondary) & 1)));
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

constexpr std::array<uint8_t, 16> kDefaultPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr std::array<uint8_t, 16> kMonoPalette = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                                  0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};

// The default 256-colour table: the 16 colours, 16 grays, then a wheel of 24
// hues at three saturations for each of three intensities, and 8 blacks.
using Dac = std::array<std::array<uint8_t, 3>, 256>;
Dac make_table256() {
    Dac t{};
    for (unsigned i = 0; i < 16; ++i)
        t[i] = ega_levels(kDefaultPalette[i]);
    constexpr std::array<uint8_t, 16> grays = {0,  5,  8,  11, 14, 17, 20, 24,
                                               28, 32, 36, 40, 45, 50, 56, 63};
    for (unsigned i = 0; i < 16; ++i)
        t[16 + i] = {grays[i], grays[i], grays[i]};
    // Levels from the lowest to the highest component of a hue.
    constexpr uint8_t levels[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
    };
    // The wheel in level numbers (red, green, blue): blue, magenta, red,
    // yellow, green, cyan and back towards blue.
    unsigned n = 32;
    for (const auto &intensity : levels) {
        for (const auto &l : intensity) {
            for (unsigned h = 0; h < 24; ++h) {
                unsigned seg = h / 4, step = h % 4;
                unsigned r = 0, g = 0, b = 0;
                switch (seg) {
                case 0:
                    r = step, g = 0, b = 4;
                    break; // blue -> magenta
                case 1:
                    r = 4, g = 0, b = 4 - step;
                    break; // magenta -> red
                case 2:
                    r = 4, g = step, b = 0;
                    break; // red -> yellow
                case 3:
                    r = 4 - step, g = 4, b = 0;
                    break; // yellow -> green
                case 4:
                    r = 0, g = 4, b = step;
                    break; // green -> cyan
                default:
                    r = 0, g = 4 - step, b = 4;
                    break; // cyan -> blue
                }
                t[n++] = {l[r], l[g], l[b]};
            }
        }
    }
    // 32 + 216 = 248: the last eight stay black.
    return t;
}

const Dac &table256() {
    static const Dac t = make_table256();
    return t;
}

Card g_card;

enum class Route : uint8_t { card, hercules, none };
Route route = Route::card;

uint8_t route_in(unsigned port) {
    switch (route) {
    case Route::card:
        return g_card.port_in(port);
    case Route::hercules:
        return (port >> 4) == 0x3B ? hercules().port_in(port) : 0xFF;
    default:
        return 0xFF;
    }
}

void route_out(unsigned port, uint8_t value) {
    switch (route) {
    case Route::card:
        g_card.port_out(port, value);
        break;
    case Route::hercules:
        if ((port >> 4) == 0x3B) hercules().port_out(port, value);
        break;
    default:
        break;
    }
}

} // namespace

Card &card() {
    return g_card;
}

// ------------------------------------------------------------------ reset
bool Card::has_card() const {
    return adapter_ == Adapter::vga || adapter_ == Adapter::ega || adapter_ == Adapter::ega64 ||
           adapter_ == Adapter::egamono;
}

void Card::reset(Adapter adapter) {
    adapter_ = adapter;
    mode_ = ModeDef{};
    clear_vram();
    text_.fill(0);
    latch_ = 0;
    addr_mask_ = adapter == Adapter::ega64 ? 0x3FFF : 0xFFFF;

    rom_.fill(0xFF);
    if (is_vga()) {
        std::fill(rom_.begin(), rom_.end(), 0);
        rom_[0] = 0x55, rom_[1] = 0xAA, rom_[2] = 0x40; // 32 KB
        std::memcpy(&rom_[0x39], "Z449", 4);
    } else if (has_card()) {
        std::fill(rom_.begin(), rom_.begin() + 0x4000, 0);
        rom_[0] = 0x55, rom_[1] = 0xAA, rom_[2] = 0x20; // 16 KB
    }

    misc_ = adapter == Adapter::egamono ? 0x66 : 0x67;
    seq_index_ = gc_index_ = crtc_index_ = 0;
    attr_index_ = 0x20;
    attr_flip_ = false;
    seq_.fill(0);
    gc_.fill(0);
    crtc_.fill(0);
    attr_.fill(0);
    dac_.fill({0, 0, 0});
    pel_mask_ = 0xFF;
    dac_write_ = dac_read_ = dac_wphase_ = dac_rphase_ = 0;
    dac_reading_ = false;
    recompute();
    // vga::reset schedules the retrace once both cards and the BIOS are reset.
    beam_.set_raster(kRaster400);
}

void Card::load_default_dac(bool full256) {
    dac_ = table256();
    if (!full256)
        for (unsigned i = 0; i < 64; ++i)
            dac_[i] = ega_levels(static_cast<uint8_t>(i));
}

void Card::program_mode(const ModeDef &m, bool keep) {
    host()->mode_changing();
    mode_ = m;
    auto set = [](auto &regs, std::initializer_list<uint8_t> values) {
        regs.fill(0);
        std::copy(values.begin(), values.end(), regs.begin());
    };
    const uint8_t *palette = kDefaultPalette.data();
    std::array<uint8_t, 16> identity{}, cga{};
    for (unsigned i = 0; i < 16; ++i)
        identity[i] = static_cast<uint8_t>(i);
    cga.fill(0x3F);
    cga[0] = 0;
    uint8_t attr_mode = 0x01;
    switch (m.layout) {
    case Layout::text:
        set(seq_, {0x03, 0x00, 0x03, 0x00, 0x02});
        set(gc_, {0, 0, 0, 0, 0, 0x10, static_cast<uint8_t>(m.mono ? 0x0A : 0x0E), 0x00, 0xFF});
        misc_ = m.mono ? 0x66 : 0x67;
        if (m.mono) palette = kMonoPalette.data();
        attr_mode = m.mono ? 0x0E : 0x0C;
        break;
    case Layout::cga2:
        set(seq_, {0x03, 0x01, 0x01, 0x00, 0x06});
        set(gc_, {0, 0, 0, 0, 0, 0x00, 0x0D, 0x00, 0xFF});
        misc_ = 0x63;
        palette = cga.data();
        break;
    case Layout::planar16:
        set(seq_, {0x03, static_cast<uint8_t>(m.width == 320 ? 0x09 : 0x01), 0x0F, 0x00, 0x06});
        set(gc_, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF});
        misc_ = m.height == 480 ? 0xE3 : m.height == 350 ? 0xA3 : 0x63;
        break;
    case Layout::chain256:
        set(seq_, {0x03, 0x01, 0x0F, 0x00, 0x0E});
        set(gc_, {0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF});
        misc_ = 0x63;
        palette = identity.data();
        attr_mode = 0x41;
        break;
    }
    attr_.fill(0);
    std::copy(palette, palette + 16, attr_.begin());
    attr_[0x10] = attr_mode;
    attr_[0x12] = 0x0F;
    attr_[0x13] = m.layout == Layout::text ? 0x08 : 0x00;
    attr_index_ = 0x20;
    attr_flip_ = false;

    crtc_.fill(0);
    crtc_[0x09] = static_cast<uint8_t>(m.char_height - 1);
    crtc_[0x0A] = static_cast<uint8_t>(m.char_height - 2);
    crtc_[0x0B] = static_cast<uint8_t>(m.char_height - 1);
    crtc_[0x13] = static_cast<uint8_t>(m.layout == Layout::text       ? m.columns / 2
                                       : m.layout == Layout::chain256 ? 40
                                                                      : m.bytes_per_line / 2);
    seq_index_ = gc_index_ = crtc_index_ = 0;

    if (is_vga()) {
        load_default_dac(m.layout == Layout::chain256);
        pel_mask_ = 0xFF;
    }
    if (!keep) {
        clear_vram();
        if (m.layout == Layout::text) {
            for (size_t i = 0; i < text_.size(); i += 2)
                text_[i] = 0x20, text_[i + 1] = 0x07;
        } else {
            text_.fill(0);
        }
    }
    beam_.set_raster(m.raster);
    schedule_retrace();
    recompute();
    touch();
}

void Card::set_display_start(uint16_t start) {
    crtc_[0x0C] = static_cast<uint8_t>(start >> 8);
    crtc_[0x0D] = static_cast<uint8_t>(start & 0xFF);
    touch();
}

void Card::set_attribute(unsigned index, uint8_t value) {
    if (index >= 0x15) return;
    attr_[index] = index < 16 ? (value & 0x3F) : value;
    touch();
}

void Card::set_dac(unsigned index, uint8_t r, uint8_t g, uint8_t b) {
    dac_[index & 0xFF] = {static_cast<uint8_t>(r & 0x3F), static_cast<uint8_t>(g & 0x3F),
                          static_cast<uint8_t>(b & 0x3F)};
    touch();
}

// ------------------------------------------------------ register state
void Card::recompute() {
    map_mask_ = kExpand[seq_[2] & 0x0F];
    set_reset_ = kExpand[gc_[0] & 0x0F];
    enable_sr_ = kExpand[gc_[1] & 0x0F];
    sr_and_esr_ = set_reset_ & enable_sr_;
    compare_ = kExpand[gc_[2] & 0x0F];
    care_ = kExpand[gc_[7] & 0x0F];
    rotate_ = gc_[3] & 0x07;
    function_ = (gc_[3] >> 3) & 0x03;
    read_shift_ = static_cast<uint8_t>(8 * (gc_[4] & 0x03));
    write_mode_ = gc_[5] & 0x03;
    read_mode_ = (gc_[5] >> 3) & 0x01;
    bit_mask8_ = gc_[8];
    bit_mask_ = spread(gc_[8]);
    chain4_ = is_vga() && (seq_[4] & 0x08);
    fast_ = write_mode_ == 0 && rotate_ == 0 && function_ == 0 && (gc_[1] & 0x0F) == 0 &&
            bit_mask8_ == 0xFF;
    // Write mode 3 is reserved on the EGA: its writes change nothing.
    if (write_mode_ == 3 && !is_vga()) map_mask_ = 0;
}

// ------------------------------------------------------ display memory
[[gnu::always_inline]] inline uint32_t Card::alu(uint32_t data) const {
    switch (function_) {
    case 0:
        return data;
    case 1:
        return data & latch_;
    case 2:
        return data | latch_;
    default:
        return data ^ latch_;
    }
}

namespace {
inline uint8_t rotate_right(uint8_t v, unsigned n) {
    return static_cast<uint8_t>((v >> n | v << (8 - n)) & 0xFF);
}
} // namespace

// The byte the write mode, rotation, set/reset, function and bit mask make
// of `value` for each plane, against the latches.
[[gnu::always_inline]] inline uint32_t Card::combine(uint8_t value) const {
    uint32_t data;
    switch (write_mode_) {
    case 0:
        data = spread(rotate_right(value, rotate_));
        data = (data & ~enable_sr_) | sr_and_esr_;
        data = alu(data);
        return (data & bit_mask_) | (latch_ & ~bit_mask_);
    case 1:
        return latch_;
    case 2:
        data = alu(kExpand[value & 0x0F]);
        return (data & bit_mask_) | (latch_ & ~bit_mask_);
    default: {
        uint32_t mask = spread(rotate_right(value, rotate_) & bit_mask8_);
        return (alu(set_reset_) & mask) | (latch_ & ~mask);
    }
    }
}

[[gnu::always_inline]] inline void Card::write_planar(uint32_t off, uint8_t value) {
    vram_zero_ = false;
    const uint32_t at = off & addr_mask_;
    if (fast_) { // every enabled plane takes the byte as it is
        if (map_mask_ != listed_mask_) list_write_planes();
        if (one_plane_)
            one_plane_[at] = value;
        else
            store_cell(at, spread(value));
        touch();
        return;
    }
    store_cell(at, combine(value));
    touch();
}

// The common case of a run, whole bytes in write mode 0 with nothing to
// combine, is a copy into each plane the map mask enables; any
// other state takes the byte-by-byte path.
void Card::write_planar_run(uint32_t off, const uint8_t *src, size_t n) {
    vram_zero_ = false;
    if (!fast_) {
        for (size_t i = 0; i < n; ++i)
            write_planar(off + static_cast<uint32_t>(i), src[i]);
        return;
    }
    const uint32_t mask = addr_mask_;
    for (unsigned k = 0; k < 4; ++k) {
        if (!(map_mask_ >> (8 * k) & 0xFF)) continue;
        uint8_t *plane = planes_[k].data();
        if ((off & mask) + n <= mask + 1) { // no wrap: a plain copy
            std::memcpy(plane + (off & mask), src, n);
        } else {
            for (size_t i = 0; i < n; ++i)
                plane[(off + static_cast<uint32_t>(i)) & mask] = src[i];
        }
    }
    touch();
}

void Card::fill_planar_run(uint32_t off, uint8_t value, size_t n) {
    vram_zero_ = false;
    if (!fast_) {
        for (size_t i = 0; i < n; ++i)
            write_planar(off + static_cast<uint32_t>(i), value);
        return;
    }
    const uint32_t mask = addr_mask_;
    for (unsigned k = 0; k < 4; ++k) {
        if (!(map_mask_ >> (8 * k) & 0xFF)) continue;
        uint8_t *plane = planes_[k].data();
        if ((off & mask) + n <= mask + 1) {
            std::memset(plane + (off & mask), value, n);
        } else {
            for (size_t i = 0; i < n; ++i)
                plane[(off + static_cast<uint32_t>(i)) & mask] = value;
        }
    }
    touch();
}

void Card::read_planar_run(uint32_t off, uint8_t *dst, size_t n) {
    if (read_mode_ != 0 || n == 0) {
        for (size_t i = 0; i < n; ++i)
            dst[i] = read_planar(off + static_cast<uint32_t>(i));
        return;
    }
    const uint32_t mask = addr_mask_;
    const uint8_t *plane = planes_[read_shift_ / 8].data();
    if ((off & mask) + n <= mask + 1) {
        std::memcpy(dst, plane + (off & mask), n);
    } else {
        for (size_t i = 0; i < n; ++i)
            dst[i] = plane[(off + static_cast<uint32_t>(i)) & mask];
    }
    latch_ = cell((off + static_cast<uint32_t>(n - 1)) & mask); // the last read loads the latches
}

[[gnu::always_inline]] inline uint8_t Card::read_planar(uint32_t off) {
    latch_ = cell(off & addr_mask_);
    if (read_mode_ == 0) return static_cast<uint8_t>(latch_ >> read_shift_);
    uint32_t x = (latch_ ^ compare_) & care_; // differing bits of the planes that count
    x |= x >> 16;
    x |= x >> 8;
    return static_cast<uint8_t>(~x);
}

// A byte goes to plane (off & 3) at address (off & ~3), if the map mask
// enables that plane: one store, and the plane list of the planar path is
// left as it is.
void Card::write_chain4(uint32_t off, uint8_t value) {
    vram_zero_ = false;
    const unsigned plane = off & 3;
    if (map_mask_ >> (8 * plane) & 0xFF) {
        const uint32_t data = fast_ ? spread(value) : combine(value);
        planes_[plane][off & 0xFFFC & addr_mask_] = static_cast<uint8_t>(data >> (8 * plane));
    }
    touch();
}

uint8_t Card::read_chain4(uint32_t off) {
    latch_ = cell(off & 0xFFFC);
    return static_cast<uint8_t>(latch_ >> (8 * (off & 3)));
}

uint8_t Card::mem_read(uint32_t linear) {
    uint32_t a = linear - 0xA0000;
    if (a < 0x10000) return chain4_ ? read_chain4(a) : read_planar(a);
    if (linear >= 0xB0000 && linear < 0xC0000) {
        bool mono_window = linear < 0xB8000;
        if (mono_window != mono_io()) return 0xFF;
        return text_[linear & 0x7FFF];
    }
    if (linear >= 0xC0000 && linear < 0xC8000) return rom_[linear - 0xC0000];
    return 0xFF;
}

void Card::mem_write(uint32_t linear, uint8_t value) {
    uint32_t a = linear - 0xA0000;
    if (a < 0x10000) {
        if (chain4_)
            write_chain4(a, value);
        else
            write_planar(a, value);
        return;
    }
    if (linear >= 0xB0000 && linear < 0xC0000) {
        bool mono_window = linear < 0xB8000;
        if (mono_window != mono_io()) return;
        text_[linear & 0x7FFF] = value;
        touch();
    }
}

uint8_t Card::plane_byte(unsigned plane, unsigned offset) const {
    return planes_[plane & 3][offset & addr_mask_];
}

// ---------------------------------------------------------------- ports
uint8_t Card::status_in() {
    attr_flip_ = false;
    unsigned f = beam_.poll();
    return static_cast<uint8_t>((f & Beam::kBlank ? 0x01 : 0) | (f & Beam::kVsync ? 0x08 : 0));
}

uint8_t Card::port_in(unsigned port) {
    const bool vga = is_vga();
    const bool mono_port = (port >> 4) == 0x3B;
    switch (port) {
    case 0x3B4:
    case 0x3D4:
        if (mono_port != mono_io()) return 0xFF;
        return vga ? crtc_index_ : 0xFF;
    case 0x3B5:
    case 0x3D5:
        if (mono_port != mono_io()) return 0xFF;
        if (vga) return crtc_index_ < 0x19 ? crtc_[crtc_index_] : 0xFF;
        // The EGA's CRT controller lets the cursor location be read back.
        return crtc_index_ == 0x0E || crtc_index_ == 0x0F ? crtc_[crtc_index_] : 0xFF;
    case 0x3BA:
    case 0x3DA:
        if (mono_port != mono_io()) return 0xFF;
        return status_in();
    case 0x3C0:
        return vga ? attr_index_ : 0xFF;
    case 0x3C1:
        return vga && (attr_index_ & 0x1F) < 0x15 ? attr_[attr_index_ & 0x1F] : 0xFF;
    case 0x3C2:
        return 0x00; // input status 0: no switch sense, no CRT interrupt
    case 0x3C4:
        return vga ? seq_index_ : 0xFF;
    case 0x3C5:
        return vga && seq_index_ < 5 ? seq_[seq_index_] : 0xFF;
    case 0x3C6:
        return vga ? pel_mask_ : 0xFF;
    case 0x3C7:
        return vga ? (dac_reading_ ? 0x03 : 0x00) : 0xFF;
    case 0x3C8:
        return vga ? dac_write_ : 0xFF;
    case 0x3C9:
        return vga ? dac_in() : 0xFF;
    case 0x3CA:
        return vga ? 0x00 : 0xFF; // feature control
    case 0x3CC:
        return vga ? misc_ : 0xFF;
    case 0x3CE:
        return vga ? gc_index_ : 0xFF;
    case 0x3CF:
        return vga && gc_index_ < 9 ? gc_[gc_index_] : 0xFF;
    default:
        return 0xFF;
    }
}

void Card::port_out(unsigned port, uint8_t value) {
    const bool mono_port = (port >> 4) == 0x3B;
    switch (port) {
    case 0x3B4:
    case 0x3D4:
        if (mono_port == mono_io()) crtc_index_ = value & 0x1F;
        break;
    case 0x3B5:
    case 0x3D5:
        if (mono_port != mono_io() || crtc_index_ >= 0x19) break;
        crtc_[crtc_index_] = value;
        if (crtc_index_ == 0x0C || crtc_index_ == 0x0D) touch();
        break;
    case 0x3C0:
        attr_out(value);
        break;
    case 0x3C2:
        misc_ = value;
        break;
    case 0x3C4:
        seq_index_ = value & 0x07;
        break;
    case 0x3C5:
        seq_out(value);
        break;
    case 0x3C6:
        if (is_vga()) {
            pel_mask_ = value;
            touch();
        }
        break;
    case 0x3C7:
        if (is_vga()) {
            dac_read_ = value;
            dac_rphase_ = 0;
            dac_reading_ = true;
        }
        break;
    case 0x3C8:
        if (is_vga()) {
            dac_write_ = value;
            dac_wphase_ = 0;
            dac_reading_ = false;
        }
        break;
    case 0x3C9:
        if (is_vga()) dac_out(value);
        break;
    case 0x3CE:
        gc_index_ = value & 0x0F;
        break;
    case 0x3CF:
        gc_out(value);
        break;
    default:
        break;
    }
}

void Card::seq_out(uint8_t value) {
    if (seq_index_ >= 5) return;
    seq_[seq_index_] = value;
    recompute();
}

void Card::gc_out(uint8_t value) {
    if (gc_index_ >= 9) return;
    gc_[gc_index_] = value;
    recompute();
}

void Card::attr_out(uint8_t value) {
    if (!attr_flip_) {
        attr_index_ = value & 0x3F;
    } else {
        unsigned index = attr_index_ & 0x1F;
        if (index < 0x15) {
            attr_[index] = index < 16 ? (value & 0x3F) : value;
            touch();
        }
    }
    attr_flip_ = !attr_flip_;
}

void Card::dac_out(uint8_t value) {
    dac_pending_[dac_wphase_++] = value & 0x3F;
    if (dac_wphase_ == 3) {
        dac_[dac_write_] = dac_pending_;
        ++dac_write_; // 255 wraps to 0
        dac_wphase_ = 0;
        touch();
    }
}

uint8_t Card::dac_in() {
    uint8_t v = dac_[dac_read_][dac_rphase_++];
    if (dac_rphase_ == 3) {
        ++dac_read_;
        dac_rphase_ = 0;
    }
    return v;
}

// ------------------------------------------------------------ the screen
std::array<uint8_t, 3> Card::colour_of(unsigned pixel) const {
    uint8_t a = attr_[pixel & attr_[0x12] & 0x0F];
    if (!is_vga()) {
        auto l = ega_levels(a & 0x3F);
        return {widen(l[0]), widen(l[1]), widen(l[2])};
    }
    uint8_t select = attr_[0x14];
    unsigned index = (select & 0x0C) << 4 | (a & 0x0F);
    index |= (attr_[0x10] & 0x80) ? (select & 0x03) << 4 : (a & 0x30);
    const auto &e = dac_[index & pel_mask_];
    return {widen(e[0]), widen(e[1]), widen(e[2])};
}

Screen Card::render() const {
    Screen s;
    if (!has_card() || mode_.layout == Layout::text || mode_.width == 0) return s;
    s.width = mode_.width;
    s.height = mode_.height;
    s.rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    uint8_t *out = s.rgb.data();
    auto put = [&out](const std::array<uint8_t, 3> &c) {
        out[0] = c[0], out[1] = c[1], out[2] = c[2];
        out += 3;
    };
    switch (mode_.layout) {
    case Layout::planar16: {
        std::array<std::array<uint8_t, 3>, 16> colours;
        for (unsigned c = 0; c < 16; ++c)
            colours[c] = colour_of(c);
        // A plane byte spread to one bit per nibble, leftmost pixel highest.
        static const std::array<uint32_t, 256> nibbles = [] {
            std::array<uint32_t, 256> t{};
            for (unsigned b = 0; b < 256; ++b)
                for (unsigned i = 0; i < 8; ++i)
                    if (b >> i & 1) t[b] |= 1u << (4 * i);
            return t;
        }();
        unsigned start = crtc_[0x0C] << 8 | crtc_[0x0D];
        for (int y = 0; y < s.height; ++y) {
            unsigned row = start + static_cast<unsigned>(y) * mode_.bytes_per_line;
            for (int xb = 0; xb < s.width / 8; ++xb) {
                const uint32_t at = (row + static_cast<unsigned>(xb)) & addr_mask_;
                uint32_t px = nibbles[planes_[0][at]] | nibbles[planes_[1][at]] << 1 |
                              nibbles[planes_[2][at]] << 2 | nibbles[planes_[3][at]] << 3;
                for (int i = 7; i >= 0; --i)
                    put(colours[px >> (4 * i) & 0x0F]);
            }
        }
        break;
    }
    case Layout::chain256:
        for (unsigned o = 0; o < static_cast<unsigned>(s.width * s.height); ++o) {
            uint8_t b = planes_[o & 3][o & 0xFFFC];
            const auto &e = dac_[b & pel_mask_];
            put({widen(e[0]), widen(e[1]), widen(e[2])});
        }
        break;
    case Layout::cga2: {
        auto off = colour_of(0), on = colour_of(1);
        for (int y = 0; y < s.height; ++y) {
            unsigned row = (y & 1) * 0x2000u + (static_cast<unsigned>(y) >> 1) * 80u;
            for (int x = 0; x < s.width; ++x)
                put(text_[(row + x / 8) & 0x7FFF] >> (7 - x % 8) & 1 ? on : off);
        }
        break;
    }
    case Layout::text:
        break;
    }
    return s;
}

// ============================================================ the interface
void reset(Adapter adapter) {
    reset_retrace();
    switch (adapter) {
    case Adapter::hercules:
        route = Route::hercules;
        break;
    case Adapter::none:
        route = Route::none;
        break;
    default:
        route = Route::card;
        break;
    }
    g_card.reset(adapter);
    hercules().reset();
    register_ports(0x3B0, 0x3BF, route_in, route_out);
    register_ports(0x3C0, 0x3CF, route_in, route_out);
    register_ports(0x3D0, 0x3DF, route_in, route_out);
    bios_power_on(adapter);
    schedule_retrace();
    touch();
}

uint8_t mem_read(uint32_t linear) {
    if (route == Route::card) {
        uint32_t a = linear - 0xA0000;
        if (a < 0x10000 && g_card.planar_window()) return g_card.read_planar(a);
        return g_card.mem_read(linear);
    }
    if (route == Route::hercules) return hercules().mem_read(linear);
    return 0xFF;
}

void mem_write(uint32_t linear, uint8_t value) {
    if (route == Route::card) {
        uint32_t a = linear - 0xA0000;
        if (a < 0x10000 && g_card.planar_window())
            g_card.write_planar(a, value);
        else
            g_card.mem_write(linear, value);
    } else if (route == Route::hercules)
        hercules().mem_write(linear, value);
}

// Runs of display memory, as a string instruction moves them: each byte is a
// full access (latches, write mode, masks), but the route is decided once and
// the per-byte work stays inline.
void mem_write_run(uint32_t linear, const uint8_t *src, size_t n) {
    uint32_t a = linear - 0xA0000;
    if (route == Route::card && g_card.planar_window() && a < 0x10000 && a + n <= 0x10000) {
        g_card.write_planar_run(a, src, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        mem_write(linear + static_cast<uint32_t>(i), src[i]);
}

void mem_fill_run(uint32_t linear, uint8_t value, size_t n) {
    uint32_t a = linear - 0xA0000;
    if (route == Route::card && g_card.planar_window() && a < 0x10000 && a + n <= 0x10000) {
        g_card.fill_planar_run(a, value, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        mem_write(linear + static_cast<uint32_t>(i), value);
}

void mem_read_run(uint32_t linear, uint8_t *dst, size_t n) {
    uint32_t a = linear - 0xA0000;
    if (route == Route::card && g_card.planar_window() && a < 0x10000 && a + n <= 0x10000) {
        g_card.read_planar_run(a, dst, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        dst[i] = mem_read(linear + static_cast<uint32_t>(i));
}

const Beam &active_beam() {
    // With no adapter the card's power-on raster still paces a window.
    return route == Route::hercules ? hercules().beam() : g_card.beam();
}

double refresh_hz() {
    return active_beam().refresh_hz();
}

uint8_t plane_byte(unsigned plane, unsigned offset) {
    return g_card.plane_byte(plane, offset);
}
uint8_t sequencer_register(unsigned index) {
    return g_card.sequencer(index & 7);
}
uint8_t graphics_register(unsigned index) {
    return g_card.graphics(index & 15);
}
uint8_t attribute_register(unsigned index) {
    return g_card.attribute(index & 31);
}
std::array<uint8_t, 3> dac_entry(unsigned index) {
    return g_card.dac(index);
}
uint32_t latches() {
    return g_card.latches();
}
uint8_t pel_mask() {
    return g_card.pel_mask();
}

} // namespace pc::vga

namespace pc {

Screen render_screen() {
    switch (vga::route) {
    case vga::Route::card:
        return vga::g_card.render();
    case vga::Route::hercules:
        return vga::hercules().render();
    default:
        return Screen{};
    }
}

uint64_t screen_generation() {
    if (vga::changed) {
        vga::changed = false;
        ++vga::generation;
    }
    return vga::generation;
}
bool screen_changed_since(uint64_t generation) {
    return screen_generation() != generation;
}
int bios_video_mode() {
    return bios_data_area()[0x49];
}

} // namespace pc
