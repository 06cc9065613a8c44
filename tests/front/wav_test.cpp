// Offline render of time-stamped MIDI OUT bytes through the synthesizer.
#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "front/host/front.h"
#include "front/sound/synth.h"

namespace {

using namespace pc::front;

constexpr uint64_t kBlock = 64; // the synthesizer's block

// Rounds up to a block boundary and leaves an exact multiple alone: 0 stays 0, 1 and 64 both give
// 64, 65 gives 128.
uint64_t round_up_block(uint64_t s) {
    return (s + kBlock - 1) / kBlock * kBlock;
}

// The first time stamp that falls on output sample `s`.
uint64_t time_of_sample(uint64_t s) {
    // Adding kSampleRate - 1 before the division rounds up. Rounding down could give a count that
    // still belongs to sample s - 1; the first test asserts that sample_at brings the result back
    // to s.
    return (s * pc::kTimerHz + kSampleRate - 1) / kSampleRate;
}

// Tests queue MIDI bytes with add and piano, then render plays the queue from its start.
// GoogleTest builds a new fixture for each test, so the queue starts empty, but render does not
// clear it: a test that renders several songs must clear bytes_ itself.
class WavRender : public ::testing::Test {
  protected:
    // All bytes of one call share one time stamp, and a call may hold several messages. Bytes are
    // queued in call order, so the tests add them in ascending time.
    void add(uint64_t time, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            bytes_.push_back({time, b});
    }
    void piano() { add(10, {0xC0, 0x00}); }

    // Renders with a fresh synthesizer; one entry per frame (left channel).
    // Dry (no reverb or chorus) unless `effects`, so that silence is exact.
    std::vector<int16_t> render(const RenderTail &tail = {}, bool effects = false) {
        std::string error;
        auto synth = Synth::open(default_soundfont(), error, effects);
        EXPECT_TRUE(synth) << error;
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded above and an empty render returned.
        if (!synth) return {};
        std::vector<int16_t> left;
        const uint64_t n = render_events(
            *synth, parse_midi(bytes_),
            [&](const int16_t *f, size_t count) {
                // Frames are interleaved left and right, so the left sample of frame i is at 2 *
                // i.
                for (size_t i = 0; i < count; ++i)
                    left.push_back(f[2 * i]);
            },
            tail);
        EXPECT_EQ(n, left.size());
        return left;
    }

    // Gives s.size() when nothing sounds from `from` on, which the tests compare with to prove
    // silence.
    static size_t first_sound(const std::vector<int16_t> &s, size_t from = 0) {
        for (size_t i = from; i < s.size(); ++i)
            if (s[i] != 0) return i;
        return s.size();
    }
    // Gives 0 for a silent render as well as for one whose first sample alone sounds.
    static size_t last_sound(const std::vector<int16_t> &s) {
        for (size_t i = s.size(); i > 0; --i)
            if (s[i - 1] != 0) return i - 1;
        return 0;
    }

