// Wiring between the display adapter's files: the EGA/VGA card (vga.cpp), the
// Hercules card (hercules.cpp), the beam timing both share (raster.cpp) and
// the video BIOS (int10.cpp). Nothing outside those files includes this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace pc::vga {

// ------------------------------------------------------------ beam timing
// One raster: the dot clock and how lines and frames are laid out. Lines are
// counted from the first displayed line of a frame; the beam starts a frame
// at time 0.
struct Raster {
    uint64_t dot_hz = 0;
    uint32_t dots_per_line = 0, active_dots = 0; // active: displayed dots of a line
    uint32_t lines = 0, active_lines = 0;        // per frame, and displayed
    uint32_t vsync_start = 0, vsync_lines = 0;   // vertical sync pulse
    bool operator==(const Raster &) const = default;
};

// The timings of the EGA/VGA modes: 25.175 MHz, 800 dots a line (640 shown),
// so 31,468.75 lines a second. 525 lines a frame in 480-line modes (59.94 Hz),
// 449 in 350- and 400-line modes (70.09 Hz); a sync pulse of 2 lines after the
// front porch. Text modes use 720 of 900 dots at 28.322 MHz, the same line
// rate and the same share of the line displayed, so they share these numbers.
constexpr Raster kRaster480{25175000, 800, 640, 525, 480, 490, 2};
constexpr Raster kRaster350{25175000, 800, 640, 449, 350, 387, 2};
constexpr Raster kRaster400{25175000, 800, 640, 449, 400, 412, 2};

// Where the beam is at a moment, with the waiting rule of the status ports.
class Beam {
  public:
    enum : unsigned { kBlank = 1, kVsync = 2 }; // not displaying; in vertical sync

    void set_raster(const Raster &r);
    const Raster &raster() const { return r_; }
    double refresh_hz() const;
    // The first moment after t at which the vertical sync begins (what the
    // status port shows from then on); UINT64_MAX for a raster that never
    // syncs.
    uint64_t next_vsync_after(uint64_t t) const;

    // The flags at time t (cached until their next change).
    unsigned at(uint64_t t);
    // The first moment after the flags last computed by at() at which they
    // change.
    uint64_t next_change() const { return cache_until_; }

    // A program reads the status port. Once a tight loop (reads within
    // kTightPoll of each other) has found the same flags twice in a row, the
    // next read lets time skip to the moment they change and returns what
    // the program finds there. Nothing the port shows changes in the skipped
    // interval, so a polling loop on any of its bits ends at the same virtual
    // moment as it would by reading at every count, with two reads per change
    // instead of one per count; a single read right after such a loop (the
    // second of a pair) is not mistaken for a poll.
    unsigned poll();
    static constexpr uint64_t kTightPoll = 64;

  private:
    unsigned flags_at_dot(uint64_t dot) const;
    uint64_t next_change_dot(uint64_t dot, unsigned flags) const;

    Raster r_{};
    uint64_t cache_from_ = 1, cache_until_ = 0;
    unsigned cache_flags_ = 0;
    bool polled_ = false;
    uint64_t last_poll_ = 0;
    unsigned last_flags_ = 0;
    unsigned repeats_ = 0; // tight reads in a row that found the flags unchanged
};

// ----------------------------------------------------------------- modes
enum class Layout : uint8_t { text, cga2, planar16, chain256 };

// What the BIOS knows of a video mode.
struct ModeDef {
    uint8_t mode;
    Layout layout;
    uint8_t columns, rows;   // text cells
    uint16_t width, height;  // pixels of a graphics mode; 0 for text
    uint16_t bytes_per_line; // graphics memory
    bool mono;               // CRT at 0x3B4
    uint16_t page_size;      // bytes of display memory per page
    uint8_t pages;           // with 256 KB
    uint8_t char_height;
    Raster raster;
};

// Screen changes: every change sets `changed` (a plain store, cheap on the
// display memory path); pc::screen_generation() folds it into `generation`.
inline uint64_t generation = 0;
inline bool changed = false;
inline void touch() {
    changed = true;
}

