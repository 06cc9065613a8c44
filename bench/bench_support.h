// What the benchmarks share: the display library started on a freshly reset
// machine, and the host's own memcpy as the yardstick of the "x_memcpy"
// counters.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include "hanlib/hanlib.h"
#include "pc/machine.h"

namespace bench {

// A fresh machine and the library in the player's mode 3, with the given
// fonts (none: the library's own defaults). The drivers are linked once.
inline void start_library(hanfont_t han = nullptr, unsigned char *eng = nullptr) {
    static bool linked = false;
    pc::reset();
    if (!linked) {
        linkhan(_stdhan_EGA_all_link);
        linked = true;
    }
    _isgraphmode = 0;
    inithan(initstdhan, 3, han, eng);
    selecthan(_all_select, _autoselect(_hanmode));
}

// Nanoseconds of one memcpy of n bytes between two host buffers.
inline double memcpy_ns(size_t n) {
    std::vector<unsigned char> a(n, 1), b(n, 2);
    const int reps = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) {
        a[i % n] = (unsigned char)i;
        memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// Runs `call` in the benchmark loop and reports its time against a memcpy of
// `bytes`: "x_memcpy" (the time of one call over the memcpy's) and "memcpy_us".
template <typename F> void run_against_memcpy(benchmark::State &state, size_t bytes, F call) {
    const double ref = memcpy_ns(bytes);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        call();
    auto t1 = std::chrono::steady_clock::now();
    const double per_call =
        std::chrono::duration<double, std::nano>(t1 - t0).count() / (double)state.iterations();
    state.counters["x_memcpy"] = per_call / ref;
    state.counters["memcpy_us"] = ref / 1000.0;
}

} // namespace bench
