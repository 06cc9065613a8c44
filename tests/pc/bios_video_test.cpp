// The video BIOS per adapter: the detection sequence a display library runs,
// the EGA information and display combination answers, the data area, mode
// setting (memory cleared, registers and palette reset), pages, and the
// palette and DAC functions.

#include <cstring>
#include <ostream>

#include "vga_helpers.h"

using namespace vgatest;

namespace {

// Byte fields of the BIOS data area at segment 0x40 go through here; word fields such as the CRT
// port at offset 0x63 are read with peek() instead.
uint8_t bda(unsigned offset) {
    return peekb(0x40, offset);
}

// Adapter detection as a display library does it: the current mode, the EGA
// query, the display combination and the ROM signature; for mode 7 without
// an EGA, the Hercules status bit. Codes: 3 EGA, 4 EGA 64 KB, 5 monochrome
// EGA, 7 Hercules, 9 VGA, -1 none.
int detect() {
    REGS r{};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    const uint8_t mode = r.h.al;

    // BH, BL and CL go in with values outside the ranges tested below (0xFF, 0x10 and 0x0F), so a
    // BIOS that ignores the call leaves them as they are and ega comes out false.
    REGS e{};
    e.h.ah = 0x12;
    e.h.bl = 0x10;
    e.h.bh = 0xFF;
    e.h.cl = 0x0F;
    int86(0x10, &e, &e);
    const bool ega = e.h.cl < 0x0C && e.h.bh <= 1 && e.h.bl <= 3;

    // The loop counts the samples of status bit 7 that differ from the first one, and the eleventh
    // such sample proves a Hercules. A port whose bit stays put runs through all 32768 reads and
    // ends as -1.
    if (mode == 7 && !ega) {
        uint8_t first = inportb(0x3BA) & 0x80;
        int changes = 0;
        for (int i = 0; i < 32768; ++i)
            if ((inportb(0x3BA) & 0x80) != first && ++changes > 10) return 7;
        return -1;
    }
    if (!ega) return -1;
    // The monochrome answer has to come before the switch and memory tests, which sort out color
    // adapters.
    if (e.h.bh == 1) return 5;
    // CL holds the switch settings. The plain EGA answers 0x09, which gives 4 here and passes on,
    // while the 64 KB EGA has the same switches and is caught by BL being 0.
    const uint8_t sw = e.h.cl >> 1;
    if (sw == 0 || sw == 3 || e.h.bl == 0) return 4;
    // An EGA leaves AL at the 0 it went in with, so the first comparison fails and the ROM
    // signature decides between 9 and 3.
    REGS d{};
    d.x.ax = 0x1A00;
    int86(0x10, &d, &d);
    const uint8_t dcc = d.h.bl;
    if (d.h.al == 0x1A && (dcc == 7 || dcc == 8 || dcc == 0x0B || dcc == 0x0C)) return 9;
    // There is no room for a terminator here, hence the memcmp over exactly four bytes.
    char rom[4];
    for (unsigned i = 0; i < 4; ++i)
        rom[i] = static_cast<char>(peekb(0xC000, 0x39 + i));
    return std::memcmp(rom, "Z449", 4) == 0 ? 9 : 3;
}

// One adapter with what detect() and the data area must say about it. A false z449 means the
// signature must be absent from the ROM.
struct AdapterCase {
    pc::Adapter adapter;
    int code;
    uint16_t video_bits; // equipment word bits 4-5
    uint16_t crt;
    uint8_t mode;
    bool z449;
};

// GoogleTest finds this by argument type and prints the name in place of raw bytes. The
// enumerator's value is the index, so names must keep the order of pc::Adapter.
void PrintTo(const AdapterCase &c, std::ostream *os) {
    static const char *const names[] = {"vga", "ega", "ega64", "egamono", "hercules", "none"};
    *os << names[static_cast<int>(c.adapter)];
}

// The ega and ega64 rows agree in every column but the code: the data area can't tell them apart,
// the BIOS query can.
const AdapterCase kAdapters[] = {
    {pc::Adapter::vga, 9, 0x20, 0x3D4, 3, true},
    {pc::Adapter::ega, 3, 0x20, 0x3D4, 3, false},
    {pc::Adapter::ega64, 4, 0x20, 0x3D4, 3, false},
    {pc::Adapter::egamono, 5, 0x30, 0x3B4, 7, false},
    {pc::Adapter::hercules, 7, 0x30, 0x3B4, 7, false},
    {pc::Adapter::none, -1, 0x00, 0x000, 0, false},
};

class BiosAdapters : public ::testing::TestWithParam<AdapterCase> {
  protected:
    // The adapter belongs to the machine as a whole, so it is set afresh before each case and put
    // back to the default afterwards.
    void SetUp() override { reset_with(GetParam().adapter); }
    void TearDown() override { pc::reset(); }
};

TEST_P(BiosAdapters, DetectionClassifiesTheAdapter) {
    EXPECT_EQ(detect(), GetParam().code);
}

TEST_P(BiosAdapters, DataAreaDescribesTheDisplay) {
    const AdapterCase &c = GetParam();
    EXPECT_EQ(peek(0x40, 0x10) & 0x30, c.video_bits);
    EXPECT_EQ(peek(0x40, 0x63), c.crt);
    EXPECT_EQ(bda(0x49), c.mode);
    EXPECT_EQ(pc::bios_video_mode(), c.mode);
    // The fifth byte stays zero and ends the string that is compared below.
    char rom[5] = {};
    for (unsigned i = 0; i < 4; ++i)
        rom[i] = static_cast<char>(peekb(0xC000, 0x39 + i));
    EXPECT_EQ(std::string(rom) == "Z449", c.z449);
}

INSTANTIATE_TEST_SUITE_P(Each, BiosAdapters, ::testing::ValuesIn(kAdapters));

TEST(BiosAnswers, EgaInformationAndDisplayCombinationPerAdapter) {
    const struct {
        pc::Adapter adapter;
        uint8_t bh, bl, cl; // 12h/10h: BH=0xFF, BL=0x10, CL=0x0F when unanswered
        uint8_t al1a, bl1a; // 1A00h: AL stays 0 when unanswered
    } cases[] = {
        {pc::Adapter::vga, 0, 3, 0x09, 0x1A, 0x08},
        {pc::Adapter::ega, 0, 3, 0x09, 0x00, 0x55},
        {pc::Adapter::ega64, 0, 0, 0x09, 0x00, 0x55},
        {pc::Adapter::egamono, 1, 3, 0x0B, 0x00, 0x55},
        {pc::Adapter::hercules, 0xFF, 0x10, 0x0F, 0x00, 0x55},
        {pc::Adapter::none, 0xFF, 0x10, 0x0F, 0x00, 0x55},
    };
    for (const auto &c : cases) {
        reset_with(c.adapter);
        // The arguments are AX, BX, CX and DX in that order, so 0xFF10 puts 0xFF in BH and 0x10 in
        // BL.
        REGS r = int10(0x1200, 0xFF10, 0x000F);
        EXPECT_EQ(r.h.bh, c.bh) << int(c.adapter);
        EXPECT_EQ(r.h.bl, c.bl) << int(c.adapter);
        EXPECT_EQ(r.h.cl, c.cl) << int(c.adapter);
        // BL carries the marker 0x55, which survives where the function is unknown.
        r = int10(0x1A00, 0x0055);
        EXPECT_EQ(r.h.al, c.al1a) << int(c.adapter);
        EXPECT_EQ(r.h.bl, c.bl1a) << int(c.adapter);
    }
    pc::reset();
}

TEST(BiosAnswers, NoVideoBiosLeavesEveryRegisterAsItWas) {
    reset_with(pc::Adapter::none);
    // The functions range from mode setting to the display combination. BX, CX and DX hold
    // distinct values, so a register that was cleared or swapped shows up.
    for (uint16_t ax : {0x0012, 0x0501, 0x0F00, 0x1007, 0x1015, 0x1200, 0x1A00}) {
        REGS r = int10(ax, 0x1234, 0x5678, 0x9ABC);
        EXPECT_EQ(r.x.ax, ax);
        EXPECT_EQ(r.x.bx, 0x1234);
        EXPECT_EQ(r.x.cx, 0x5678);
        EXPECT_EQ(r.x.dx, 0x9ABC);
    }
    pc::reset();
}

TEST(BiosAnswers, HerculesBiosKnowsOnlyTheMonochromeTextMode) {
    reset_with(pc::Adapter::hercules);
    // The request for mode 0x12 must have no effect, so the query still reports mode 7 with 80
    // columns on page 0.
    set_mode(0x12);
    REGS r = int10(0x0F00);
    EXPECT_EQ(r.h.al, 7);
    EXPECT_EQ(r.h.ah, 80);
    EXPECT_EQ(r.h.bh, 0);
    pc::reset();
}

TEST(BiosAnswers, EgaRefusesVgaModesAndHasNoReadFunctions) {
    reset_with(pc::Adapter::ega);
    set_mode(0x12);
    EXPECT_EQ(bda(0x49), 3);
    // A mode the EGA does have is accepted, which shows that the refusal above concerns mode 0x12
    // and not mode setting as such.
    set_mode(0x10);
    EXPECT_EQ(bda(0x49), 0x10);
    // BH, and below it CX and DH, go in with markers. An EGA can't read its palette or DAC back,
    // so they must return unchanged.
    REGS r = int10(0x1007, 0x5503);
    EXPECT_EQ(r.h.bh, 0x55);
    r = int10(0x1015, 0x0001, 0x7777, 0x7700);
    EXPECT_EQ(r.x.cx, 0x7777);
    EXPECT_EQ(r.h.dh, 0x77);
    pc::reset();
}

class BiosVga : public ::testing::Test {
  protected:
    void SetUp() override { reset_with(pc::Adapter::vga); }
    void TearDown() override { pc::reset(); }
};

TEST_F(BiosVga, ModeSetClearsMemoryAndResetsRegistersAndPalette) {
    set_mode(0x12);
    // Leave everything in a mess.
    gc(1, 0x0F);
    // With set/reset enabled on all four planes, the fill ignores the CPU's 0xFF and stores the
    // 0x0A pattern: ones in planes 1 and 3, zeros in 0 and 2.
    gc(0, 0x0A);
    pokefill(0xA000, 0, 0xFF, 0x10000);
    // This comes after the fill, so planes 2 and 3 are masked off when the mode is set again. A
    // clear that went through the leftover mask would leave the ones in plane 3.
    seq(2, 0x03);
    const uint8_t dirty[9] = {0x0F, 0x0F, 0x07, 0x1B, 0x02, 0x03, 0x00, 0x00, 0x3C};
    for (uint8_t i = 0; i < 9; ++i)
        gc(i, dirty[i]);
    // Palette register 0 becomes 0x3F and DAC entry 20 becomes 1, 1, 1, both unlike the defaults
    // checked below.
    int10(0x1000, 0x3F00);
    int10(0x1010, 20, 0x0101, 0x0100);

    set_mode(0x12);
    // The planes are read directly, since a read by the CPU would depend on the graphics
    // registers. All 64 KB of each count, not just the 38400 bytes that mode 0x12 displays.
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned o = 0; o < 0x10000; ++o)
            ASSERT_EQ(pc::vga::plane_byte(p, o), 0) << p << " " << o;
    EXPECT_EQ(pc::vga::sequencer_register(2), 0x0F);
    const uint8_t defaults[9] = {0, 0, 0, 0, 0, 0, 0x05, 0x0F, 0xFF};
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(pc::vga::graphics_register(i), defaults[i]) << i;
    EXPECT_EQ(pc::vga::attribute_register(0), 0x00);
    // Entry 20 is 0x14, the brown that palette register 6 selects by default: full red at 42 and
    // half green at 21.
    EXPECT_EQ(pc::vga::dac_entry(20), (std::array<uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(bda(0x49), 0x12);
    EXPECT_EQ(peek(0x40, 0x4A), 80);
    // The data area holds the number of text rows less one: 480 lines of 16-line characters make
    // 30 rows.
    EXPECT_EQ(bda(0x84), 29);
}

TEST_F(BiosVga, ModeSetWithBitSevenKeepsMemoryAndReportsIt) {
    set_mode(0x10);
    pokeb(0xA000, 100, 0x81);
    // 0x92 is mode 0x12 with bit 7 set. The byte written in mode 0x10 must outlive the change, and
    // the same mode without the bit clears it.
    set_mode(0x92);
    EXPECT_EQ(pc::vga::plane_byte(0, 100), 0x81);
    REGS r = int10(0x0F00);
    EXPECT_EQ(r.h.al, 0x92);
    set_mode(0x12);
    EXPECT_EQ(pc::vga::plane_byte(0, 100), 0);
    EXPECT_EQ(int10(0x0F00).h.al, 0x12);
}

TEST_F(BiosVga, SelectPageMovesTheDisplayStartAndIsReported) {
    set_mode(0x10);
    int10(0x0501);
    REGS r = int10(0x0F00);
    EXPECT_EQ(r.h.al, 0x10);
    EXPECT_EQ(r.h.ah, 80);
    EXPECT_EQ(r.h.bh, 1);
    // A page of mode 0x10 takes 0x8000 bytes, so page 1 starts there.
    EXPECT_EQ(peek(0x40, 0x4E), 0x8000);
    int10(0x0502); // mode 0x10 has two pages
    EXPECT_EQ(int10(0x0F00).h.bh, 1);
    // The mode set also has to bring the page back from 1 to 0, as the refused request after it
    // leaves the page alone.
    set_mode(0x12);
    int10(0x0501); // and 0x12 one
    EXPECT_EQ(int10(0x0F00).h.bh, 0);
}

TEST_F(BiosVga, PaletteRegistersOneByOneAndAllAtOnce) {
    set_mode(0x12);
    const uint8_t expect[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(int10(0x1007, i).h.bh, expect[i]) << int(i);

    // BL names the register, here 5, and BH holds its new value 0x2A.
    int10(0x1000, 0x2A05);
    EXPECT_EQ(int10(0x1007, 0x0005).h.bh, 0x2A);

    uint8_t table[17];
    for (uint8_t i = 0; i < 16; ++i)
        table[i] = static_cast<uint8_t>(15 - i);
    table[16] = 0x09;
    // The buffer field stands where the BIOS call takes a far pointer in ES:DX.
    SREGS s{};
    s.buffer = table;
    int10(0x1002, 0, 0, 0, &s);
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(int10(0x1007, i).h.bh, 15 - i) << int(i);
    EXPECT_EQ(pc::vga::attribute_register(0x11), 0x09) << "the 17th byte is the overscan";

    uint8_t back[17] = {};
    s.buffer = back;
    int10(0x1009, 0, 0, 0, &s);
    EXPECT_EQ(std::memcmp(back, table, 17), 0);
}

TEST_F(BiosVga, DacRegistersSetAndReadInSixBits) {
    int10(0x1010, 0x0021, 0x1122, 0xFF00); // red 0xFF, green 0x11, blue 0x22
    REGS r = int10(0x1015, 0x0021);
    EXPECT_EQ(r.h.dh, 0x3F);
    EXPECT_EQ(r.h.ch, 0x11);
    EXPECT_EQ(r.h.cl, 0x22);

    // Six different values make a swapped color or entry visible.
    uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    SREGS s{};
    s.buffer = block;
    int10(0x1012, 0x00FF, 2, 0, &s); // entries 255 and 0
    EXPECT_EQ(pc::vga::dac_entry(255), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(pc::vga::dac_entry(0), (std::array<uint8_t, 3>{4, 5, 6}));
    uint8_t back[6] = {};
    s.buffer = back;
    int10(0x1017, 0x00FF, 2, 0, &s);
    EXPECT_EQ(std::memcmp(back, block, 6), 0);
}

TEST_F(BiosVga, MonochromeModeMovesTheCrtToB4AndTextToB000) {
    set_mode(0x07);
    EXPECT_EQ(peek(0x40, 0x63), 0x3B4);
    // A cleared text cell is a space (0x20) in the low byte and attribute 7 in the high byte, not
    // zero.
    EXPECT_EQ(peek(0xB000, 0), 0x0720);
    // Color text memory no longer answers in monochrome mode, so the read gives 0xFF.
    EXPECT_EQ(peekb(0xB800, 0), 0xFF);
    set_mode(0x03);
    EXPECT_EQ(peek(0x40, 0x63), 0x3D4);
}

} // namespace
