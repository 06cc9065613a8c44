// Colours: the DAC's index registers, the attribute palette, the default
// tables, and what render_screen shows for them on the VGA, the EGA and the
// Hercules card.

#include "vga_helpers.h"

using namespace vgatest;

namespace {

using Rgb = std::array<uint8_t, 3>;

// Programs the display adapters through ports and BIOS calls as a DOS program would, then checks
// the colours either in the register state or in a rendered screen. On the VGA a pixel's colour
// number selects a palette register, whose value selects a DAC entry, and the six-bit components
// found there are widened to eight bits, so 42 becomes 170. The fixture starts each VGA test from
// a fresh machine in text mode, and tests that draw set their mode first. The EGA and Hercules
// tests reset the machine with their own adapter.
class VgaColour : public ::testing::Test {
  protected:
    void SetUp() override { reset_with(pc::Adapter::vga); }
    void TearDown() override { pc::reset(); }
};

TEST_F(VgaColour, DacWriteIndexAdvancesAfterThreeComponentsAndWrapsAt255) {
    outportb(0x3C8, 254);
    const uint8_t values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The ninth value is held back, which leaves entry 0 with two of its three components.
    for (int i = 0; i < 8; ++i)
        outportb(0x3C9, values[i]);
    EXPECT_EQ(pc::vga::dac_entry(254), (Rgb{1, 2, 3}));
    EXPECT_EQ(pc::vga::dac_entry(255), (Rgb{4, 5, 6}));
    EXPECT_EQ(pc::vga::dac_entry(0), (Rgb{0, 0, 0})) << "an entry changes on its third component";
    outportb(0x3C9, values[8]);
    EXPECT_EQ(pc::vga::dac_entry(0), (Rgb{7, 8, 9}));
    EXPECT_EQ(inportb(0x3C8), 1);
    EXPECT_EQ(inportb(0x3C7), 0x00) << "state: writing";
}

TEST_F(VgaColour, DacComponentsKeepSixBits) {
    outportb(0x3C8, 10);
    outportb(0x3C9, 0xFF);
    // Only the low six bits count, so 0x40 becomes 0 while 0xFF above becomes 63.
    outportb(0x3C9, 0x40);
    outportb(0x3C9, 0x3F);
    EXPECT_EQ(pc::vga::dac_entry(10), (Rgb{63, 0, 63}));
}

TEST_F(VgaColour, DacReadIndexWalksAllEntriesAndWrapsToZero) {
    outportb(0x3C8, 0);
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned k = 0; k < 3; ++k)
            outportb(0x3C9, static_cast<uint8_t>((i + k) & 0x3F));
    outportb(0x3C7, 0);
    EXPECT_EQ(inportb(0x3C7), 0x03) << "state: reading";
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned k = 0; k < 3; ++k)
            ASSERT_EQ(inportb(0x3C9), (i + k) & 0x3F) << i << " " << k;
    // The 768 reads above used up all 256 entries, so reading goes on at entry 0 without a new
    // index.
    EXPECT_EQ(inportb(0x3C9), 0) << "after entry 255 comes entry 0";
    EXPECT_EQ(inportb(0x3C9), 1);
}

