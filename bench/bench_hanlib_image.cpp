// Image blocks and bar fills over the whole 640x480 screen, against a plain
// memcpy of the same number of bytes. The counter "x_memcpy" is the time of
// one call divided by the time of the memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

void start_library() {
    bench::start_library();
    // Something other than one colour on the screen.
    for (int16_t y = 0; y < 480; y += 16)
        hsolidbarpxy(0, y, 639, (int16_t)(y + 7), y / 16);
}

// Runs `call` in the benchmark loop against memcpy, with the bytes it moves.
template <typename F> void run_against_memcpy(benchmark::State &state, size_t bytes, F call) {
    bench::run_against_memcpy(state, bytes, call);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

void BM_hputimage_fullscreen(benchmark::State &state) {
    start_library();
    std::vector<unsigned char> block((size_t)himagesize(0, 0, 639, 479));
    hgetimage(0, 0, 639, 479, block.data());
    run_against_memcpy(state, 8 + 4 * 480 * 80, [&] { hputimage(0, 0, block.data()); });
}
BENCHMARK(BM_hputimage_fullscreen)->Unit(benchmark::kMicrosecond);

void BM_hgetimage_fullscreen(benchmark::State &state) {
    start_library();
    std::vector<unsigned char> block((size_t)himagesize(0, 0, 639, 479));
    run_against_memcpy(state, 8 + 4 * 480 * 80, [&] {
        hgetimage(0, 0, 639, 479, block.data());
        benchmark::DoNotOptimize(block.data());
    });
}
BENCHMARK(BM_hgetimage_fullscreen)->Unit(benchmark::kMicrosecond);

// A block that must be rotated into place (d = 3): the two-pass path.
void BM_hputimage_shifted(benchmark::State &state) {
    start_library();
    std::vector<unsigned char> block((size_t)himagesize(0, 0, 631, 479));
    hgetimage(0, 0, 631, 479, block.data());
    run_against_memcpy(state, 8 + 4 * 480 * 79, [&] { hputimage(-3, 0, block.data()); });
}
BENCHMARK(BM_hputimage_shifted)->Unit(benchmark::kMicrosecond);

void BM_hsolidbarpxy_fullscreen(benchmark::State &state) {
    start_library();
    int16_t c = 0;
    run_against_memcpy(state, 4 * 480 * 80, [&] {
        hsolidbarpxy(0, 0, 639, 479, c);
        c = (int16_t)((c + 1) & 15);
    });
}
BENCHMARK(BM_hsolidbarpxy_fullscreen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
