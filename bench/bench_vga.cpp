// The adapter's hot paths: a full 640 x 480 screen of display-memory bytes
// (38,400 addresses, all four planes) written and read through the adapter
// in the ways the drivers use it, each against a memcpy of the same number of
// bytes between host buffers; counter "x_memcpy" is the ratio. The "Boundary"
// cases go through pokebytes/movedata as system code does, the others call
// the adapter's memory entry directly. Also the host time of a wait for the
// vertical retrace (one virtual frame) and of rendering the screen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

constexpr unsigned kScreenBytes = 80 * 480;
constexpr uint32_t kA000 = 0xA0000;

void gc(unsigned index, unsigned value) {
    outport(0x3CE, index | value << 8);
}

void mode12() {
    pc::reset();
    REGS r{};
    r.x.ax = 0x0012;
    int86(0x10, &r, &r);
}

// Runs `body` (which moves `bytes` display-memory bytes) in the benchmark
// loop; "x_memcpy" is its time per run over a memcpy of `bytes`.
template <typename F> void against_memcpy(benchmark::State &state, size_t bytes, F body) {
    const double ref = bench::memcpy_ns(bytes);
    double total_ns = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        benchmark::ClobberMemory();
        total_ns +=
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["memcpy_us"] = ref / 1000.0;
    state.counters["ns_per_byte"] = total_ns / static_cast<double>(state.iterations() * bytes);
    state.counters["x_memcpy"] = total_ns / static_cast<double>(state.iterations()) / ref;
}

// Write mode 0, replace, bit mask 0xFF: the fast case (whole bytes of an
// image row, one plane at a time under the map mask).
void BM_Adapter_WriteMode0_Whole(benchmark::State &state) {
    mode12();
    outport(0x3C4, 0x0402); // plane 2
    against_memcpy(state, kScreenBytes, [] {
        for (unsigned off = 0; off < kScreenBytes; ++off)
            pc::vga::mem_write(kA000 + off, static_cast<uint8_t>(off));
    });
}
BENCHMARK(BM_Adapter_WriteMode0_Whole)->Unit(benchmark::kMicrosecond);

// Write mode 0 under a bit mask with set/reset: each byte read (latches) and
// written, as a fill or a glyph's partial bytes are drawn.
void BM_Adapter_WriteMode0_BitMask(benchmark::State &state) {
    mode12();
    gc(1, 0x0F);
    gc(0, 0x0C);
    gc(8, 0x3C);
    against_memcpy(state, kScreenBytes, [] {
        for (unsigned off = 0; off < kScreenBytes; ++off) {
            benchmark::DoNotOptimize(pc::vga::mem_read(kA000 + off));
            pc::vga::mem_write(kA000 + off, 0xFF);
        }
    });
}
BENCHMARK(BM_Adapter_WriteMode0_BitMask)->Unit(benchmark::kMicrosecond);

// Write mode 0 with a rotate: a shifted image row.
void BM_Adapter_WriteMode0_Rotate(benchmark::State &state) {
    mode12();
    gc(3, 0x03);
    against_memcpy(state, kScreenBytes, [] {
        for (unsigned off = 0; off < kScreenBytes; ++off)
            pc::vga::mem_write(kA000 + off, static_cast<uint8_t>(off));
    });
}
BENCHMARK(BM_Adapter_WriteMode0_Rotate)->Unit(benchmark::kMicrosecond);

// Write mode 1: half a screen copied to the other half through the latches.
void BM_Adapter_WriteMode1_LatchCopy(benchmark::State &state) {
    mode12();
    gc(5, 0x01);
    constexpr unsigned half = kScreenBytes / 2;
    against_memcpy(state, half, [] {
        for (unsigned off = 0; off < half; ++off)
            pc::vga::mem_write(kA000 + half + off, pc::vga::mem_read(kA000 + off));
    });
}
BENCHMARK(BM_Adapter_WriteMode1_LatchCopy)->Unit(benchmark::kMicrosecond);

// Write mode 3 (glyph rows on the VGA): the CPU byte is the mask.
void BM_Adapter_WriteMode3(benchmark::State &state) {
    mode12();
    gc(0, 0x0F);
    gc(5, 0x03);
    against_memcpy(state, kScreenBytes, [] {
        for (unsigned off = 0; off < kScreenBytes; ++off)
            pc::vga::mem_write(kA000 + off, static_cast<uint8_t>(off));
    });
}
BENCHMARK(BM_Adapter_WriteMode3)->Unit(benchmark::kMicrosecond);

// Read mode 0: one plane of the screen captured (an image block's plane).
void BM_Adapter_ReadMode0(benchmark::State &state) {
    mode12();
    gc(4, 0x02);
    std::vector<uint8_t> out(kScreenBytes);
    against_memcpy(state, kScreenBytes, [&out] {
        for (unsigned off = 0; off < kScreenBytes; ++off)
            out[off] = pc::vga::mem_read(kA000 + off);
    });
}
BENCHMARK(BM_Adapter_ReadMode0)->Unit(benchmark::kMicrosecond);

// Through the boundary: pokebytes of a plane's worth, movedata latch copy.
void BM_Boundary_PokeBytes(benchmark::State &state) {
    mode12();
    std::vector<uint8_t> src(kScreenBytes, 0x5A);
    against_memcpy(state, kScreenBytes, [&src] { pokebytes(0xA000, 0, src.data(), src.size()); });
}
BENCHMARK(BM_Boundary_PokeBytes)->Unit(benchmark::kMicrosecond);

void BM_Boundary_MovedataLatchCopy(benchmark::State &state) {
    mode12();
    gc(5, 0x01);
    constexpr unsigned half = kScreenBytes / 2;
    against_memcpy(state, half, [] { movedata(0xA000, 0, 0xA000, half, half); });
}
BENCHMARK(BM_Boundary_MovedataLatchCopy)->Unit(benchmark::kMicrosecond);

void BM_Boundary_PeekPokeBitMask(benchmark::State &state) {
    mode12();
    gc(8, 0x55);
    against_memcpy(state, kScreenBytes, [] {
        for (unsigned off = 0; off < kScreenBytes; ++off) {
            benchmark::DoNotOptimize(peekb(0xA000, off));
            pokeb(0xA000, off, 0xFF);
        }
    });
}
BENCHMARK(BM_Boundary_PeekPokeBitMask)->Unit(benchmark::kMicrosecond);

// Host time of waiting for the next vertical retrace: one virtual frame
// (16.7 ms at 60 Hz) per iteration.
void BM_RetraceWait_Frame(benchmark::State &state) {
    mode12();
    unsigned st = peek(0x40, 0x63) + 6;
    uint64_t t0 = pc::now();
    for (auto _ : state) {
        while (inportb(st) & 8) {
        }
        while (!(inportb(st) & 8)) {
        }
    }
    double virtual_s = pc::counts_to_seconds(pc::now() - t0);
    state.counters["virtual_ms_per_iter"] =
        1000.0 * virtual_s / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RetraceWait_Frame)->Unit(benchmark::kMicrosecond);

void BM_RenderScreen_Mode12(benchmark::State &state) {
    mode12();
    gc(5, 0x02);
    for (unsigned off = 0; off < kScreenBytes; ++off)
        pokeb(0xA000, off, static_cast<uint8_t>(off));
    for (auto _ : state)
        benchmark::DoNotOptimize(pc::render_screen());
}
BENCHMARK(BM_RenderScreen_Mode12)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