// ------------------------------------------------------ the EGA/VGA card
class Card {
  public:
    void reset(Adapter adapter);
    Adapter adapter() const { return adapter_; }
    bool is_vga() const { return adapter_ == Adapter::vga; }
    bool has_card() const; // any EGA or VGA
    unsigned memory_kb() const { return adapter_ == Adapter::ega64 ? 64 : 256; }

    // Loads the registers of a mode, the default palette (and DAC), clears
    // the memory unless `keep` is set.
    void program_mode(const ModeDef &mode, bool keep);
    const ModeDef &mode() const { return mode_; }
    // CRTC start address: the first displayed byte (graphics) or word (text).
    void set_display_start(uint16_t start);

    uint8_t attribute(unsigned index) const { return attr_[index]; }
    void set_attribute(unsigned index, uint8_t value);
    std::array<uint8_t, 3> dac(unsigned index) const { return dac_[index & 0xFF]; }
    void set_dac(unsigned index, uint8_t r, uint8_t g, uint8_t b);

    uint8_t mem_read(uint32_t linear);
    void mem_write(uint32_t linear, uint8_t value);
    // The A000 window (offset 0-0xFFFF) in planar addressing: the hot path.
    bool planar_window() const { return !chain4_; }
    uint8_t read_planar(uint32_t off);
    void write_planar(uint32_t off, uint8_t value);
    // A run of writes from `off` on (no wrap inside the window).
    void write_planar_run(uint32_t off, const uint8_t *src, size_t n);
    void fill_planar_run(uint32_t off, uint8_t value, size_t n);
    void read_planar_run(uint32_t off, uint8_t *dst, size_t n);
    uint8_t port_in(unsigned port);
    void port_out(unsigned port, uint8_t value);

    Screen render() const;
    const Beam &beam() const { return beam_; }

    // Inspection without side effects (tests).
    uint8_t plane_byte(unsigned plane, unsigned offset) const;
    uint8_t sequencer(unsigned index) const { return seq_[index]; }
    uint8_t graphics(unsigned index) const { return gc_[index]; }
    uint8_t crtc(unsigned index) const { return crtc_[index]; }
    uint32_t latches() const { return latch_; }
    uint8_t pel_mask() const { return pel_mask_; }
    bool mono_io() const { return (misc_ & 1) == 0; }

  private:
    void recompute();
    uint8_t read_chain4(uint32_t off);
    void write_chain4(uint32_t off, uint8_t value);
    uint32_t alu(uint32_t data) const;
    uint32_t combine(uint8_t value) const;
    uint8_t status_in();
    void seq_out(uint8_t value);
    void gc_out(uint8_t value);
    void attr_out(uint8_t value);
    void dac_out(uint8_t value);
    uint8_t dac_in();
    void load_default_dac(bool full256);
    std::array<uint8_t, 3> colour_of(unsigned pixel) const;

    Adapter adapter_ = Adapter::vga;
    ModeDef mode_{};

