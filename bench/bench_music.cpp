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

#include "music/midiker.h"
#include "pc/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

void vlq(Bytes &to, uint32_t v) {
    Bytes b{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7)
        b.insert(b.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    to.insert(to.end(), b.begin(), b.end());
}

void be(Bytes &to, uint32_t v, int n) {
    for (int s = 8 * (n - 1); s >= 0; s -= 8)
        to.push_back(static_cast<uint8_t>(v >> s));
}

Bytes smfFile(uint16_t division, const std::vector<Bytes> &tracks) {
    Bytes f{'M', 'T', 'h', 'd'};
    be(f, 6, 4);
    be(f, 1, 2);
    be(f, static_cast<uint32_t>(tracks.size()), 2);
    be(f, division, 2);
    for (const Bytes &t : tracks) {
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        be(f, static_cast<uint32_t>(t.size()), 4);
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

void endOfTrack(Bytes &t, uint32_t delta) {
    vlq(t, delta);
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
}

std::string benchFolder;

void removeBenchFolder() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(benchFolder, ignored);
}

// Song files are opened by name in the current folder: a folder of our own,
// removed at exit.
void writeFile(const char *name, const Bytes &b) {
    if (benchFolder.empty()) {
        char templ[] = "/tmp/bench_music_XXXXXX";
        if (mkdtemp(templ) == nullptr || chdir(templ) != 0) std::abort();
        benchFolder = templ;
        std::atexit(removeBenchFolder);
    }
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// 32 tracks, each with a channel message on every tick, at 480 ticks a
// quarter note and the default tempo: divisor 1242.
void BM_WorstTick(benchmark::State &state) {
    const uint32_t ticks = 4000;
    std::vector<Bytes> tracks(32);
    for (int t = 0; t < 32; t++) {
        Bytes &tr = tracks[t];
        uint8_t ch = static_cast<uint8_t>(t & 15);
        vlq(tr, 0);
        tr.insert(tr.end(), {static_cast<uint8_t>(0x90 | ch), 40, 100});
        for (uint32_t k = 1; k < ticks; k++) {
            vlq(tr, 1); // running status: note on, then off with velocity 0
            tr.insert(tr.end(),
                      {static_cast<uint8_t>(40 + (k % 40)), (k & 1) ? uint8_t(0) : uint8_t(100)});
        }
        endOfTrack(tr, 1);
    }
    writeFile("WORST.MID", smfFile(480, tracks));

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
    Bytes tr;
    uint32_t at = 0;
    for (const Event &e : events) {
        vlq(tr, e.tick - at);
        tr.insert(tr.end(), e.bytes.begin(), e.bytes.end());
        at = e.tick;
    }
    endOfTrack(tr, tick - at);
    writeFile("LONGSONG.MID", smfFile(division, {tr}));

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
