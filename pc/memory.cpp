// Memory by segment:offset: 640 KB of conventional memory (with the BIOS data
// area at 0x400), display memory and the video ROM through the adapter at
// 0xA0000-0xC7FFF, and open bus (0xFF, writes lost) above.
//
// Offsets wrap within their segment as a 16-bit index register does, and the
// linear address wraps at 1 MB. Display memory and ROM cost one count for
// every kDisplayBytesPerCount bytes; the rest costs nothing. The string moves
// are one platform call each: an IRQ0 falling due during one is delivered
// when it ends.

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/internal.h"
#include "pc/vga.h"

namespace pc {
namespace {

constexpr uint32_t kConventionalEnd = detail::kConventionalBytes;
constexpr uint32_t kAdapterEnd = 0xC8000;

auto &conventional = detail::conventional_ram;
uint64_t display_bytes = 0; // display accesses not yet charged

uint32_t linear(unsigned seg, unsigned off) {
    return (((seg & 0xFFFFu) << 4) + (off & 0xFFFFu)) & 0xFFFFFu;
}

// Charges `n` display accesses and makes the call's platform entry.
void enter(uint64_t n) {
    if (detail::time_held()) return; // nor is a remainder carried
    display_bytes += n;
    uint64_t counts = display_bytes / kDisplayBytesPerCount;
    display_bytes %= kDisplayBytesPerCount;
    detail::platform_call(counts);
}

bool in_adapter(uint32_t a) {
    return a >= kConventionalEnd && a < kAdapterEnd;
}

uint8_t read_at(uint32_t a) {
    if (a < kConventionalEnd) return conventional[a];
    if (a < kAdapterEnd) return vga::mem_read(a);
    return 0xFF;
}

void write_at(uint32_t a, uint8_t v) {
    if (a < kConventionalEnd)
        conventional[a] = v;
    else if (a < kAdapterEnd)
        vga::mem_write(a, v);
}

// Number of display-side bytes in the n bytes from seg:off (for the cost).
uint64_t adapter_bytes(unsigned seg, unsigned off, size_t n) {
    uint32_t a = linear(seg, off);
    if (off + n <= 0x10000u && a + n <= 0x100000u) {
        uint64_t lo = std::max<uint64_t>(a, kConventionalEnd);
        uint64_t hi = std::min<uint64_t>(a + n, kAdapterEnd);
        return hi > lo ? hi - lo : 0;
    }
    uint64_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += in_adapter(linear(seg, off + i));
    return count;
}

// The whole range lies in conventional memory without wrapping.
bool plain_range(uint32_t a, unsigned off, size_t n) {
    return (off & 0xFFFFu) + n <= 0x10000u && a + n <= kConventionalEnd;
}

} // namespace

namespace detail {
void memory_reset() {
    display_bytes = 0;
}
} // namespace detail

} // namespace pc

using namespace pc;

uint8_t peekb(unsigned seg, unsigned off) {
    uint32_t a = linear(seg, off);
    enter(in_adapter(a));
    return read_at(a);
}

void pokeb(unsigned seg, unsigned off, uint8_t value) {
    uint32_t a = linear(seg, off);
    enter(in_adapter(a));
    write_at(a, value);
}

uint16_t peek(unsigned seg, unsigned off) {
    uint32_t a0 = linear(seg, off), a1 = linear(seg, off + 1);
    enter(in_adapter(a0) + in_adapter(a1));
    uint16_t lo = read_at(a0);
    return static_cast<uint16_t>(lo | read_at(a1) << 8);
}

void poke(unsigned seg, unsigned off, uint16_t value) {
    uint32_t a0 = linear(seg, off), a1 = linear(seg, off + 1);
    enter(in_adapter(a0) + in_adapter(a1));
    write_at(a0, value & 0xFF);
    write_at(a1, value >> 8);
}

void movedata(unsigned srcseg, unsigned srcoff, unsigned dstseg, unsigned dstoff, size_t n) {
    enter(adapter_bytes(srcseg, srcoff, n) + adapter_bytes(dstseg, dstoff, n));
    uint32_t s = linear(srcseg, srcoff), d = linear(dstseg, dstoff);
    if (plain_range(s, srcoff, n) && plain_range(d, dstoff, n) && (d + n <= s || s + n <= d)) {
        std::memcpy(&conventional[d], &conventional[s], n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        write_at(linear(dstseg, dstoff + i), read_at(linear(srcseg, srcoff + i)));
}

void peekbytes(void *dst, unsigned seg, unsigned off, size_t n) {
    enter(adapter_bytes(seg, off, n));
    auto *out = static_cast<uint8_t *>(dst);
    uint32_t a = linear(seg, off);
    if (plain_range(a, off, n)) {
        std::memcpy(out, &conventional[a], n);
        return;
    }
    if ((off & 0xFFFFu) + n <= 0x10000u && a >= kConventionalEnd && a + n <= kAdapterEnd) {
        vga::mem_read_run(a, out, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = read_at(linear(seg, off + i));
}

void pokebytes(unsigned seg, unsigned off, const void *src, size_t n) {
    enter(adapter_bytes(seg, off, n));
    const auto *in = static_cast<const uint8_t *>(src);
    uint32_t a = linear(seg, off);
    if (plain_range(a, off, n)) {
        std::memcpy(&conventional[a], in, n);
        return;
    }
    if ((off & 0xFFFFu) + n <= 0x10000u && a >= kConventionalEnd && a + n <= kAdapterEnd) {
        vga::mem_write_run(a, in, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        write_at(linear(seg, off + i), in[i]);
}

void pokefill(unsigned seg, unsigned off, uint8_t value, size_t n) {
    enter(adapter_bytes(seg, off, n));
    uint32_t a = linear(seg, off);
    if (plain_range(a, off, n)) {
        std::memset(&conventional[a], value, n);
        return;
    }
    if ((off & 0xFFFFu) + n <= 0x10000u && a >= kConventionalEnd && a + n <= kAdapterEnd) {
        vga::mem_fill_run(a, value, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        write_at(linear(seg, off + i), value);
}
