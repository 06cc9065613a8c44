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
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "screen/screen.h"

namespace {

// A folder of its own for the picture file, removed at exit.
std::string folder;
void enter_folder() {
    if (!folder.empty()) return;
    char tmpl[] = "/tmp/bench_screen_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    folder = tmpl;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(folder, ignored);
    });
}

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
    enter_folder();
    bench::start_library();
    size_t bytes = write_strip_picture("STRIP.GDF");
    double ref = bench::memcpy_ns(bytes);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        SPutGDF("STRIP.GDF", nullptr);
    auto t1 = std::chrono::steady_clock::now();
    double per_call =
        std::chrono::duration<double, std::nano>(t1 - t0).count() / (double)state.iterations();
    state.counters["x_memcpy"] = per_call / ref;
    state.counters["memcpy_us"] = ref / 1000.0;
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
    double ref = bench::memcpy_ns(bytes);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int16_t i = 0; i < 4; i++)
            hputimage(0, (int16_t)(i * 119), block.data());
    auto t1 = std::chrono::steady_clock::now();
    double per_call =
        std::chrono::duration<double, std::nano>(t1 - t0).count() / (double)state.iterations();
    state.counters["x_memcpy"] = per_call / ref;
    state.counters["memcpy_us"] = ref / 1000.0;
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
