// Music kernel: the cost of the heaviest tick, and how closely a long song's
// notes keep to the ideal tempo map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/scratch_folder.h"
#include "music/midiker.h"
#include "pc/machine.h"
#include "tests/music/smf_writer.h"
#include "tests/support/files.h"

namespace {

using smf::Bytes;

// Song files are opened by name in the current folder: a folder of our own,
// removed at exit.
void writeFile(const char *name, const Bytes &b) {
    bench::enter_scratch_folder("bench_music");
    if (!support::write_file(name, b)) std::abort();
}

// 32 tracks, each with a channel message on every tick, at 480 ticks a
// quarter note and the default tempo: divisor 1242.
void BM_WorstTick(benchmark::State &state) {
    const uint32_t ticks = 4000;
    std::vector<smf::Track> tracks(32);
    for (int t = 0; t < 32; t++) {
        smf::Track &tr = tracks[t];
        uint8_t ch = static_cast<uint8_t>(t & 15);
        tr.ev(0, {static_cast<uint8_t>(0x90 | ch), 40, 100});
        for (uint32_t k = 1; k < ticks; k++) // running status: note on, then off with velocity 0
            tr.ev(1, {static_cast<uint8_t>(40 + (k % 40)), (k & 1) ? uint8_t(0) : uint8_t(100)});
        tr.end(1);
    }
    writeFile("WORST.MID", smf::file(1, 480, tracks));

    pc::reset();
    uint64_t bytes = 0, first = 0, last = 0, busy = 0;
    pc::add_midi_sink([&](uint64_t time, uint8_t) {
        bytes++;
        if (time - last > 600) { // a new interrupt
            busy += last - first;
            first = time;
        }
        last = time;
    });
    PlayMusic("WORST.MID");
    if (MP.timer0Divisor != 1242) state.SkipWithError("divisor is not 1242");
    uint64_t interrupts = 0;
    for (auto _ : state) {
        if (!flagMidiPlay) {
            state.PauseTiming();
            PlayMusic("WORST.MID");
            state.ResumeTiming();
        }
        // One timer interrupt (the display's retrace may come in between).
        uint64_t due = pc::next_irq0();
        while (pc::now() < due)
            pc::skip_to_next_event(due);
        interrupts++;
    }
    StopMusic();
    state.counters["midi_bytes_per_tick"] = static_cast<double>(bytes) / interrupts;
    state.counters["virtual_us_busy_per_tick"] =
        pc::counts_to_seconds(busy) * 1e6 / static_cast<double>(interrupts);
    state.counters["virtual_us_per_tick"] = 1242 * 1e6 / pc::kTimerHz;
}
BENCHMARK(BM_WorstTick);

// Three minutes in three tempi, a note on every eighth note. Error of each
// note-on's time stamp against the ideal tempo map, from the first note.
void BM_ThreeMinuteSongTimeStamps(benchmark::State &state) {
    const uint16_t division = 480;
    struct Section {
        uint32_t us; // a quarter note
        uint32_t eighths;
    };
    const Section sections[] = {{500000, 240}, {666667, 180}, {400000, 300}}; // 60 s each
    struct Event {
        uint32_t tick;
        Bytes bytes;
    };
    std::vector<Event> events;
    std::vector<double> ideal; // seconds, of each note-on
    uint32_t tick = 0;
    double t = 0;
    for (const Section &s : sections) {
        events.push_back({tick,
                          {0xFF, 0x51, 0x03, static_cast<uint8_t>(s.us >> 16),
                           static_cast<uint8_t>(s.us >> 8), static_cast<uint8_t>(s.us)}});
        for (uint32_t e = 0; e < s.eighths; e++) {
            events.push_back({tick, {0x90, 60, 100}});
            events.push_back({tick + 120, {0x80, 60, 0}});
            ideal.push_back(t);
            tick += 240;
            t += 240.0 * s.us / division / 1e6;
        }
    }
    smf::Track tr;
    uint32_t at = 0;
    for (const Event &e : events) {
        tr.ev(e.tick - at, e.bytes);
        at = e.tick;
    }
    tr.end(tick - at);
    writeFile("LONGSONG.MID", smf::file(1, division, {tr}));

    double maxErr = 0, sumErr = 0, lastErr = 0;
    for (auto _ : state) {
        pc::reset();
        std::vector<uint64_t> noteOns;
        pc::add_midi_sink([&](uint64_t time, uint8_t byte) {
            if (byte == 0x90) noteOns.push_back(time);
        });
        WaitMusic("LONGSONG.MID");
        if (noteOns.size() != ideal.size()) {
            state.SkipWithError("note count differs");
            break;
        }
        maxErr = sumErr = 0;
        for (size_t i = 0; i < ideal.size(); i++) {
            double err = pc::counts_to_seconds(noteOns[i] - noteOns[0]) - ideal[i];
            maxErr = std::max(maxErr, std::fabs(err));
            sumErr += std::fabs(err);
            lastErr = err;
        }
    }
    state.counters["song_seconds"] = t;
    state.counters["max_abs_error_ms"] = maxErr * 1e3;
    state.counters["mean_abs_error_ms"] = sumErr / static_cast<double>(ideal.size()) * 1e3;
    state.counters["final_error_ms"] = lastErr * 1e3;
}
BENCHMARK(BM_ThreeMinuteSongTimeStamps)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
