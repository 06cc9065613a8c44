// The window and sound fronts:
//  - WavRender: a minute of a four-part song rendered to WAV by --wav's
//    renderer, against the fluidsynth program's fast render of the same song
//    as a Standard MIDI File (ratio = ours / fluidsynth; goal at most 1).
//  - WindowPromptCpu: host CPU of a program waiting at a prompt in a window
//    (Xvfb) while a song plays from a timer handler at 960 interrupts a second
//    (SDL's dummy audio driver; sound:1 with the synthesizer rendering,
//    sound:0 with --no-sound). Goal under 1 % of a core.
//  - WindowKeyToFrame: from a key event handled by the window to the next
//    frame presented, the program drawing a block for each key (song:1 with
//    the song and its sound playing meanwhile, song:0 without).
//  - WatchChangeToPage: storyplay --watch in a window, from a saved change of
//    the script to its page shown in the new text (seen on the clipboard,
//    where --copy-text puts each page): the watch's look, the compile, the
//    reload and the page. Goal under 200 ms. Needs xclip too.
// The window benchmarks run frontprobe (built beside this program) and need
// Xvfb and xdotool; without them they are skipped with a message.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "front/host/front.h"
#include "front/sound/midi.h"
#include "front/sound/synth.h"
#include "tests/music/smf_writer.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------- the song
// Four parts at 120 beats a minute for `seconds`: a piano chord and a bass
// note every half beat, a hi-hat every quarter beat. Division 480.
struct Song {
    std::vector<pc::front::TimedByte> stream; // as the MIDI OUT port would send it
    Bytes smf;                                // the same as a format-0 file
};

Song make_song(int seconds) {
    struct Ev {
        uint32_t tick;
        Bytes msg;
    };
    std::vector<Ev> evs{{0, {0xC0, 0}}, {0, {0xC1, 33}}, {0, {0xC2, 48}}};
    const uint32_t end = static_cast<uint32_t>(seconds) * 2 * 480;
    static const uint8_t chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {62, 65, 69}, {59, 62, 67}};
    for (uint32_t t = 0, n = 0; t < end; t += 240, ++n) {
        const uint8_t *c = chords[(n / 8) % 4];
        for (int i = 0; i < 3; ++i) {
            evs.push_back({t, {0x90, c[i], 80}});
            evs.push_back({t + 200, {0x80, c[i], 0}});
        }
        evs.push_back({t, {0x91, static_cast<uint8_t>(c[0] - 24), 90}});
        evs.push_back({t + 220, {0x81, static_cast<uint8_t>(c[0] - 24), 0}});
        if (n % 16 == 0) {
            evs.push_back({t, {0x92, static_cast<uint8_t>(c[1] + 12), 60}});
            evs.push_back({t + 240 * 15, {0x82, static_cast<uint8_t>(c[1] + 12), 0}});
        }
        evs.push_back({t, {0x99, 42, 70}});
        evs.push_back({t + 120, {0x99, 42, 50}});
    }
    std::stable_sort(evs.begin(), evs.end(),
                     [](const Ev &a, const Ev &b) { return a.tick < b.tick; });

    Song song;
    smf::Track track;
    uint32_t last = 0;
    for (const Ev &e : evs) {
        // 120 beats a minute: a tick is 1/960 s.
        const uint64_t time = e.tick * pc::kTimerHz / 960;
        for (uint8_t b : e.msg)
            song.stream.push_back({time, b});
        track.ev(e.tick - last, e.msg);
        last = e.tick;
    }
    track.end();
    song.smf = smf::file(0, 480, {track});
    return song;
}

// ------------------------------------------------------------ processes
// Runs a program to its end, its output dropped: true when it exits with 0.
bool run_quietly(const std::vector<std::string> &args) {
    return support::run(
               {.argv = args, .out = support::Keep::dropped, .err = support::Keep::dropped})
               .status == 0;
}