    std::vector<TimedByte> bytes_;
};

TEST_F(WavRender, NoteSoundsFromTheBlockAfterItsSample) {
    // A note-on is applied at its own sample and heard from the synthesizer's
    // next block on, after the instrument's fixed attack; silence before it.
    const uint64_t base = 344 * kBlock; // about half a second in
    size_t attack = 0;
    // Offset 0 must come first, as it measures the attack the others are compared with. Offsets 0
    // and 64 lie on a block boundary and sound there; 1, 17 and 63 wait for base + 64, and 100 for
    // base + 128.
    for (uint64_t offset : {0, 1, 17, 63, 64, 100}) {
        const uint64_t s = base + offset;
        const uint64_t t = time_of_sample(s);
        ASSERT_EQ(sample_at(t), s);
        bytes_.clear();
        piano();
        add(t, {0x90, 0x3C, 0x64});
        const auto out = render();
        const size_t onset = first_sound(out);
        // Also keeps the unsigned subtraction below from wrapping.
        ASSERT_GE(onset, s) << "sound before the note-on, offset " << offset;
        if (offset == 0) attack = onset - s;
        EXPECT_LT(attack, kBlock);
        EXPECT_EQ(onset, round_up_block(s) + attack) << "offset " << offset;
    }
}

TEST_F(WavRender, SilentAfterAllSoundOffAndEndsATenthOfASecondLater) {
    piano();
    add(pc::seconds_to_counts(0.2), {0x90, 0x3C, 0x64}); // held: no note-off
    const uint64_t stop_time = pc::seconds_to_counts(0.6);
    add(stop_time, {0xB0, 0x78, 0x00});
    const auto out = render();
    const uint64_t stop = round_up_block(sample_at(stop_time));
    ASSERT_GT(out.size(), stop);
    // Compared by block, since the last samples before the stop may happen to be zero. At 44,100
    // samples a second, 0.6 s is about sample 26,460, which rounds up to 26,496, the start of
    // block 414; the last sound must lie in block 413.
    EXPECT_EQ(last_sound(out) / kBlock, stop / kBlock - 1) << "sound until the stop";
    EXPECT_EQ(first_sound(out, stop), out.size()) << "silence after the stop";
    EXPECT_GE(out.size() - stop, 4410u);
    // Two blocks of slack leave room for an end that falls on block boundaries.
    EXPECT_LT(out.size() - stop, 4410u + 2 * kBlock);
}

TEST_F(WavRender, SystemExclusiveReachesTheSynthesizer) {
    // GM System On sets every channel back to program 0: an organ channel
    // reset that way plays its next note exactly as a piano channel does.
    const uint64_t note = pc::seconds_to_counts(0.3);
    auto song = [&](bool reset) {
        bytes_.clear();
        add(10, {0xC0, 19});
        if (reset) add(pc::seconds_to_counts(0.1), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
        add(note, {0x90, 0x3C, 0x64});
        add(pc::seconds_to_counts(0.5), {0x80, 0x3C, 0x00});
        return render();
    };
    const auto reset_organ = song(true), organ = song(false);
    bytes_.clear();
    piano();
    add(note, {0x90, 0x3C, 0x64});
    add(pc::seconds_to_counts(0.5), {0x80, 0x3C, 0x00});
    const auto plain_piano = render();
    // Without this, two empty renders would pass as equal.
    ASSERT_FALSE(plain_piano.empty());
    EXPECT_TRUE(reset_organ == plain_piano);
    // Shows that the two programs do sound different, so the match above comes from the reset.
    EXPECT_FALSE(organ == plain_piano);
}

TEST_F(WavRender, ReverbTailIsRenderedUntilItDiesAway) {
    // Two messages in one call: program 0, then controller 91, the reverb send, at its maximum of
    // 127.
    add(10, {0xC0, 0x00, 0xB0, 91, 127});
    add(pc::seconds_to_counts(0.2), {0x90, 0x3C, 0x64});
    const uint64_t stop_time = pc::seconds_to_counts(0.4);
    add(stop_time, {0xB0, 0x78, 0x00});
    const auto out = render({}, true);
    const size_t last = last_sound(out);
    EXPECT_GT(last, round_up_block(sample_at(stop_time)) + 4410) << "the reverb rings on";
    // The tail is measured from the last nonzero sample, not from the stop, because the reverb
    // decides when silence begins.
    EXPECT_GE(out.size() - 1 - last, 4410u);
    EXPECT_LT(out.size() - 1 - last, 4410u + 2 * kBlock);
}

TEST_F(WavRender, AHeldNoteEndsTheFileAtTheTailBound) {
    add(10, {0xC0, 19}); // church organ: sounds as long as it is held
    const uint64_t on = pc::seconds_to_counts(0.25);
    add(on, {0x90, 0x3C, 0x64});
    const auto out = render(RenderTail{kSampleRate / 10, kSampleRate});
    // The bound counts from the last event's own sample, not from a block boundary: a note at 0.25
    // s ends the render at about 1.25 s.
    EXPECT_EQ(out.size(), sample_at(on) + kSampleRate);
    // Still sounding at the last frame, so the bound ended the render and not silence.
    EXPECT_NE(out.back(), 0);
}

TEST_F(WavRender, NothingPlayedGivesAnEmptyRender) {
    // Without events not even the silent tail is rendered.
    EXPECT_TRUE(render().empty());
}

TEST_F(WavRender, WritesARepeatableSixteenBitStereoFile) {
    add(10, {0xC0, 0x00});
    add(pc::seconds_to_counts(0.1), {0x90, 0x40, 0x50});
    add(pc::seconds_to_counts(0.3), {0x80, 0x40, 0x00});
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / ("front_wav." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::vector<int16_t>> runs;
    for (const char *name : {"a.wav", "b.wav"}) {
        const std::string path = (dir / name).string();
        std::string error;
        // A new synthesizer for each file, so no state of the first render carries into the
        // second.
        auto synth = Synth::open(default_soundfont(), error);
        ASSERT_TRUE(synth) << error;
        ASSERT_TRUE(write_wav(path, *synth, parse_midi(bytes_), error)) << error;
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));

        // libsndfile wants the format field zero when a file is opened for reading.
        SF_INFO info{};
        SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(info.samplerate, kSampleRate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        std::vector<int16_t> data(static_cast<size_t>(info.frames) * 2);
        EXPECT_EQ(sf_readf_short(f, data.data(), info.frames), info.frames);
        sf_close(f);
        runs.push_back(std::move(data));
    }
    // The data holds two samples a frame, hence the factor 2: the file must reach past the
    // note-off.
    ASSERT_GT(runs[0].size(), 2 * sample_at(pc::seconds_to_counts(0.3)));
    EXPECT_TRUE(runs[0] == runs[1]) << "two renders of one stream differ";
    // Two silent files would also be equal, so some sound is required.
    EXPECT_TRUE(std::any_of(runs[0].begin(), runs[0].end(), [](int16_t s) { return s != 0; }));
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

TEST_F(WavRender, UnwritablePathIsReportedAndLeavesNoFile) {
    add(10, {0x90, 0x40, 0x50});
    std::string error;
    auto synth = Synth::open(default_soundfont(), error);
    ASSERT_TRUE(synth) << error;
    const std::string path = "/nonexistent-folder/x.wav";
    EXPECT_FALSE(write_wav(path, *synth, parse_midi(bytes_), error));
    // The message must name the path that could not be written.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(Soundfont, MissingFileIsReported) {
    std::string error;
    EXPECT_EQ(Synth::open("/nonexistent/none.sf2", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/none.sf2"), std::string::npos) << error;
}

} // namespace