    // Display memory: four planes of 64 KB. A "cell" is the four bytes at one
    // address as the latches hold them, plane k in bits 8k..8k+7. Kept as
    // planes, not cells, so that a picture written one plane at a time (as
    // drivers do) is a plain copy.
    std::array<std::array<uint8_t, 0x10000>, 4> planes_{};
    uint32_t cell(uint32_t i) const {
        return uint32_t{planes_[0][i]} | uint32_t{planes_[1][i]} << 8 |
               uint32_t{planes_[2][i]} << 16 | uint32_t{planes_[3][i]} << 24;
    }
    // The bytes of `data` into the planes the map mask enables. The enabled
    // planes are listed once for each map mask, so that a write to one plane,
    // the usual case, is one store.
    void store_cell(uint32_t i, uint32_t data) {
        if (map_mask_ != listed_mask_) list_write_planes();
        const unsigned count = write_plane_count_;
        const std::array<uint8_t, 4> list = write_planes_;
        for (unsigned n = 0; n < count; ++n)
            planes_[list[n]][i] = static_cast<uint8_t>(data >> (8 * list[n]));
    }
    void list_write_planes() {
        listed_mask_ = map_mask_;
        write_plane_count_ = 0;
        for (uint8_t k = 0; k < 4; ++k)
            if (map_mask_ >> (8 * k) & 0xFF) write_planes_[write_plane_count_++] = k;
        one_plane_ = write_plane_count_ == 1 ? planes_[write_planes_[0]].data() : nullptr;
    }
    uint32_t listed_mask_ = 0;
    unsigned write_plane_count_ = 0;
    std::array<uint8_t, 4> write_planes_{};
    uint8_t *one_plane_ = nullptr; // the plane, when the map mask enables just one
    // No write has reached the planes since they were last all zero: clearing
    // them again (a reset, a mode set) would touch 256 KB for nothing.
    bool vram_zero_ = true;
    void clear_vram() {
        if (!vram_zero_)
            for (auto &plane : planes_)
                plane.fill(0);
        vram_zero_ = true;
    }
    uint32_t latch_ = 0;
    uint32_t addr_mask_ = 0xFFFF;        // 64 KB per plane, 16 KB on ega64
    std::array<uint8_t, 0x8000> text_{}; // text and CGA memory (B000 / B800)
    std::array<uint8_t, 0x8000> rom_{};  // C000-C7FF

    // Registers as written.
    uint8_t misc_ = 0x67;
    uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, attr_index_ = 0;
    bool attr_flip_ = false; // false: the next write to 0x3C0 is an index
    std::array<uint8_t, 8> seq_{};
    std::array<uint8_t, 16> gc_{};
    std::array<uint8_t, 32> crtc_{};
    std::array<uint8_t, 32> attr_{};

    // Derived from the registers at every change: the write path works on all
    // four planes at once.
    uint32_t map_mask_ = 0, set_reset_ = 0, enable_sr_ = 0, sr_and_esr_ = 0;
    uint32_t compare_ = 0, care_ = 0, bit_mask_ = 0;
    uint8_t bit_mask8_ = 0, rotate_ = 0, function_ = 0, write_mode_ = 0, read_mode_ = 0;
    uint8_t read_shift_ = 0;
    bool fast_ = false;   // write mode 0, no rotate, replace, no set/reset, bit mask 0xFF
    bool chain4_ = false; // 256-colour addressing

    // DAC.
    std::array<std::array<uint8_t, 3>, 256> dac_{};
    uint8_t pel_mask_ = 0xFF;
    uint8_t dac_write_ = 0, dac_read_ = 0, dac_wphase_ = 0, dac_rphase_ = 0;
    std::array<uint8_t, 3> dac_pending_{};
    bool dac_reading_ = false; // the state 0x3C7 reports

    Beam beam_;
};

Card &card();

// --------------------------------------------------------- Hercules card
class Hercules {
  public:
    void reset();
    // The monochrome text mode the BIOS sets (mode 7).
    void text_mode(bool keep);
    uint8_t mem_read(uint32_t linear) const;
    void mem_write(uint32_t linear, uint8_t value);
    uint8_t port_in(unsigned port);
    void port_out(unsigned port, uint8_t value);
    Screen render() const;
    const Beam &beam() const { return beam_; }
    bool graphics() const { return (mode_ & 0x02) && (config_ & 0x01); }

  private:
    void update_raster();
    bool mapped(uint32_t linear) const;

    std::array<uint8_t, 0x10000> mem_{};
    uint8_t mode_ = 0, config_ = 0, index_ = 0;
    std::array<uint8_t, 18> crtc_{};
    Beam beam_;
};

Hercules &hercules();

// ------------------------------------------------------ vertical retrace
// The beam of the adapter the machine has (the EGA/VGA card's when none).
const Beam &active_beam();
// The active adapter's raster changed (or the adapter was reset): the
// retrace already announced is withdrawn and the next one scheduled from the
// new raster.
void schedule_retrace();
void reset_retrace(); // nothing announced: the machine's queue was emptied

// The BIOS's part of a reset: equipment bits, the first mode, the data area.
void bios_power_on(Adapter adapter);

} // namespace pc::vga
