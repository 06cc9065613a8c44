// The DOS date and time: the machine's starting moment plus virtual time.

#include <vector>

#include "tests/pc/machine_fixture.h"

namespace {

using DateTimeTest = MachineTest;

std::vector<int> date_and_time() {
    dosdate_t d{};
    dostime_t t{};
    dos_getdate(&d);
    dos_gettime(&t);
    return {d.year, d.month, d.day, d.dayofweek, t.hour, t.minute, t.second};
}

TEST_F(DateTimeTest, StartsAtAFixedMomentAndRunsWithVirtualTime) {
    // 2000-01-01 was a Saturday.
    EXPECT_EQ(date_and_time(), std::vector<int>({2000, 1, 1, 6, 0, 0, 0}));
    pc::spend(pc::seconds_to_counts(3661.5));
    EXPECT_EQ(date_and_time(), std::vector<int>({2000, 1, 1, 6, 1, 1, 1}));
    dostime_t t{};
    dos_gettime(&t);
    EXPECT_EQ(t.hsecond, 50);
    // Past midnight the date moves on.
    pc::spend(pc::seconds_to_counts(23 * 3600.0));
    EXPECT_EQ(date_and_time(), std::vector<int>({2000, 1, 2, 0, 0, 1, 1}));
}

TEST_F(DateTimeTest, TheFrontChoosesTheStartingMoment) {
    pc::Config c;
    c.clock_origin = 1798761599; // 2026-12-31 23:59:59, a Thursday
    pc::reset(c);
    EXPECT_EQ(date_and_time(), std::vector<int>({2026, 12, 31, 4, 23, 59, 59}));
    pc::spend(pc::seconds_to_counts(1.0));
    EXPECT_EQ(date_and_time(), std::vector<int>({2027, 1, 1, 5, 0, 0, 0}));
}

} // namespace
