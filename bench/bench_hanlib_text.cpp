// A full 80x30 screen of Hangul (1200 syllables of 16x16) through hputsnxy,
// opaque and transparent, against a host memcpy of the bytes that screen
// covers in the four planes (4 x 80 x 480). items_per_second counts
// characters; "x_memcpy" is the time of one screen divided by the memcpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

void start_library() {
    bench::start_library(&_han8gd1, _ENGGD5_font);
}

// 40 different syllables a line, each line shifted by one.
std::vector<std::string> hangulscreen() {
    static const int vowels[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                   18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    std::vector<std::string> lines;
    for (int row = 0; row < 30; row++) {
        std::string s;
        for (int col = 0; col < 40; col++) {
            int n = row * 40 + col;
            int i = 2 + n % 19, v = vowels[n % 21];
            int f = 1 + (n / 3) % 17;
            s += (char)(0x80 | (i << 2) | (v >> 3));
            s += (char)(((v & 7) << 5) | f);
        }
        lines.push_back(s);
    }
    return lines;
}

void fullscreen(benchmark::State &state, const putfont_t *mode) {
    start_library();
    hsetoutputmode(mode);
    std::vector<std::string> lines = hangulscreen();
    const size_t planebytes = 4 * 80 * 480;
    bench::run_against_memcpy(state, planebytes, [&] {
        for (int row = 0; row < 30; row++)
            hputsnxy(1, (int16_t)(row + 1), -1, lines[row].c_str());
    });
    state.SetItemsProcessed((int64_t)state.iterations() * 1200);
}

void BM_hputsnxy_hangul_screen_opaque(benchmark::State &state) {
    fullscreen(state, &_putfont16);
}
BENCHMARK(BM_hputsnxy_hangul_screen_opaque)->Unit(benchmark::kMillisecond);

void BM_hputsnxy_hangul_screen_or(benchmark::State &state) {
    fullscreen(state, &_putORfont16);
}
BENCHMARK(BM_hputsnxy_hangul_screen_or)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
