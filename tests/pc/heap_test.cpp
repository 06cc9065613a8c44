// The far heap: the size limit, the failing call, the accounting.

#include <cstring>

#include "machine_fixture.h"

namespace {

// Runs the far heap through farmalloc, farcalloc and farfree and compares the results with the
// machine's own counters. start() resets the machine with a byte limit and the number of the call
// that is to fail, so a test calls it before it allocates. TearDown resets again with the
// defaults, which keeps a limit from reaching the next test.
class HeapTest : public ::testing::Test {
  protected:
    void start(long limit, long fail_at = 0) {
        pc::Config c;
        c.heap_limit = limit;
        c.heap_fail_at = fail_at;
        pc::reset(c);
    }
    void TearDown() override { pc::reset(); }
};

TEST_F(HeapTest, LimitCountsTheBytesAskedFor) {
    start(1000);
    void *a = farmalloc(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pc::heap_in_use(), 600);
    // 600 + 401 is one byte over 1000; the refused call adds nothing to the bytes in use.
    EXPECT_EQ(farmalloc(401), nullptr);
    void *b = farmalloc(400);
    ASSERT_NE(b, nullptr) << "exactly up to the limit";
    EXPECT_EQ(pc::heap_in_use(), 1000);
    farfree(a);
    EXPECT_EQ(pc::heap_in_use(), 400);
    void *c = farcalloc(30, 20);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pc::heap_in_use(), 1000);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(static_cast<unsigned char *>(c)[i], 0);
    EXPECT_EQ(farcalloc(1, 1), nullptr);
    farfree(b);
    farfree(c);
    farfree(nullptr);
    EXPECT_EQ(pc::heap_in_use(), 0);
    // Refused calls count as well: three blocks were given and two refused. farfree does not
    // count.
    EXPECT_EQ(pc::heap_allocations(), 5);
}

TEST_F(HeapTest, NoLimitByDefaultAndBlocksAreUsable) {
    start(-1);
    void *big = farmalloc(4u << 20);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xAB, 4u << 20);
    farfree(big);
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(HeapTest, TheNthCallFailsAndOnlyThatOne) {
    start(-1, 3);
    void *p[5];
    for (int i = 0; i < 5; ++i)
        p[i] = i == 2 ? farcalloc(4, 4) : farmalloc(16);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p[i] == nullptr, i == 2) << "call " << i + 1;
    EXPECT_EQ(pc::heap_allocations(), 5);
    EXPECT_EQ(pc::heap_in_use(), 64);
    for (void *q : p)
        farfree(q);
}

TEST_F(HeapTest, OverflowingCallocFails) {
    start(-1);
    EXPECT_EQ(farcalloc(~0ul / 2, 4), nullptr);
    EXPECT_EQ(pc::heap_allocations(), 1);
}

TEST_F(HeapTest, ResetReleasesWhatWasLeft) {
    start(100);
    ASSERT_NE(farmalloc(100), nullptr);
    // The block is still held here, so the full 100 bytes can come back through the reset alone.
    start(100);
    EXPECT_EQ(pc::heap_in_use(), 0);
    EXPECT_NE(farmalloc(100), nullptr);
}

} // namespace
