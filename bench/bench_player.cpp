// The story player's host costs: a page of a printed message (four lines of
// 60 characters, the area saved and put back, one prompt), the same page
// typed out (TS: virtual time passes in the typing delays, host time is what
// the loop costs), and MainLoop over a story of 1000 records of variable
// commands, comments and skips (QUON.SAV opened for each VW and VR).
// items_per_second counts characters or records; "virtual_s" is the virtual
// time one iteration takes.
//
// BM_PromptState: the state kept at a page prompt for a reader who may go
// back to it (a save's bytes in memory), at a page of the demo over its
// village picture: the time of one capture (manual time: the capture alone),
// the state's bytes ("state_bytes") and what the reader's history keeps for
// 100 such prompts, packed screens and states ("kept_bytes_100").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "front/host/snapshot.h"
#include "front/reader/history.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "player/player.h"
#include "story/story_format.h"
#include "tests/support/player_display.h"

namespace {

struct EnterHost : pc::Host {
    void prompt() override {
        if (at_prompt) at_prompt();
        pc::push_key(0x1C0D);
    }
    std::function<void()> at_prompt;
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

void BM_PromptState(benchmark::State &state) {
    start_player();
    for (const char *name : {"VILLAGE.GDF", "VILLAGE.PAL"})
        std::filesystem::copy_file(std::string(DEMO_FILES) + "/" + name, name,
                                   std::filesystem::copy_options::overwrite_existing);
    // A story open at a record: what a capture needs of the running story.
    std::string file(STORY_HEADER_TEXT, STORY_HEADER_SIZE);
    file += (char)STORY_EOF_BYTE;
    FILE *fp = std::fopen("P.str", "wb");
    std::fwrite(file.data(), 1, file.size(), fp);
    std::fclose(fp);
    StartVar();
    if (StoryFileOpen("P") < 0) {
        state.SkipWithError("P.str does not open");
        return;
    }
    RECORDPOS = STORY_HEADER_SIZE + 1;
    char picture[] = "SPI VILLAGE.GDF VILLAGE.PAL";
    SPutImageMenu(picture);
    // In Johab: "옛날 어느 산골 마을에 커다란 감나무가 있었습니다."
    std::string text[3] = {"\xb5\x95\x90\x69 \xb4\xe1\x93\x61 \xac\x65\x89\xa9 \xa0\x61\xb7\x69"
                           "\xb5\x41 \xc4\xe1\x94\x61\x9c\x65 \x88\x71\x90\x61\xa2\x81\x88\x61 "
                           "\xb7\xb6\xb4\xf6\xaf\x73\x93\xa1\x94\x61.\n",
                           "The persimmon tree of the village, in the autumn.\n",
                           "(Enter turns the page.)\n"};
    char *lines[3] = {text[0].data(), text[1].data(), text[2].data()};

    pc::set_keeps_states(true);
    pc::front::ScreenHistory history;
    size_t state_bytes = 0;
    double captured = 0;
    host.at_prompt = [&] {
        // The state the page handed, kept as the reader keeps it; then one
        // capture more, timed.
        std::vector<uint8_t> kept = pc::take_prompt_state(pc::prompt_hint().serial);
        if (kept.empty()) return;
        state_bytes = kept.size();
        history.add(pc::front::snapshot_screen(), std::move(kept));
        const auto t0 = std::chrono::steady_clock::now();
        TellPromptState();
        captured = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        dos_prompt_state(NULL, 0);
    };
    for (auto _ : state) {
        captured = 0;
        Message(lines, 3, 0);
        state.SetIterationTime(captured);
    }
    host.at_prompt = nullptr;
    pc::set_keeps_states(false);
    StoryFileClose();
    if (state_bytes == 0) {
        state.SkipWithError("no state was kept at the page");
        return;
    }
    state.counters["state_bytes"] = static_cast<double>(state_bytes);
    state.counters["kept_bytes_100"] =
        static_cast<double>(history.kept_bytes()) * 100 / static_cast<double>(history.size());
}
BENCHMARK(BM_PromptState)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
