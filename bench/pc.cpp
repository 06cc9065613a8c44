// The machine's costs on the host: a waiting loop per virtual second, and
// the conventional-memory path of the string moves against memcpy. (The
// adapter's own paths are measured in bench_vga.)

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"

namespace {

constexpr size_t kPlaneBytes = size_t{640} / 8 * 480; // one plane of 640x480

void set_timer(unsigned divisor) {
    outportb(0x43, 0x34);
    outportb(0x40, divisor & 0xFF);
    outportb(0x40, (divisor >> 8) & 0xFF);
}

isr_t old_timer;
long accumulator;
constexpr long kChainDivisor = 1242;

// The music code's handler shape: chain to the BIOS every 65536 counts.
void chaining_handler() {
    if (accumulator >= 65536) {
        old_timer();
        accumulator -= 65536;
    }
    accumulator += kChainDivisor;
    outportb(0x20, 0x20);
}

// One iteration: a virtual second of a program polling kbhit() for a key.
void wait_one_second() {
    uint64_t end = pc::now() + pc::kTimerHz;
    while (pc::now() < end)
        benchmark::DoNotOptimize(kbhit());
}

void BM_WaitLoop_BiosTimer(benchmark::State &state) {
    pc::reset();
    for (auto _ : state)
        wait_one_second();
}
BENCHMARK(BM_WaitLoop_BiosTimer)->Unit(benchmark::kMicrosecond);

void BM_WaitLoop_Chained1242(benchmark::State &state) {
    pc::reset();
    accumulator = 0;
    disable();
    old_timer = getvect(8);
    setvect(8, chaining_handler);
    set_timer(kChainDivisor);
    enable();
    for (auto _ : state)
        wait_one_second();
    setvect(8, old_timer);
    set_timer(0);
}
BENCHMARK(BM_WaitLoop_Chained1242)->Unit(benchmark::kMicrosecond);

// A plane's worth of bytes into conventional memory through the machine, and memcpy.
void BM_Conventional_PokeBytes(benchmark::State &state) {
    pc::reset();
    std::vector<uint8_t> src(kPlaneBytes, 0x5A);
    for (auto _ : state)
        pokebytes(0x2000, 0, src.data(), src.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPlaneBytes));
}
BENCHMARK(BM_Conventional_PokeBytes)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State &state) {
    std::vector<uint8_t> src(kPlaneBytes, 0x5A), dst(kPlaneBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPlaneBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
