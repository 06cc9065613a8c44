// Whole headless runs with --wav: the program's MIDI OUT stream, as the MIDI
// log shows it, rendered to a WAV file at its time stamps, the same each run.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

struct Wav {
    SF_INFO info{};
    std::vector<int16_t> samples;
};

bool read_wav(const fs::path &path, Wav &wav) {
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (!f) return false;
    wav.samples.resize(static_cast<size_t>(wav.info.frames) *
                       static_cast<size_t>(wav.info.channels));
    const bool ok = sf_readf_short(f, wav.samples.data(), wav.info.frames) == wav.info.frames;
    sf_close(f);
    return ok;
}

// A folder of this test process's own (tests of several builds may run at once).
fs::path own_dir(const char *name) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / (std::string(name) + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// frontprobe run headless with `args`: its status, standard error within its output.
support::Outcome probe(std::vector<std::string> args) {
    args.insert(args.begin(), {FRONTPROBE, "--headless"});
    return support::run({.argv = args, .err = support::Keep::with_output});
}

TEST(HeadlessWav, RendersTheRunsMidiStreamAtItsTimeStamps) {
    const fs::path dir = own_dir("front_headless_wav");
    for (const char *name : {"a", "b"}) {
        const fs::path base = dir / name;
        const support::Outcome r = probe({"--keys", "@1.5 ESC", "--wav", base.string() + ".wav",
                                          "--midi-log", base.string() + ".log", "song"});
        ASSERT_EQ(r.status, 0) << r.out;
    }
    Wav wav;
    ASSERT_TRUE(read_wav(dir / "a.wav", wav));
    EXPECT_EQ(wav.info.samplerate, 44100);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(support::read_file(dir / "a.wav"), support::read_file(dir / "b.wav"))
        << "two runs gave different files";

    // The first note-on and the last byte, from the log (microseconds, hex).
    std::istringstream log(support::read_text(dir / "a.log"));
    std::vector<std::pair<double, unsigned>> bytes;
    double us = 0;
    std::string hex;
    while (log >> us >> hex)
        bytes.emplace_back(us, std::stoul(hex, nullptr, 16));
    ASSERT_FALSE(bytes.empty());
    double note_on = -1;
    for (size_t i = 0; i + 2 < bytes.size() && note_on < 0; ++i)
        if ((bytes[i].second & 0xF0) == 0x90 && bytes[i + 2].second != 0)
            note_on = bytes[i + 2].first; // the byte that completes the message
    ASSERT_GT(note_on, 0);
    const double first_sample = note_on * 44100 / 1e6,
                 last_sample = bytes.back().first * 44100 / 1e6;

    size_t onset = 0;
    while (onset < wav.samples.size() && wav.samples[onset] == 0)
        ++onset;
    onset /= 2;
    EXPECT_GE(static_cast<double>(onset), first_sample - 1);
    EXPECT_LT(static_cast<double>(onset), first_sample + 2 * 64)
        << "note-on at sample " << first_sample;
    // On past the last byte (the exit handler's All Sound Off) until silent.
    const auto frames = static_cast<double>(wav.info.frames);
    EXPECT_GT(frames, last_sample + 4410);
    EXPECT_LT(frames, last_sample + 5 * 44100 + 64);
    EXPECT_GT(last_sample, 1.5 * 44100) << "the music played until the key at 1.5 s";
    if (!HasFailure()) fs::remove_all(dir);
}

double rms(const Wav &wav, double from_s, double to_s) {
    const auto a = static_cast<size_t>(from_s * 44100) * 2,
               b = static_cast<size_t>(to_s * 44100) * 2;
    double sum = 0;
    for (size_t i = a; i < b && i < wav.samples.size(); ++i)
        sum += static_cast<double>(wav.samples[i]) * wav.samples[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

// The reader's volume is the synthesizer's gain, also in the offline render:
// five steps down play at half volume, a quarter of the gain; muted, the
// music dies away to nothing.
TEST(HeadlessWav, TheVolumeScalesTheRender) {
    const fs::path dir = own_dir("front_headless_wav_volume");
    const struct {
        const char *name, *keys;
    } runs[] = {{"full", "@1.5 ESC"},
                {"half", "VOL-DOWN VOL-DOWN VOL-DOWN VOL-DOWN VOL-DOWN @1.5 ESC"},
                {"muted", "@0.5 MUTE @1.5 ESC"}};
    std::vector<Wav> wavs(3);
    for (size_t i = 0; i < 3; ++i) {
        const fs::path base = dir / runs[i].name;
        const support::Outcome r =
            probe({"--keys", runs[i].keys, "--wav", base.string() + ".wav", "song"});
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(read_wav(base.string() + ".wav", wavs[i]));
    }
    const double full = rms(wavs[0], 0.1, 1.4);
    ASSERT_GT(full, 100) << "the song is not heard";
    EXPECT_NEAR(rms(wavs[1], 0.1, 1.4) / full, 0.25, 0.005);
    EXPECT_NEAR(rms(wavs[2], 0.1, 0.45) / rms(wavs[0], 0.1, 0.45), 1, 1e-9) << "muted too soon";
    EXPECT_LT(rms(wavs[2], 1.0, 1.4), 0.01 * rms(wavs[0], 1.0, 1.4));
    if (!HasFailure()) fs::remove_all(dir);
}

TEST(HeadlessWav, AMissingSoundfontStopsTheRunBeforeItStarts) {
    const fs::path dir = own_dir("front_headless_wav_nosf");
    const support::Outcome r =
        probe({"--soundfont", "/nonexistent.sf2", "--wav", (dir / "x.wav").string(), "song"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("soundfont /nonexistent.sf2 not found"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ready"), std::string::npos) << "the program ran";
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    if (!HasFailure()) fs::remove_all(dir);
}

} // namespace

// The files of --wav and --midi-log: a pipe is written in place (not
// replaced by a file), a regular file is replaced only by a whole new one,
// and any write that fails fails the run.
TEST(OptionFiles, APipeIsWrittenInPlaceAndAFailedWriteEndsWithStatus1) {
    const fs::path dir = own_dir("front_option_files");
    const fs::path pipe = dir / "pipe.wav", got = dir / "got.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0) << pipe;
    // A reader of the pipe that copies what comes through into got.wav.
    const int into = open(got.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(into, 0) << got;
    const pid_t cat = support::start({.argv = {"timeout", "60", "cat", pipe.string()}},
                                     {{0, -1}, {1, into}, {2, -1}});
    close(into);
    ASSERT_GT(cat, 0);
    support::Outcome r = probe({"--keys", "@1.5 ESC", "--wav", pipe.string(), "song"});
    support::wait_for(cat);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced";
    Wav wav;
    ASSERT_TRUE(read_wav(got, wav)) << "no WAV came through the pipe";
    EXPECT_GT(wav.info.frames, 44100);

    const fs::path old = dir / "old.wav";
    std::ofstream(old) << "old";
    r = support::run(
        {.argv = {FRONTPROBE, "--headless", "--keys", "@1.5 ESC", "--wav", old.string(), "song"},
         .err = support::Keep::with_output,
         .fsize_limit = 8192});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("pc: --wav: cannot write '" + old.string() + "': File too large"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(support::read_text(old), "old");

    r = probe({"--keys", "@1.5 ESC", "--midi-log", "/dev/full", "song"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("pc: --midi-log: cannot write '/dev/full'"), std::string::npos) << r.out;
    std::set<std::string> left;
    for (const auto &e : fs::directory_iterator(dir))
        left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"got.wav", "old.wav", "pipe.wav"}));
    if (!HasFailure()) fs::remove_all(dir);
}
