// Live sound: where MIDI messages land on the audio stream, and the stream
// rendered with each message at its place.
#include "front/sound/sound.h"

#include <gtest/gtest.h>

#include "front/host/front.h"
#include "front/sound/synth.h"

#include <initializer_list>

namespace {

using pc::front::LiveRenderer;
using pc::front::LiveSchedule;
using pc::front::sample_at;

constexpr uint64_t kMargin = 1024, kMaxEarly = 22050;
// The time stamp `frames` output frames after `t`.
uint64_t later(uint64_t t, uint64_t frames) {
    return t + frames * pc::kTimerHz / 44100;
}

TEST(LiveSchedule, KeepsTheSpacingOfMessagesArrivingEarlyOrLate) {
    LiveSchedule s(kMargin, kMaxEarly);
    const uint64_t t0 = pc::seconds_to_counts(3.0);
    EXPECT_EQ(s.place(t0, 5000), 5000 + kMargin);
    // Messages 10 ms, 20 ms and 1 s after the first, whatever block is being
    // rendered when they arrive (here up to a margin late and well early).
    struct {
        uint64_t after_frames, now;
    } const cases[] = {{441, 5000}, {882, 5000 + 882 + kMargin / 2}, {44100, 40000}};
    for (const auto &c : cases) {
        const uint64_t t = later(t0, c.after_frames);
        EXPECT_EQ(s.place(t, c.now), 5000 + kMargin + sample_at(t - t0)) << c.after_frames;
    }
}

TEST(LiveSchedule, PlaysALittleLateMessageAtOnce) {
    LiveSchedule s(kMargin, kMaxEarly);
    s.place(0, 0);
    const uint64_t t = later(0, 1000); // due at frame kMargin + 1000
    EXPECT_EQ(s.place(t, kMargin + 1500), kMargin + 1500);
}

TEST(LiveSchedule, LinesUpAfreshWhenTheClocksHaveMovedApart) {
    struct {
        const char *what;
        uint64_t after_frames, now;
    } const cases[] = {
        {"far late: the program stalled", 1000, 1000 + 3 * kMargin},
        {"far early: the stream stalled", 100000, 1000},
    };
    for (const auto &c : cases) {
        LiveSchedule s(kMargin, kMaxEarly);
        s.place(0, 0);
        const uint64_t t = later(0, c.after_frames);
        EXPECT_EQ(s.place(t, c.now), c.now + kMargin) << c.what;
        // And the spacing holds from the new line-up on.
        EXPECT_EQ(s.place(later(t, 441), c.now), c.now + kMargin + sample_at(later(t, 441) - t))
            << c.what;
    }
}

TEST(LiveSchedule, NeverPlacesAMessageBeforeAnEarlierOne) {
    LiveSchedule s(kMargin, kMaxEarly);
    s.place(0, 0);
    const uint64_t early = s.place(later(0, 20000), 0); // well ahead, still fits
    ASSERT_EQ(early, kMargin + sample_at(later(0, 20000)));
    // A later one, too far ahead, lines the clocks up afresh, but not before `early`.
    EXPECT_EQ(s.place(later(0, 60000), 0), early);
}

// A note after a short pause, and one after seconds of silence, when the
// synthesizer rests (renders nothing) until the next message.
TEST(LiveRenderer, AppliesEachMessageAtItsPlaceInTheStream) {
    for (const double on_s : {0.3, 2.5}) {
        SCOPED_TRACE(on_s);
        std::string error;
        auto synth = pc::front::Synth::open(pc::front::default_soundfont(), error, false);
        ASSERT_TRUE(synth) << error;
        LiveRenderer live(std::move(synth), kMargin, kMaxEarly);

        const uint64_t t0 = 10, on = pc::seconds_to_counts(on_s),
                       off = pc::seconds_to_counts(on_s + 0.4);
        std::vector<pc::front::TimedByte> bytes;
        for (uint8_t b : {0xC0, 0x00})
            bytes.push_back({t0, b});
        for (uint8_t b : {0x90, 0x3C, 0x64})
            bytes.push_back({on, b});
        for (uint8_t b : {0xB0, 0x78, 0x00})
            bytes.push_back({off, b});

        // The device asks for 512 frames at a time; bytes arrive as virtual
        // time, running with the stream, passes them.
        constexpr int kBuffer = 512;
        std::vector<int16_t> left;
        size_t next = 0;
        std::vector<int16_t> buf(size_t{2} * kBuffer);
        const auto frames = static_cast<uint64_t>((on_s + 0.7) * 44100);
        for (uint64_t frame = 0; frame < frames; frame += kBuffer) {
            const uint64_t now = (frame + kBuffer) * pc::kTimerHz / 44100;
            for (; next < bytes.size() && bytes[next].time <= now; ++next)
                live.byte(bytes[next].time, bytes[next].byte);
            live.fill(buf.data(), kBuffer);
            for (int i = 0; i < kBuffer; ++i)
                left.push_back(buf[2 * static_cast<size_t>(i)]);
        }

        // The instrument's own attack, from an offline render of the same note.
        auto offline = pc::front::Synth::open(pc::front::default_soundfont(), error, false);
        ASSERT_TRUE(offline);
        const uint64_t at = uint64_t{64} * 100;
        std::vector<int16_t> ref;
        pc::front::render_events(
            *offline,
            pc::front::parse_midi({{0, 0xC0},
                                   {0, 0x00},
                                   {(at * pc::kTimerHz + 44099) / 44100, 0x90},
                                   {(at * pc::kTimerHz + 44099) / 44100, 0x3C},
                                   {(at * pc::kTimerHz + 44099) / 44100, 0x64}}),
            [&](const int16_t *f, size_t n) {
                for (size_t i = 0; i < n; ++i)
                    ref.push_back(f[2 * i]);
            });
        size_t attack = at;
        while (attack < ref.size() && ref[attack] == 0)
            ++attack;
        attack -= at;

        auto round_up = [](uint64_t f) { return (f + 63) / 64 * 64; };
        const uint64_t on_frame = round_up(kMargin + sample_at(on - t0));
        const uint64_t off_frame = round_up(kMargin + sample_at(off - t0));
        size_t first = 0;
        while (first < left.size() && left[first] == 0)
            ++first;
        EXPECT_EQ(first, on_frame + attack);
        size_t last = left.size();
        while (last > 0 && left[last - 1] == 0)
            --last;
        EXPECT_EQ((last - 1) / 64, off_frame / 64 - 1)
            << "sound up to the All Sound Off, none after";
    }
}

} // namespace

