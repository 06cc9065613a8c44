// storycomp as a whole program on long generated scripts, with and without
// GTs: the jump checks look every label up, so a script with thousands of
// GTs should compile in about the time of one of the same length without
// any. Arguments: lines, GTs. The counter "x_no_jumps" is the time of one
// run divided by that of a run on a script of as many lines without a GT.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

std::string storycomp_bin() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "storycomp").string();
}

// A script of `lines` lines: messages, and `gotos` GTs spread through it,
// each to one of as many labels spread through it too (the last GT's label
// near the end of the file, the first's near the top).
std::string script(long lines, long gotos) {
    std::string s;
    s.reserve((size_t)lines * 12);
    long every = gotos > 0 ? lines / (2 * gotos) : lines + 1, written = 0, g = 0;
    char line[64];
    while (written < lines) {
        if (gotos > 0 && written % every == 0 && g < 2 * gotos) {
            // Labels and GTs alternate: label k, then a GT to label gotos - 1 - k.
            long k = g / 2;
            if (g % 2 == 0)
                std::snprintf(line, sizeof line, "PLACE%06ld\n", k);
            else
                std::snprintf(line, sizeof line, "GT STORY PLACE%06ld\n", gotos - 1 - k);
            g++;
            s += line;
            written++;
            continue;
        }
        if (written % 2 == 0) {
            s += "PS 1\n";
        } else {
            std::snprintf(line, sizeof line, "line %ld\n", written);
            s += line;
        }
        written++;
    }
    return s;
}

// The folder with STORY.txt for these arguments, made once per benchmark.
fs::path folder(long lines, long gotos) {
    fs::path dir =
        fs::temp_directory_path() / ("bench_storycomp." + std::to_string(getpid()) + "." +
                                     std::to_string(lines) + "." + std::to_string(gotos));
    fs::create_directories(dir);
    support::write_file((dir / "STORY.txt").string(), script(lines, gotos));
    return dir;
}

double seconds_of(const fs::path &dir) {
    auto t0 = std::chrono::steady_clock::now();
    support::Outcome r = support::run({.argv = {storycomp_bin(), "STORY"},
                                       .dir = dir.string(),
                                       .out = support::Keep::dropped,
                                       .err = support::Keep::dropped});
    if (r.status != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_storycomp(benchmark::State &state) {
    const long lines = state.range(0), gotos = state.range(1);
    if (!fs::exists(storycomp_bin())) {
        state.SkipWithError("needs the storycomp binary beside this one");
        return;
    }
    fs::path dir = folder(lines, gotos), plain = folder(lines, 0);
    double ref = seconds_of(plain), total = 0;
    for (auto _ : state) {
        double t = seconds_of(dir);
        if (t < 0 || ref < 0) {
            state.SkipWithError("storycomp failed");
            break;
        }
        total += t;
    }
    if (state.iterations() > 0 && ref > 0)
        state.counters["x_no_jumps"] = (total / (double)state.iterations()) / ref;
    fs::remove_all(dir);
    fs::remove_all(plain);
}
BENCHMARK(BM_storycomp)
    ->Args({100000, 1000})
    ->Args({400000, 0})
    ->Args({400000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
