// The player's screen utilities: a full-screen strip picture drawn from its
// file by SPutGDF against a plain memcpy of the same bytes (counter
// "x_memcpy", goal at most 20), the same strips drawn from memory, and the
// host time of a fade out and in.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "bench/scratch_folder.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "screen/screen.h"

namespace {

// Four 640 x 120 strips of stripes, as the strip converter writes them.
size_t write_strip_picture(const char *name) {
    FILE *f = fopen(name, "wb");
    std::vector<unsigned char> block((size_t)himagesize(0, 0, 639, 119));
    for (int j = 0; j < 4; j++) {
        for (int16_t y = 0; y < 120; y += 8)
            hsolidbarpxy(0, y, 639, (int16_t)(y + 7), (int16_t)((j * 3 + y / 8) & 15));
        hgetimage(0, 0, 639, 119, block.data());
        uint32_t len = (uint32_t)block.size();
        unsigned char field[4] = {(unsigned char)len, (unsigned char)(len >> 8),
                                  (unsigned char)(len >> 16), (unsigned char)(len >> 24)};
        fwrite(field, 1, 4, f);
        fwrite(block.data(), 1, block.size(), f);
    }
    fclose(f);
    return 4 * (4 + block.size());
}

void BM_SPutGDF_fullscreen(benchmark::State &state) {
    bench::enter_scratch_folder("bench_screen");
    bench::start_library();
    size_t bytes = write_strip_picture("STRIP.GDF");
    bench::run_against_memcpy(state, bytes, [] { SPutGDF("STRIP.GDF", nullptr); });
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_SPutGDF_fullscreen)->Unit(benchmark::kMicrosecond);

// The same four strips drawn from memory, without the file: what of
// SPutGDF's time is the drawing itself.
void BM_four_strips_from_memory(benchmark::State &state) {
    bench::start_library();
    std::vector<unsigned char> block((size_t)himagesize(0, 0, 639, 119));
    hgetimage(0, 0, 639, 119, block.data());
    size_t bytes = 4 * (4 + block.size());
    bench::run_against_memcpy(state, bytes, [&] {
        for (int16_t i = 0; i < 4; i++)
            hputimage(0, (int16_t)(i * 119), block.data());
    });
}
BENCHMARK(BM_four_strips_from_memory)->Unit(benchmark::kMicrosecond);

// 100 steps out and 101 in: about 1,660 retraces, 27.7 virtual seconds.
void BM_fade_out_and_in(benchmark::State &state) {
    bench::start_library();
    uint64_t virtual_counts = 0;
    for (auto _ : state) {
        uint64_t t = pc::now();
        Fade_Out();
        Fade_In();
        virtual_counts += pc::now() - t;
    }
    state.counters["virtual_s"] =
        pc::counts_to_seconds(virtual_counts) / (double)state.iterations();
}
BENCHMARK(BM_fade_out_and_in)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
