// Palette fades in virtual time: how many retraces a fade waits for, the
// colours of each step, the DAC after fades out and in, and the white fades.
#include "tests/screen/screen_fixture.h"

namespace {

using Dac = std::vector<std::array<uint8_t, 3>>;

// The tests work on colours in two places: the DAC, written through its ports, and the global
// tables red, green and blue. Fade_Out fills the tables from the DAC, while Fade_In and the white
// fades take their colours from the tables.
class FadeTest : public ScreenTest {
  protected:
    static void set_dac(const Dac &d) {
        // One index write is enough, because the DAC moves on to the next entry by itself after
        // every third component byte.
        outportb(0x3C8, 0);
        for (const auto &e : d)
            for (uint8_t c : e)
                outportb(0x3C9, c);
    }
    // 256 entries of 6-bit colours, different for each seed.
    static Dac some_colours(uint32_t seed) {
        Dac d(256);
        uint32_t s = seed * 2654435761u + 7u;
        for (auto &e : d)
            for (uint8_t &c : e) {
                s = s * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after a short cycle, so the component
                // comes from bits 24 to 29, which gives 0 to 63.
                c = (uint8_t)((s >> 24) & 63);
            }
        return d;
    }
    static Dac tables() {
        Dac d(256);
        for (int j = 0; j < 256; j++)
            d[(size_t)j] = {red[j], green[j], blue[j]};
        return d;
    }
    static void set_tables(const Dac &d) {
        for (int j = 0; j < 256; j++)
            red[j] = d[(size_t)j][0], green[j] = d[(size_t)j][1], blue[j] = d[(size_t)j][2];
    }
    // The pacing routine's count as at load: its next call waits. A call that
    // waited costs time and leaves the count at 0; 30 calls more bring it to 30.
    static void fresh_pass() {
        // One call in 31 waits, so the loop meets a wait within 31 calls wherever the count stood
        // before; the moving clock shows which call it was.
        for (int i = 0; i < 31; i++) {
            uint64_t t = pc::now();
            WaitVerticalRetrace();
            if (pc::now() != t) break;
        }
        for (int i = 0; i < 30; i++)
            WaitVerticalRetrace();
    }
};

// From a fresh pass, calls 1, 32, 63 and so on wait, so n calls wait 1 + (n - 1) / 31 times. One
// step of 256 calls gives 1 + 8 = 9, and 512 calls give 1 + 16 = 17.
TEST_F(FadeTest, OneCallIn31WaitsForARetrace) {
    struct Case {
        const char *what;
        int16_t rate;
        std::function<void()> fade;
        int retraces;
    } cases[] = {
        // 100 steps of 256 entries: 25,600 calls, the first of them waiting.
        {"Fade_Out, 100 steps", 100, [] { Fade_Out(); }, 826},
        // Steps 0 to 100: 25,856 calls.
        {"Fade_In, 101 steps", 100, [] { Fade_In(); }, 835},
        {"one step", 1, [] { Fade_Out(); }, 9},
        {"in_rate 1: two steps", 1, [] { Fade_In(); }, 17},
        // The count carries over: the second fade's first wait comes 24 calls in.
        {"two fades of one step", 1, [] { Fade_Out(), Fade_Out(); }, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetInRate(c.rate);
        SetOutRate(c.rate);
        fresh_pass();
        // Read after fresh_pass, whose own wait would otherwise be counted too.
        int before = host.retraces;
        c.fade();
        EXPECT_EQ(host.retraces - before, c.retraces);
    }
}

TEST_F(FadeTest, WhiteFadesAreNotPaced) {
    fresh_pass();
    int before = host.retraces;
    White_Out();
    hite_In();
    // Only the time the port writes take: a paced fade would wait ~1,650.
    EXPECT_LT(host.retraces - before, 10);
}

TEST_F(FadeTest, EachStepScalesTheSavedColours) {
    // Entry 100 as the monitor shows it at each retrace: its red component
    // through the steps (7 before the fade; 60 saved).
    struct Case {
        const char *what;
        int8_t mode;
        int16_t rate;
        std::vector<int> seen;
    } cases[] = {
        {"in, rate 1: black, then the palette", 1, 1, {7, 0, 60}},
        {"in, rate 3", 1, 3, {7, 0, 20, 40, 60}},
        {"in, rate 4", 1, 4, {7, 0, 15, 30, 45, 60}},
        {"in, rate 0 counts as 1", 1, 0, {7, 0, 60}},
        {"in, a negative rate does nothing", 1, -3, {7}},
        {"out, rate 3: the last step is a third", 0, 3, {7, 60, 40, 20}},
        {"out, rate 1: the palette itself", 0, 1, {7, 60}},
    };
    Dac saved = some_colours(1);
    // 60 divides evenly by 3 and by 4, so the expected values of each step need no rounding.
    saved[100][0] = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dac start = some_colours(2);
        // 7 occurs in none of the expected steps, so the colour from before the fade cannot be
        // mistaken for one of them.
        start[100][0] = 7;
        set_dac(start);
        set_tables(saved);
        SetInRate(c.rate);
        SetOutRate(c.rate);
        std::vector<int> seen = {dac(100)[0]};
        // A step of 256 paced calls spans eight or nine retraces, so a value is noted only when it
        // differs from the last one.
        host.on_retrace = [&] {
            if (seen.back() != dac(100)[0]) seen.push_back(dac(100)[0]);
        };
        Fade(red, green, blue, c.mode);
        // The hook holds a reference to `seen`, which dies at the end of this pass. Left in place,
        // it would be called by retraces during the next case's setup.
        host.on_retrace = nullptr;
        if (seen.back() != dac(100)[0]) seen.push_back(dac(100)[0]);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(FadeTest, OutThenInBringsBackTheColours) {
    const Dac before = some_colours(3);
    set_dac(before);
    Fade_Out();
    EXPECT_EQ(tables(), before) << "saved";
    // The last of 100 steps keeps a hundredth of each colour, and even 63 / 100 is 0 in whole
    // numbers. A small rate would end on a visible remainder.
    EXPECT_EQ(whole_dac(), Dac(256, {0, 0, 0})) << "black after 100 steps";
    Fade_In();
    EXPECT_EQ(whole_dac(), before);
}

TEST_F(FadeTest, TwoFadeOutsSaveTheBlackAndFadeInStaysBlack) {
    set_dac(some_colours(4));
    Fade_Out();
    // This one saves the DAC as the first fade left it, so the black replaces the real colours in
    // the tables.
    Fade_Out();
    EXPECT_EQ(tables(), Dac(256, {0, 0, 0}));
    Fade_In();
    EXPECT_EQ(whole_dac(), Dac(256, {0, 0, 0}));
}

TEST_F(FadeTest, BeforeAnyFadeOutTheTablesAreBlack) {
    set_dac(some_colours(5));
    Fade_In();
    EXPECT_EQ(whole_dac(), Dac(256, {0, 0, 0}));
    White_Out();
    EXPECT_EQ(whole_dac(), Dac(256, {63, 63, 63})) << "from black to white";
}

TEST_F(FadeTest, WhiteFadesEndWhiteOrNearTheSavedColours) {
    const Dac saved = some_colours(6);
    // The colours hite_In should stop at, one step short of the saved ones. A component of 10 ends
    // at 10 + 53 / 2 = 36 for rate 2; from rate 64 on, the quotient is 0 and the saved colours are
    // reached exactly.
    auto towards = [&](int rate) {
        Dac d = saved;
        for (auto &e : d)
            for (uint8_t &c : e)
                c = (uint8_t)(c + (63 - c) / rate);
        return d;
    };
    struct Case {
        const char *what;
        std::function<void()> fade;
        int16_t rate;
        Dac expected;
    } cases[] = {
        {"White_Out", [] { White_Out(); }, 100, Dac(256, {63, 63, 63})},
        {"White_Out, rate 2", [] { White_Out(); }, 2, Dac(256, {63, 63, 63})},
        {"hite_In, rate 100: the saved colours", [] { hite_In(); }, 100, saved},
        {"hite_In, rate 64: the saved colours", [] { hite_In(); }, 64, saved},
        {"hite_In, rate 2: half way from white", [] { hite_In(); }, 2, towards(2)},
        {"hite_In, rate 3", [] { hite_In(); }, 3, towards(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_tables(saved);
        // The DAC gets colours unlike the tables, so a fade that started from the DAC would show
        // in the result.
        set_dac(some_colours(7));
        SetInRate(c.rate);
        SetOutRate(c.rate);
        c.fade();
        EXPECT_EQ(whole_dac(), c.expected);
        EXPECT_EQ(tables(), saved) << "the tables are only read";
    }
}

TEST_F(FadeTest, OtherModesOnlyResetTheWriteIndex) {
    const Dac before = some_colours(8);
    set_dac(before);
    set_tables(some_colours(9));
    for (int8_t mode : {(int8_t)2, (int8_t)-1, (int8_t)127}) {
        SCOPED_TRACE((int)mode);
        // A nonzero index first, so that reading 0 afterwards proves the call wrote it. White
        // needs the same setup again, since Fade has just left 0 there.
        outportb(0x3C8, 9);
        uint64_t t = pc::now();
        Fade(red, green, blue, mode);
        EXPECT_EQ(inportb(0x3C8), 0);
        outportb(0x3C8, 9);
        White(red, green, blue, mode);
        EXPECT_EQ(inportb(0x3C8), 0);
        EXPECT_LT(pc::now() - t, 100u) << "no waiting";
        EXPECT_EQ(whole_dac(), before);
    }
}

TEST_F(FadeTest, SetAndLoadCoverAll256Entries) {
    const Dac colours = some_colours(10);
    set_tables(colours);
    SetRGB(red, green, blue);
    EXPECT_EQ(whole_dac(), colours);
    // Arrays of their own, so the colours have to come back from the DAC and not from the tables
    // passed to SetRGB.
    uint8_t r[256], g[256], b[256];
    LoadRGB(r, g, b);
    for (int j = 0; j < 256; j++)
        EXPECT_EQ((Dac::value_type{r[j], g[j], b[j]}), colours[(size_t)j]) << "entry " << j;
}

} // namespace
