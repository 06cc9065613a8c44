// stripconv of a 640x480 16-colour PCX, as a whole program run headless,
// against netpbm's pcxtoppm decoding the same file. The counter
// "x_pcxtoppm" is the time of one stripconv run divided by the time of one
// pcxtoppm run. The picture is made by netpbm too (pnmquant, ppmtopcx).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/netpbm.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// Runs a program in `dir` with its output dropped; false when it fails.
bool run(const std::vector<std::string> &args, const fs::path &dir) {
    return support::run({.argv = args,
                         .dir = dir.string(),
                         .out = support::Keep::dropped,
                         .err = support::Keep::dropped})
               .status == 0;
}

double seconds_of(const std::vector<std::string> &args, const fs::path &dir) {
    auto t0 = std::chrono::steady_clock::now();
    if (!run(args, dir)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The folder with PIC.pcx, made once.
const fs::path &picture_dir() {
    static fs::path dir;
    if (!dir.empty()) return dir;
    dir = fs::temp_directory_path() / ("bench_tools." + std::to_string(getpid()));
    fs::create_directories(dir);
    if (!support::netpbm_picture(dir.string(), [](int x, int y) {
            return static_cast<uint8_t>(((x / 16 + y / 12) % 5) * 60);
        }))
        dir.clear();
    return dir;
}

std::string stripconv_bin() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "stripconv").string();
}

void BM_stripconv_640x480(benchmark::State &state) {
    const fs::path &dir = picture_dir();
    if (dir.empty() || !fs::exists(stripconv_bin())) {
        state.SkipWithError("needs netpbm and the stripconv binary beside this one");
        return;
    }
    const std::vector<std::string> ours = {stripconv_bin(), "--headless", "PIC"};
    const std::vector<std::string> theirs = {"pcxtoppm", "PIC.pcx"};
    double ref = 0;
    const int reps = 5;
    for (int i = 0; i < reps; i++)
        ref += seconds_of(theirs, dir);
    ref /= reps;
    double total = 0;
    for (auto _ : state) {
        double t = seconds_of(ours, dir);
        if (t < 0) {
            state.SkipWithError("stripconv failed");
            return;
        }
        total += t;
    }
    state.counters["x_pcxtoppm"] = (total / (double)state.iterations()) / ref;
    state.counters["pcxtoppm_ms"] = ref * 1000.0;
}
BENCHMARK(BM_stripconv_640x480)->Unit(benchmark::kMillisecond);

void BM_pcxtoppm_640x480(benchmark::State &state) {
    const fs::path &dir = picture_dir();
    if (dir.empty()) {
        state.SkipWithError("needs netpbm");
        return;
    }
    for (auto _ : state)
        if (!run({"pcxtoppm", "PIC.pcx"}, dir)) {
            state.SkipWithError("pcxtoppm failed");
            return;
        }
}
BENCHMARK(BM_pcxtoppm_640x480)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!picture_dir().empty()) fs::remove_all(picture_dir());
    return 0;
}