// The synthesizer rests after a second of silence with nothing due, so that
// the device can be closed; a message arriving, even before the audio thread
// takes it, ends the rest.
TEST(LiveRenderer, RestsAfterASecondOfSilenceUntilTheNextMessage) {
    std::string error;
    auto synth = pc::front::Synth::open(pc::front::default_soundfont(), error, false);
    ASSERT_TRUE(synth) << error;
    LiveRenderer live(std::move(synth), kMargin, kMaxEarly);
    std::vector<int16_t> buf(2 * 512);
    auto fill_for = [&](double seconds) {
        for (int f = 0; f < seconds * 44100; f += 512)
            live.fill(buf.data(), 512);
    };
    // A note, let go: its release tail sounds, then silence.
    for (uint8_t b : {0x90, 0x3C, 0x64})
        live.byte(10, b);
    fill_for(0.5);
    EXPECT_FALSE(live.resting());
    for (uint8_t b : {0x80, 0x3C, 0x00})
        live.byte(pc::seconds_to_counts(0.5), b);
    fill_for(0.5);
    EXPECT_FALSE(live.resting()); // the tail, then less than a second of silence
    fill_for(3);
    EXPECT_TRUE(live.resting());
    for (uint8_t b : {0x90, 0x40, 0x64})
        live.byte(pc::seconds_to_counts(4.5), b);
    EXPECT_FALSE(live.resting()); // not yet rendered, already awake
    live.fill(buf.data(), 512);
    EXPECT_FALSE(live.resting());
}
