// The story player's host costs: a page of a printed message (four lines of
// 60 characters, the area saved and put back, one prompt), the same page
// typed out (TS: virtual time passes in the typing delays, host time is what
// the loop costs), and MainLoop over a story of 1000 records of variable
// commands, comments and skips (QUON.SAV opened for each VW and VR).
// items_per_second counts characters or records; "virtual_s" is the virtual
// time one iteration takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "player/player.h"
#include "story/story_format.h"
#include "tests/support/player_display.h"

namespace {

struct EnterHost : pc::Host {
    void prompt() override { pc::push_key(0x1C0D); }
} host;

// The library as storyplay starts it, once, in a scratch folder.
void start_player() {
    static bool started = false;
    if (started) return;
    started = true;
    bench::enter_scratch_folder("bench_player");
    pc::reset();
    pc::set_host(&host);
    start_player_display();
    hsetoutputmode(&_putORfont16);
}

void message_page(benchmark::State &state, int16_t wait) {
    start_player();
    std::vector<std::string> text(4);
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 59; c++)
            text[i] += (char)('a' + (i * 7 + c) % 26);
    std::vector<char *> lines;
    for (std::string &t : text) {
        t += '\n';
        lines.push_back(t.data());
    }
    uint64_t t0 = pc::now();
    for (auto _ : state)
        Message(lines.data(), 4, wait);
    state.SetItemsProcessed(state.iterations() * 4 * 60);
    state.counters["virtual_s"] =
        pc::counts_to_seconds(pc::now() - t0) / static_cast<double>(state.iterations());
}

void BM_PrintedPage(benchmark::State &state) {
    message_page(state, 0);
}
BENCHMARK(BM_PrintedPage)->Unit(benchmark::kMicrosecond);

void BM_TypedPage(benchmark::State &state) {
    message_page(state, 1);
}
BENCHMARK(BM_TypedPage)->Unit(benchmark::kMillisecond);

void BM_MainLoopRecords(benchmark::State &state) {
    start_player();
    std::string file(STORY_HEADER_TEXT, STORY_HEADER_SIZE);
    file += (char)STORY_EOF_BYTE;
    const char *records[] = {"VW 5 1\n", "VR 5\n",   "VN 1 1\n", "A LABEL\n",
                             "VN 2 1\n", "VW 6 2\n", "MN 0 0\n", "COMMENT\n"};
    int n = 0;
    for (int i = 0; i < 1000; i++, n++) {
        const char *r = records[i % 8];
        std::string rec = r;
        file += (char)rec.size();
        for (char c : rec)
            file += (char)(uint8_t)((uint8_t)c + STORY_SHIFT);
    }
    FILE *fp = std::fopen("B.str", "wb");
    std::fwrite(file.data(), 1, file.size(), fp);
    std::fclose(fp);

    uint64_t t0 = pc::now();
    for (auto _ : state)
        MainLoop("B");
    StoryFileClose();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["virtual_s"] =
        pc::counts_to_seconds(pc::now() - t0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MainLoopRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