TEST_F(VgaColour, DefaultDacHoldsTheSixteenColoursWhereThePaletteRegistersPoint) {
    set_mode(0x12);
    // Colour 6 is the odd one out. Read as rgbRGB bits, 20 is 010100, full red with weak green,
    // which gives the brown (42, 21, 0); a plain 6 would be a dark yellow.
    const uint8_t regs[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    const Rgb colours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (unsigned c = 0; c < 16; ++c) {
        EXPECT_EQ(pc::vga::attribute_register(c), regs[c]) << c;
        EXPECT_EQ(pc::vga::dac_entry(regs[c]), colours[c]) << c;
    }
}

TEST_F(VgaColour, ModeThirteenLoadsGraysAndTheHueWheel) {
    set_mode(0x13);
    // Brown sits at entry 6 itself in this mode, whereas mode 0x12 keeps it at entry 20.
    EXPECT_EQ(pc::vga::dac_entry(6), (Rgb{42, 21, 0}));
    EXPECT_EQ(pc::vga::dac_entry(16), (Rgb{0, 0, 0}));
    EXPECT_EQ(pc::vga::dac_entry(31), (Rgb{63, 63, 63}));
    EXPECT_EQ(pc::vga::dac_entry(32), (Rgb{0, 0, 63})); // blue
    EXPECT_EQ(pc::vga::dac_entry(40), (Rgb{63, 0, 0})); // red
    EXPECT_EQ(pc::vga::dac_entry(48), (Rgb{0, 63, 0})); // green
    EXPECT_EQ(pc::vga::dac_entry(255), (Rgb{0, 0, 0}));
}

TEST_F(VgaColour, AttributePortAlternatesIndexAndDataUntilStatusIsRead) {
    set_mode(0x12);
    (void)inportb(0x3DA);
    outportb(0x3C0, 0x03);
    outportb(0x3C0, 0x2A);
    EXPECT_EQ(pc::vga::attribute_register(3), 0x2A);
    outportb(0x3C0, 0x04); // an index: the flip-flop is back at index
    (void)inportb(0x3DA);  // and reset again
    // Without the reset this byte would be taken as the data for register 4.
    outportb(0x3C0, 0x05);
    outportb(0x3C0, 0x11);
    EXPECT_EQ(pc::vga::attribute_register(5), 0x11);
    EXPECT_EQ(pc::vga::attribute_register(4), 0x04) << "untouched";
    // The last data write left the port expecting an index. The low five bits of 0x25 select
    // register 5, and bit 5 is not part of the number.
    outportb(0x3C0, 0x25);
    EXPECT_EQ(inportb(0x3C1), 0x11);
}

// Colours 0-15 in 8-pixel columns of row 0 through write mode 2.
void draw_colour_columns() {
    // In write mode 2 the low four bits of the byte are a colour given to all eight pixels of the
    // address, so colour c fills x = 8c to 8c + 7.
    gc(5, 0x02);
    for (unsigned c = 0; c < 16; ++c) {
        (void)peekb(0xA000, c);
        pokeb(0xA000, c, static_cast<uint8_t>(c));
    }
    gc(5, 0x00);
}

TEST_F(VgaColour, ScreenShowsDacEntryOfThePaletteRegisterOfEachPixel) {
    set_mode(0x12);
    draw_colour_columns();
    pc::Screen s = pc::render_screen();
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    // Column 6 goes through palette register 6, which holds 20, to the DAC entry (42, 21, 0),
    // shown as (170, 85, 0).
    EXPECT_EQ(rgb_at(s, 6 * 8, 0), (Rgb{170, 85, 0}));
    EXPECT_EQ(rgb_at(s, 14 * 8 + 7, 0), (Rgb{255, 255, 85}));
    EXPECT_EQ(rgb_at(s, 15 * 8, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_at(s, 0, 1), (Rgb{0, 0, 0}));

    // The call takes red from the high byte of dx, green from the high byte of cx and blue from
    // its low byte.
    int10(0x1010, 20, 0x3F00 | 0x01, 0x0A00); // DAC 20 = (10, 63, 1)
    s = pc::render_screen();
    EXPECT_EQ(rgb_at(s, 6 * 8, 0), (Rgb{widen(10), 255, widen(1)}));

    int10(0x1000, 0x3F06); // palette register 6 -> DAC 63
    s = pc::render_screen();
    EXPECT_EQ(rgb_at(s, 6 * 8, 0), (Rgb{255, 255, 255}));

    // The mask applies when the screen is drawn and leaves the palette register at 63. Entry 15
    // has full red, green and blue plus the weak blue bit, hence (42, 42, 63) before widening.
    outportb(0x3C6, 0x0F); // pel mask: DAC 63 -> 15, the EGA colour 001111
    s = pc::render_screen();
    EXPECT_EQ(rgb_at(s, 6 * 8, 0), (Rgb{170, 170, 255}));
}

TEST_F(VgaColour, ModeTenShowsTheSelectedPage) {
    set_mode(0x10);
    // Set/reset is enabled for all four planes with colour 15, so the single write below makes
    // eight white pixels whatever the map mask's planes held before.
    gc(1, 0x0F);
    gc(0, 0x0F);
    pokeb(0xA800, 80 * 10 + 2, 0xFF); // page 1, row 10, pixels 16-23
    gc(1, 0x00);
    pc::Screen s = pc::render_screen();
    ASSERT_EQ(s.height, 350);
    EXPECT_EQ(rgb_at(s, 16, 10), (Rgb{0, 0, 0}));
    int10(0x0501);
    s = pc::render_screen();
    EXPECT_EQ(rgb_at(s, 16, 10), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_at(s, 24, 10), (Rgb{0, 0, 0}));
}

TEST_F(VgaColour, TextModeShowsNoPicture) {
    pc::Screen s = pc::render_screen();
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(pc::bios_video_mode(), 3);
}

TEST_F(VgaColour, GenerationGrowsWithVisibleChangesOnly) {
    set_mode(0x12);
    uint64_t g = pc::screen_generation();
    (void)peekb(0xA000, 0);
    (void)inportb(0x3DA);
    EXPECT_FALSE(pc::screen_changed_since(g));
    pokeb(0xA000, 0, 1);
    EXPECT_TRUE(pc::screen_changed_since(g));
    g = pc::screen_generation();
    outportb(0x3C8, 0);
    outportb(0x3C9, 1);
    outportb(0x3C9, 2);
    EXPECT_FALSE(pc::screen_changed_since(g));
    outportb(0x3C9, 3);
    EXPECT_TRUE(pc::screen_changed_since(g));
    g = pc::screen_generation();
    // Palette register 1 already holds 1 by default, so writing the same value again still counts
    // as a visible change.
    int10(0x1000, 0x0101);
    EXPECT_TRUE(pc::screen_changed_since(g));
}

TEST(EgaColour, PaletteRegistersHoldEgaColoursAndTheDacIsAbsent) {
    reset_with(pc::Adapter::ega);
    set_mode(0x10);
    draw_colour_columns();
    // On a VGA these writes would turn entry 20, and with it colour 6, white.
    outportb(0x3C8, 20);
    for (int i = 0; i < 3; ++i)
        outportb(0x3C9, 63);
    pc::Screen s = pc::render_screen();
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(rgb_at(s, 6 * 8, 0), (Rgb{170, 85, 0})) << "palette 0x14 is brown, DAC writes lost";
    int10(0x1000, 0x2406); // rgbRGB 100100: bright and normal red
    s = pc::render_screen();
    EXPECT_EQ(rgb_at(s, 6 * 8, 0), (Rgb{255, 0, 0}));
    pc::reset();
}

TEST(HerculesScreen, GraphicsPageShowsSetBitsInBanksOfEightKilobytes) {
    reset_with(pc::Adapter::hercules);
    EXPECT_EQ(pc::render_screen().width, 0) << "text mode";
    hercules_graphics_setup(); // 640 x 400, page 0
    // The setup left the display off; this value keeps graphics mode and turns the picture on.
    outportb(0x3B8, 0x0A);
    pokeb(0xB000, 0, 0x80);               // row 0, pixel 0
    pokeb(0xB000, 0x2000 + 1, 0x01);      // row 1, pixel 15
    // Row y starts at bank y % 4, 0x2000 bytes apart, plus 80 bytes for each group of four rows.
    // Row 7 is therefore in bank 3 at offset 80.
    pokeb(0xB000, 3 * 0x2000 + 80, 0xFF); // row 7, pixels 0-7
    pc::Screen s = pc::render_screen();
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 400);
    EXPECT_EQ(rgb_at(s, 0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_at(s, 1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgb_at(s, 15, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_at(s, 7, 7), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_at(s, 8, 7), (Rgb{0, 0, 0}));
    pc::reset();
}

TEST(HerculesScreen, UpperPageIsMappedOnlyWhenTheConfigurationAllowsIt) {
    reset_with(pc::Adapter::hercules);
    pokeb(0xB800, 0, 0x5A);
    EXPECT_EQ(peekb(0xB800, 0), 0xFF);
    // Bit 0 allows graphics and bit 1 opens the upper page; before this write, data sent to B800
    // was lost.
    outportb(0x3BF, 0x03);
    pokeb(0xB800, 0, 0x5A);
    EXPECT_EQ(peekb(0xB800, 0), 0x5A);
    EXPECT_EQ(peekb(0xA000, 0), 0xFF) << "no EGA/VGA memory";
    pc::reset();
}

} // namespace
