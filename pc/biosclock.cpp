// The BIOS's clock: its timer interrupt handler (INT 8), which counts the
// ticks at 0040:006C, and dos_clock, which reads them.

#include "pc/internal.h"

namespace pc {
namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0; // BIOS ticks from midnight to midnight
constexpr unsigned kBdaTicks = 0x6C;
constexpr unsigned kBdaMidnight = 0x70;

// dos_clock: ticks seen, days passed, the value returned last.
uint32_t clock_start = 0;
uint32_t clock_last_ticks = 0;
uint64_t clock_days = 0;
long clock_prev = -1;

uint32_t read32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void write32(uint8_t *p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

} // namespace

uint32_t bios_ticks() {
    return read32(bios_data_area() + kBdaTicks);
}

// The BIOS's INT 8: count the tick, roll over at midnight, call the user
// tick hook (INT 1Ch), acknowledge the interrupt controller.
void bios_timer_handler() {
    uint8_t *bda = bios_data_area();
    uint32_t ticks = read32(bda + kBdaTicks) + 1;
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        bda[kBdaMidnight] = 1;
    }
    write32(bda + kBdaTicks, ticks);
    if (isr_t hook = *vector_entry(0x1C)) hook();
    outportb(0x20, 0x20);
}

namespace detail {
void bios_clock_reset() {
    clock_start = bios_ticks();
    clock_last_ticks = clock_start;
    clock_days = 0;
    clock_prev = -1;
}
} // namespace detail

} // namespace pc

// Ticks since the program started; the count at 0040:006C starts again at
// midnight, so each roll-over adds a day of ticks. A call that finds the
// same value as the last one is a poll that found nothing new: time skips.
long dos_clock(void) {
    pc::detail::platform_call(0);
    auto value = [] {
        uint32_t ticks = pc::bios_ticks();
        if (ticks < pc::clock_last_ticks) pc::clock_days += 1;
        pc::clock_last_ticks = ticks;
        return static_cast<long>(pc::clock_days * pc::kTicksPerDay + ticks - pc::clock_start);
    };
    long v = value();
    if (v == pc::clock_prev) {
        pc::skip_to_next_event(pc::now() + pc::kPollSkipLimit);
        v = value();
    }
    pc::clock_prev = v;
    return v;
}
