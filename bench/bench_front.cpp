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
// The window benchmarks run frontprobe (built beside this program) and need
// Xvfb and xdotool; without them they are skipped with a message.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/front/front.h"
#include "pc/front/midi.h"
#include "pc/front/synth.h"

extern char **environ;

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
    Bytes track;
    uint32_t last = 0;
    for (const Ev &e : evs) {
        // 120 beats a minute: a tick is 1/960 s.
        const uint64_t time = e.tick * pc::kTimerHz / 960;
        for (uint8_t b : e.msg)
            song.stream.push_back({time, b});
        vlq(track, e.tick - last);
        last = e.tick;
        track.insert(track.end(), e.msg.begin(), e.msg.end());
    }
    vlq(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    song.smf = {'M', 'T', 'h', 'd'};
    be(song.smf, 6, 4);
    be(song.smf, 0, 2);
    be(song.smf, 1, 2);
    be(song.smf, 480, 2);
    song.smf.insert(song.smf.end(), {'M', 'T', 'r', 'k'});
    be(song.smf, static_cast<uint32_t>(track.size()), 4);
    song.smf.insert(song.smf.end(), track.begin(), track.end());
    return song;
}

// ------------------------------------------------------------ processes
pid_t spawn(const std::vector<std::string> &args, int out_fd = -1, int err_fd = -1) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string> &args) {
    const pid_t pid = spawn(args);
    return pid < 0 ? -1 : wait_for(pid);
}

std::string output_of(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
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
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char *>(song.smf.data()),
               static_cast<std::streamsize>(song.smf.size()));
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
            run({"fluidsynth", "-ni", "-q", "-r", "44100", "-F", theirs.string(), sf2,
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
        const std::string said = output_of("'" XVFB_START "' 2>&1");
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
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        pid_ = spawn(args, fd, efd);
        close(fd);
        close(efd);
        for (int i = 0; i < 200 && output().find("ready") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window_ = output_of("xdotool search --name '^frontprobe' 2>/dev/null | head -1");
        while (!window_.empty() && window_.back() == '\n')
            window_.pop_back();
        if (pid_ < 0 || window_.empty()) {
            std::ifstream in(err_);
            error =
                "frontprobe did not open its window on " + std::string(getenv("DISPLAY")) + ": " +
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return false;
        }
        std::system(
            ("xdotool mousemove --window " + window_ + " 100 100 windowfocus " + window_).c_str());
        return true;
    }
    // Host CPU seconds (user + system, all threads) so far.
    double cpu_seconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoul(field);
            if (i == 15) stime = std::stoul(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    void key(const std::string &name) const { std::system(("xdotool key " + name).c_str()); }
    std::string output() const {
        std::ifstream in(out_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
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
            wait_for(pid_);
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

} // namespace

BENCHMARK_MAIN();
