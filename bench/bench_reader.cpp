// What the reader's controls cost when nobody uses them:
//  - ReaderAtAPromptUnused: the work the reader adds to every wake-up of a
//    program waiting at a page prompt (hurry and auto-advance off, nothing
//    looked back at): one look at the prompt told and the moment to act.
//  - ReaderKeepsAPromptScreen: keeping a prompt's screen for looking back,
//    done once when a prompt begins (the demo's first page, packed); the
//    bytes kept are the counter kept_bytes.
//  - ReaderShowsAnEarlierScreen: inflating one kept screen, when the reader
//    looks back.
#include <benchmark/benchmark.h>
#include <png.h>

#include <string>

#include "front/reader/history.h"
#include "front/reader/reader.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

using namespace pc::front;

void ReaderAtAPromptUnused(benchmark::State &state) {
    pc::reset();
    reader().reset(Settings{}, true);
    dos_prompt_t page{PROMPT_PAGE, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dos_prompt(&page);
    reader().at_prompt(); // the prompt begins: its screen is kept once
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader().at_prompt());
        benchmark::DoNotOptimize(reader().due());
    }
    dos_prompt(nullptr);
}
BENCHMARK(ReaderAtAPromptUnused);

// The demo's first page as the reviewed snapshot has it.
pc::Screen first_page() {
    pc::Screen s;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = std::string(SOURCE_DIR) + "/tests/e2e/golden/first-page.png";
    if (!png_image_begin_read_from_file(&image, path.c_str())) return s;
    image.format = PNG_FORMAT_RGB;
    s.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, s.rgb.data(), 0, nullptr)) return pc::Screen{};
    s.width = static_cast<int>(image.width);
    s.height = static_cast<int>(image.height);
    return s;
}

void ReaderKeepsAPromptScreen(benchmark::State &state) {
    const pc::Screen page = first_page();
    if (page.width == 0) {
        state.SkipWithError("tests/e2e/golden/first-page.png cannot be read");
        return;
    }
    ScreenHistory history(1);
    for (auto _ : state)
        history.add(page);
    // What one kept screen weighs, against the 900 KB of the screen itself.
    ScreenHistory one(1);
    one.add(page);
    state.counters["screen_bytes"] = static_cast<double>(page.rgb.size());
    state.counters["kept_bytes"] = static_cast<double>(one.kept_bytes());
}
BENCHMARK(ReaderKeepsAPromptScreen)->Unit(benchmark::kMillisecond);

void ReaderShowsAnEarlierScreen(benchmark::State &state) {
    const pc::Screen page = first_page();
    if (page.width == 0) {
        state.SkipWithError("tests/e2e/golden/first-page.png cannot be read");
        return;
    }
    ScreenHistory history;
    history.add(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(history.at(0));
}
BENCHMARK(ReaderShowsAnEarlierScreen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
