// Whole headless runs with --wav: the program's MIDI OUT stream, as the MIDI
// log shows it, rendered to a WAV file at its time stamps, the same each run.
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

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

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of this test process's own (tests of several builds may run at once).
fs::path own_dir(const char *name) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / (std::string(name) + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

int run(const std::string &command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HeadlessWav, RendersTheRunsMidiStreamAtItsTimeStamps) {
    const fs::path dir = own_dir("front_headless_wav");
    for (const char *name : {"a", "b"}) {
        const fs::path base = dir / name;
        ASSERT_EQ(run(std::string(FRONTPROBE) + " --headless --keys '@1.5 ESC' --wav " +
                      base.string() + ".wav --midi-log " + base.string() + ".log song >" +
                      base.string() + ".out 2>&1"),
                  0)
            << slurp(base.string() + ".out");
    }
    Wav wav;
    ASSERT_TRUE(read_wav(dir / "a.wav", wav));
    EXPECT_EQ(wav.info.samplerate, 44100);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(slurp(dir / "a.wav"), slurp(dir / "b.wav")) << "two runs gave different files";

    // The first note-on and the last byte, from the log (microseconds, hex).
    std::istringstream log(slurp(dir / "a.log"));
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
        ASSERT_EQ(run(std::string(FRONTPROBE) + " --headless --keys '" + runs[i].keys + "' --wav " +
                      base.string() + ".wav song >" + base.string() + ".out 2>&1"),
                  0)
            << slurp(base.string() + ".out");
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
    const fs::path out = dir / "out.txt";
    EXPECT_EQ(run(std::string(FRONTPROBE) + " --headless --soundfont /nonexistent.sf2 --wav " +
                  (dir / "x.wav").string() + " song >" + out.string() + " 2>&1"),
              1);
    EXPECT_NE(slurp(out).find("soundfont /nonexistent.sf2 not found"), std::string::npos)
        << slurp(out);
    EXPECT_EQ(slurp(out).find("ready"), std::string::npos) << "the program ran";
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    if (!HasFailure()) fs::remove_all(dir);
}

} // namespace

// The files of --wav and --midi-log: a pipe is written in place (not
// replaced by a file), a regular file is replaced only by a whole new one,
// and any write that fails fails the run.
TEST(OptionFiles, APipeIsWrittenInPlaceAndAFailedWriteEndsWithStatus1) {
    const fs::path dir = own_dir("front_option_files");
    const std::string probe = std::string(FRONTPROBE) + " --headless --keys '@1.5 ESC' ";
    const fs::path pipe = dir / "pipe.wav", got = dir / "got.wav", out = dir / "out.txt";
    ASSERT_EQ(run("mkfifo " + pipe.string()), 0);
    EXPECT_EQ(run("timeout 60 cat " + pipe.string() + " >" + got.string() + " & " + probe +
                  "--wav " + pipe.string() + " song >" + out.string() + " 2>&1; s=$?; wait; " +
                  "exit $s"),
              0)
        << slurp(out);
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced";
    Wav wav;
    ASSERT_TRUE(read_wav(got, wav)) << "no WAV came through the pipe";
    EXPECT_GT(wav.info.frames, 44100);

    const fs::path old = dir / "old.wav";
    std::ofstream(old) << "old";
    EXPECT_EQ(run("ulimit -f 16; " + probe + "--wav " + old.string() + " song >" + out.string() +
                  " 2>&1"),
              1)
        << slurp(out);
    EXPECT_NE(slurp(out).find("pc: --wav: cannot write '" + old.string() + "': File too large"),
              std::string::npos)
        << slurp(out);
    EXPECT_EQ(slurp(old), "old");

    EXPECT_EQ(run(probe + "--midi-log /dev/full song >" + out.string() + " 2>&1"), 1);
    EXPECT_NE(slurp(out).find("pc: --midi-log: cannot write '/dev/full'"), std::string::npos)
        << slurp(out);
    std::set<std::string> left;
    for (const auto &e : fs::directory_iterator(dir))
        left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"got.wav", "old.wav", "out.txt", "pipe.wav"}));
    if (!HasFailure()) fs::remove_all(dir);
}
