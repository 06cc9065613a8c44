// Where live MIDI messages land on the audio stream.
#include "pc/front/sound.h"

#include <gtest/gtest.h>

#include "pc/front/synth.h"

namespace {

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

} // namespace