bool have(const char *tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

fs::path work_dir() {
    fs::path d = fs::temp_directory_path() / ("bench_front." + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
}

// ------------------------------------------------------------ WAV render
void WavRender(benchmark::State &state) {
    const Song song = make_song(60);
    const fs::path dir = work_dir();
    const fs::path mid = dir / "song.mid", ours = dir / "ours.wav", theirs = dir / "theirs.wav";
    if (!support::write_file(mid, song.smf)) {
        state.SkipWithError("cannot write the song");
        return;
    }
    const std::string sf2 = pc::front::default_soundfont();
    const bool fluidsynth = have("fluidsynth");
    double ours_s = 0, theirs_s = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string error;
        auto synth = pc::front::Synth::open(sf2, error);
        if (!synth ||
            !pc::front::write_wav(ours, *synth, pc::front::parse_midi(song.stream), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        auto t1 = Clock::now();
        ours_s += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (fluidsynth) {
            const auto f0 = Clock::now();
            run_quietly({"fluidsynth", "-ni", "-q", "-r", "44100", "-F", theirs.string(), sf2,
                         mid.string()});
            theirs_s += std::chrono::duration<double>(Clock::now() - f0).count();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours_s / n;
    state.counters["audio_s"] = static_cast<double>(fs::file_size(ours) - 44) / 4 / 44100;
    if (fluidsynth && fs::exists(theirs)) {
        state.counters["fluidsynth_s"] = theirs_s / n;
        state.counters["fluidsynth_audio_s"] =
            static_cast<double>(fs::file_size(theirs) - 44) / 4 / 44100;
        state.counters["ratio"] = ours_s / theirs_s;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(WavRender)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ---------------------------------------------------------------- window
// An X server of our own for the window benchmarks, started once by the
// kit's one start-up (tests/support/xvfb.sh: a free display, waited for until
// it takes clients), which prints "DISPLAY PID" and leaves it running.
class Xserver {
  public:
    bool start(std::string &error) {
        if (!display_.empty()) return true;
        const std::string said =
            support::run({.argv = {XVFB_START}, .err = support::Keep::with_output}).out;
        std::istringstream line(said);
        std::string display;
        long pid = 0;
        if (!(line >> display >> pid) || display[0] != ':' || pid <= 0) {
            error = said.empty() ? "no working Xvfb" : said.substr(0, said.find('\n'));
            return false;
        }
        display_ = display;
        pid_ = static_cast<pid_t>(pid);
        setenv("DISPLAY", display_.c_str(), 1);
        // The windows read no settings of the user running the benchmarks.
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (config_.path() + "/data").c_str(), 1);
        return true;
    }
    // The server is not our child: it is gone when it can no longer be signalled.
    ~Xserver() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && kill(pid_, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

  private:
    support::TempFolder config_{"qsk_bench_config"};
    pid_t pid_ = -1;
    std::string display_;
};

Xserver xserver;

// frontprobe in a window, its stdout in a file.
class Probe {
  public:
    bool start(const std::vector<std::string> &options, std::string &error) {
        const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "frontprobe";
        if (!fs::exists(exe)) {
            error = "frontprobe is not built";
            return false;
        }
        out_ = work_dir() / "probe.out";
        err_ = work_dir() / "probe.err";
        const int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int efd = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args{exe.string()};
        args.insert(args.end(), options.begin(), options.end());
        pid_ =
            support::start({.argv = args, .env = {"SDL_AUDIODRIVER=dummy"}}, {{1, fd}, {2, efd}});
        close(fd);
        close(efd);
        for (int i = 0; i < 200 && output().find("ready") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string found =
            support::run({.argv = {"xdotool", "search", "--name", "^frontprobe"},
                          .err = support::Keep::dropped})
                .out;
        window_ = found.substr(0, found.find('\n')); // the first
        if (pid_ < 0 || window_.empty()) {
            error = "frontprobe did not open its window on " + std::string(getenv("DISPLAY")) +
                    ": " + support::read_text(err_);
            return false;
        }
        run_quietly(
            {"xdotool", "mousemove", "--window", window_, "100", "100", "windowfocus", window_});
        return true;
    }
    // Host CPU seconds (user + system, all threads) so far.
    double cpu_seconds() const {
        const std::string stat = support::read_text("/proc/" + std::to_string(pid_) + "/stat");
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoul(field);
            if (i == 15) stime = std::stoul(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    void key(const std::string &name) const { run_quietly({"xdotool", "key", name}); }
    std::string output() const { return support::read_text(out_); }
    // Ends the run with ESC; false if it had to be killed.
    bool finish() {
        key("Escape");
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~Probe() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            support::wait_for(pid_);
        }
        std::error_code ec;
        if (!out_.empty()) fs::remove_all(out_.parent_path(), ec);
    }

  private:
    pid_t pid_ = -1;
    fs::path out_, err_;
    std::string window_;
};

double stat_value(const std::string &out, const std::string &name) {
    const size_t at = out.find(name + "=");
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + name.size() + 1);
}

void WindowPromptCpu(benchmark::State &state) {
    Probe probe;
    std::string error;
    std::vector<std::string> options;
    if (state.range(0) == 0) options.push_back("--no-sound");
    options.push_back("song");
    if (!xserver.start(error) || !probe.start(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settle
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = probe.cpu_seconds();
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double dc = probe.cpu_seconds() - c0;
        const double dw = std::chrono::duration<double>(Clock::now() - w0).count();
        cpu += dc;
        wall += dw;
        state.SetIterationTime(dw);
    }
    state.counters["cpu_percent"] = 100 * cpu / wall;
    if (!probe.finish()) state.SkipWithError("frontprobe did not end at ESC");
}
BENCHMARK(WindowPromptCpu)
    ->ArgName("sound")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

void WindowKeyToFrame(benchmark::State &state) {
    Probe probe;
    std::string error;
    if (!xserver.start(error) || !probe.start({state.range(0) ? "song" : "--no-sound"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    constexpr int kKeys = 40;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            probe.key("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(97)); // off the frame rate
        }
    }
    if (!probe.finish()) {
        state.SkipWithError("frontprobe did not end at ESC");
        return;
    }
    const std::string out = probe.output();
    state.counters["key_frames"] = stat_value(out, "key_frames");
    state.counters["avg_ms"] = stat_value(out, "key_to_frame_avg_ms");
    state.counters["max_ms"] = stat_value(out, "key_to_frame_max_ms");
}
BENCHMARK(WindowKeyToFrame)
    ->ArgName("song")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// storyplay --watch in a window: the time from a saved change of the script
// to the new page, the page's text seen on the clipboard (--copy-text puts
// each page there once it is complete). Each change gives the waiting page
// new words; the watch compiles the script and the story shows the page again.
void WatchChangeToPage(benchmark::State &state) {
    std::string error;
    if (!xserver.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    support::TempFolder story{"qsk_bench_watch"};
    auto script = [&](const std::string &words) {
        support::write_file(story.file("STORY.txt"), "PS 1\n" + words + "\nEND\n");
    };
    script("words 0");
    if (support::run(
            {.argv = {(bin / "storycomp").string(), "--quiet", "STORY"}, .dir = story.path()})
            .status != 0) {
        state.SkipWithError("storycomp did not compile the story");
        return;
    }
    const int err = open(story.file("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = support::start(
        {.argv = {(bin / "storyplay").string(), "--no-sound", "--copy-text", "--watch", "STORY"},
         .dir = story.path(),
         .env = {"SDL_AUDIODRIVER=dummy"}},
        {{1, -1}, {2, err}});
    close(err);
    auto clipboard = [] {
        return support::run({.argv = {"xclip", "-o", "-selection", "clipboard"},
                             .err = support::Keep::dropped})
            .out;
    };
    auto wait_for_page = [&](const std::string &words) {
        for (int i = 0; i < 5000; ++i) {
            if (clipboard().find(words) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    if (!wait_for_page("words 0")) {
        state.SkipWithError("the first page did not come");
    } else {
        std::vector<double> ms;
        int n = 0;
        for (auto _ : state) {
            const std::string words = "words " + std::to_string(++n);
            std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the page settled
            const auto t0 = Clock::now();
            script(words);
            if (!wait_for_page(words)) {
                state.SkipWithError("a change did not reach the page");
                break;
            }
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            ms.push_back(1000 * s);
            state.SetIterationTime(s);
        }
        if (!ms.empty()) {
            std::sort(ms.begin(), ms.end());
            state.counters["median_ms"] = ms[ms.size() / 2];
            state.counters["max_ms"] = ms.back();
        }
    }
    kill(pid, SIGTERM);
    support::wait_for(pid);
}
BENCHMARK(WatchChangeToPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
