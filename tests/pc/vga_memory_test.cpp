// Display memory through the EGA/VGA registers: write modes with latches,
// rotate, function, set/reset, bit mask and map mask; both read modes; the
// pages of mode 0x10; register read-back.

#include <cctype>
#include <ostream>
#include <string>

#include "vga_helpers.h"

using namespace vgatest;

namespace {

// Drives the simulated display adapter through its ports and segment addresses, then compares the
// plane contents, the latches or the bytes read back. The machine is global, so the fixture starts
// each of its tests on a fresh VGA in mode 0x12 and resets it afterwards; tests for other adapters
// and modes do the same by hand. Planes are filled through the map mask in write mode 0, so this
// has to happen before a test changes the other registers. The results are mostly read straight
// from the planes, which bypasses the read mode and leaves the latches alone.
class VgaMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_with(pc::Adapter::vga);
        set_mode(0x12);
    }
    void TearDown() override { pc::reset(); }
};

// Latches come from offset 0, the write goes to offset 1.
constexpr std::array<uint8_t, 4> kLatch = {0xF0, 0xCC, 0xAA, 0x00};
// Differs from kLatch in each plane, so a plane that the map mask shuts out can be told from one
// that received its latch.
constexpr std::array<uint8_t, 4> kDest = {0x11, 0x22, 0x44, 0x88};

// One write of `cpu` under a full set of register values. For "mode 0 rotate with bit mask", 0x0F
// rotated right by 2 is 0xC3; mask 0xF0 takes its high nibble and the latches give the low one, so
// plane 1 becomes 0xC0 | 0x0C = 0xCC.
struct WriteCase {
    const char *what;
    // rotate_function packs two fields: bits 0-2 are the rotate count, bits 3-4 choose replace,
    // AND (0x08), OR (0x10) or XOR (0x18) with the latches.
    uint8_t map_mask, set_reset, enable_sr, rotate_function, mode, bit_mask;
    uint8_t cpu;
    // Planes 0 to 3 at offset 1 after the write.
    std::array<uint8_t, 4> expect;
};

// Found by GoogleTest through the argument type, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const WriteCase &c, std::ostream *os) {
    *os << c.what;
}

// Expected plane bytes worked out by hand from the registers' documented
// behaviour; kLatch and kDest above are the starting points.
const WriteCase kWriteCases[] = {
    {"mode 0 replace", 0x0F, 0, 0, 0x00, 0, 0xFF, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"mode 0 bit mask keeps latched bits",
     0x0F,
     0,
     0,
     0x00,
     0,
     0x0F,
     0x5A,
     {0xFA, 0xCA, 0xAA, 0x0A}},
    {"mode 0 map mask planes 0 and 2", 0x05, 0, 0, 0x00, 0, 0xFF, 0x5A, {0x5A, 0x22, 0x5A, 0x88}},
    {"mode 0 rotate 4", 0x0F, 0, 0, 0x04, 0, 0xFF, 0x5A, {0xA5, 0xA5, 0xA5, 0xA5}},
    {"mode 0 rotate 1 wraps bit 0", 0x0F, 0, 0, 0x01, 0, 0xFF, 0x01, {0x80, 0x80, 0x80, 0x80}},
    {"mode 0 AND latches", 0x0F, 0, 0, 0x08, 0, 0xFF, 0x3C, {0x30, 0x0C, 0x28, 0x00}},
    {"mode 0 OR latches", 0x0F, 0, 0, 0x10, 0, 0xFF, 0x3C, {0xFC, 0xFC, 0xBE, 0x3C}},
    {"mode 0 XOR latches", 0x0F, 0, 0, 0x18, 0, 0xFF, 0x3C, {0xCC, 0xF0, 0x96, 0x3C}},
    {"mode 0 set/reset on all planes",
     0x0F,
     0x05,
     0x0F,
     0x00,
     0,
     0xFF,
     0x00,
     {0xFF, 0x00, 0xFF, 0x00}},
    {"mode 0 set/reset on planes 0 and 1",
     0x0F,
     0x05,
     0x03,
     0x00,
     0,
     0xFF,
     0x5A,
     {0xFF, 0x00, 0x5A, 0x5A}},
    {"mode 0 set/reset XOR under bit mask",
     0x0F,
     0x0F,
     0x0F,
     0x18,
     0,
     0x81,
     0x00,
     {0x71, 0x4D, 0x2B, 0x81}},
    {"mode 0 rotate with bit mask", 0x0F, 0, 0, 0x02, 0, 0xF0, 0x0F, {0xC0, 0xCC, 0xCA, 0xC0}},
    {"mode 1 writes the latches", 0x0F, 0, 0, 0x00, 1, 0x00, 0x00, kLatch},
    {"mode 1 under the map mask", 0x0E, 0x0F, 0x0F, 0x18, 1, 0x00, 0xFF, {0x11, 0xCC, 0xAA, 0x00}},
    {"mode 2 colour 9", 0x0F, 0, 0, 0x00, 2, 0xFF, 0x09, {0xFF, 0x00, 0x00, 0xFF}},
    {"mode 2 under bit mask", 0x0F, 0, 0, 0x00, 2, 0x3C, 0x06, {0xC0, 0xFC, 0xBE, 0x00}},
    {"mode 2 AND latches", 0x0F, 0, 0, 0x08, 2, 0xFF, 0x0C, {0x00, 0x00, 0xAA, 0x00}},
    {"mode 2 ignores rotate and high bits",
     0x0F,
     0,
     0,
     0x03,
     2,
     0xFF,
     0xF1,
     {0xFF, 0x00, 0x00, 0x00}},
    {"mode 2 ignores set/reset", 0x0F, 0x0F, 0x0F, 0x00, 2, 0xFF, 0x02, {0x00, 0xFF, 0x00, 0x00}},
    {"mode 3 data is the mask", 0x0F, 0x06, 0, 0x00, 3, 0xFF, 0x3C, {0xC0, 0xFC, 0xBE, 0x00}},
    {"mode 3 rotated data AND bit mask",
     0x0F,
     0x0F,
     0,
     0x02,
     3,
     0x0F,
     0xF0,
     {0xFC, 0xCC, 0xAE, 0x0C}},
    {"mode 3 XOR set/reset with latches",
     0x0F,
     0x0F,
     0,
     0x18,
     3,
     0xFF,
     0xFF,
     {0x0F, 0x33, 0x55, 0xFF}},
    {"mode 3 under the map mask", 0x03, 0x01, 0, 0x00, 3, 0xFF, 0xFF, {0xFF, 0x00, 0x44, 0x88}},
};

class VgaWriteModes : public VgaMemory, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(VgaWriteModes, ChangePlanesAsDocumented) {
    const WriteCase &c = GetParam();
    // Both fills need the default registers, so they come before the case's own values. The
    // latches are loaded after them, since the read must see the finished bytes at offset 0.
    put_planes(0, kLatch);
    put_planes(1, kDest);
    (void)peekb(0xA000, 0); // loads the latches
    seq(2, c.map_mask);
    gc(0, c.set_reset);
    gc(1, c.enable_sr);
    gc(3, c.rotate_function);
    gc(5, c.mode);
    gc(8, c.bit_mask);
    // Written to offset 1 while the latches still hold offset 0, so the result shows which bits
    // came from the latches and which from the old destination.
    pokeb(0xA000, 1, c.cpu);
    EXPECT_EQ(planes_at(1), c.expect) << c.what;
    EXPECT_EQ(planes_at(0), kLatch) << "a write does not touch other addresses";
}

// Test names may hold just letters, digits and underscores, so "mode 0 rotate 4" becomes
// mode_0_rotate_4. Names must stay unique, so two descriptions may not differ in punctuation
// alone.
std::string case_name(const ::testing::TestParamInfo<WriteCase> &info) {
    std::string name;
    for (const char *p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, VgaWriteModes, ::testing::ValuesIn(kWriteCases), case_name);

TEST_F(VgaMemory, ReadModeZeroReturnsTheSelectedPlaneAndLoadsAllLatches) {
    put_planes(7, {0x12, 0x34, 0x56, 0x78});
    for (uint8_t p = 0; p < 4; ++p) {
        gc(4, p);
        EXPECT_EQ(peekb(0xA000, 7), (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}[p]));
        // Plane 0 is the low byte of the packed latches, and the value is the same whichever plane
        // was selected for reading.
        EXPECT_EQ(pc::vga::latches(), 0x78563412u);
    }
}

TEST_F(VgaMemory, ReadModeOneComparesColoursWithDontCare) {
    // Read down the planes, kLatch gives the eight pixels the colours 7, 3, 5, 1, 6, 2, 4, 0 from
    // left to right. Each colour from 0 to 7 occurs once, so a full compare yields a single bit.
    put_planes(3, kLatch);
    struct Case {
        uint8_t compare, care, expect;
    } cases[] = {
        {0x00, 0x0F, 0x01}, // colour 0: only the last pixel
        {0x07, 0x0F, 0x80}, // colour 7: only the first pixel
        {0x07, 0x01, 0xF0}, // only plane 0 counts
        {0x02, 0x03, 0x0C}, // planes 0 and 1 count: plane 0 clear, plane 1 set
        {0x0F, 0x00, 0xFF}, // nothing counts: every pixel matches
    };
    // Bit 3 selects read mode 1. It is set after the planes are filled, and the write mode bits
    // stay 0.
    gc(5, 0x08);
    for (const Case &c : cases) {
        gc(2, c.compare);
        gc(7, c.care);
        EXPECT_EQ(peekb(0xA000, 3), c.expect) << int(c.compare) << " " << int(c.care);
    }
    EXPECT_EQ(pc::vga::latches(), 0x00AACCF0u) << "a compare read loads the latches too";
}

TEST_F(VgaMemory, WriteModeOneCopiesAScanLineThroughTheLatches) {
    // Each plane gets its own pattern, so a copy that mixed up planes or carried just one of them
    // would show.
    for (unsigned i = 0; i < 80; ++i)
        put_planes(80 + i, {uint8_t(i), uint8_t(i * 3), uint8_t(~i), uint8_t(i ^ 0x5A)});
    gc(5, 0x01);
    // The read is an argument of the write, so it happens first and loads the latches with the
    // source byte. Write mode 1 stores those latches and ignores the value passed.
    for (unsigned i = 0; i < 80; ++i)
        pokeb(0xA000, i, peekb(0xA000, 80 + i));
    gc(5, 0x00);
    for (unsigned i = 0; i < 80; ++i)
        EXPECT_EQ(planes_at(i), planes_at(80 + i)) << i;
}

TEST_F(VgaMemory, StringMovesGoThroughTheAdapterByteByByte) {
    // Fill with set/reset colour 5, then copy with movedata in write mode 1.
    gc(1, 0x0F);
    gc(0, 0x05);
    // Set/reset is enabled for all four planes, so the fill byte does not matter: colour 5 puts
    // 0xFF in planes 0 and 2 and 0x00 in planes 1 and 3.
    pokefill(0xA000, 0, 0xFF, 160);
    gc(1, 0x00);
    gc(5, 0x01);
    movedata(0xA000, 0, 0xA000, 8000, 160);
    gc(5, 0x00);
    EXPECT_EQ(planes_at(8000), (std::array<uint8_t, 4>{0xFF, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(planes_at(8159), (std::array<uint8_t, 4>{0xFF, 0x00, 0xFF, 0x00}));
    // The copy covers 8000 to 8159; the first byte after it must still be clear.
    EXPECT_EQ(planes_at(8160), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(VgaMemory, RegistersReadBackThroughTheDataPorts) {
    seq(2, 0x0A);
    EXPECT_EQ(inportb(0x3C4), 0x02);
    EXPECT_EQ(inportb(0x3C5), 0x0A);
    // Indexes 0 to 8 in order. Each value fits the width of its register, so nothing here depends
    // on how unused bits read back.
    const uint8_t values[9] = {0x03, 0x0C, 0x05, 0x1B, 0x02, 0x0A, 0x05, 0x07, 0x3C};
    for (uint8_t i = 0; i < 9; ++i)
        gc(i, values[i]);
    for (uint8_t i = 0; i < 9; ++i) {
        // Writes the index alone, leaving the data register as it was for the read that follows.
        outportb(0x3CE, i);
        EXPECT_EQ(inportb(0x3CF), values[i]) << int(i);
    }
}

TEST_F(VgaMemory, ModeTenPagesAreTheSamePlanesAtOffset8000) {
    set_mode(0x10);
    // Segment 0xA800 lies 0x800 paragraphs, or 0x8000 bytes, above 0xA000, so offset 5 there is
    // plane address 0x8005.
    pokeb(0xA800, 5, 0xC3);
    EXPECT_EQ(planes_at(0x8005), (std::array<uint8_t, 4>{0xC3, 0xC3, 0xC3, 0xC3}));
    put_planes(0x8010, {1, 2, 3, 4});
    gc(4, 2);
    EXPECT_EQ(peekb(0xA800, 0x10), 3);
    EXPECT_EQ(peekb(0xA000, 0x8010), 3);
}

TEST(VgaEga, RegistersAreWriteOnlyAndWriteModeThreeDoesNothing) {
    reset_with(pc::Adapter::ega);
    set_mode(0x10);
    seq(2, 0x03);
    gc(8, 0x0F);
    for (unsigned port : {0x3C4u, 0x3C5u, 0x3CEu, 0x3CFu, 0x3C9u})
        EXPECT_EQ(inportb(port), 0xFF);
    // The registers still work.
    pokeb(0xA000, 0, 0xFF);
    // Map mask 0x03 lets planes 0 and 1 take the byte, and bit mask 0x0F passes its low nibble, so
    // the settings took effect although they cannot be read back.
    EXPECT_EQ(planes_at(0), (std::array<uint8_t, 4>{0x0F, 0x0F, 0x00, 0x00}));
    // Opens both masks and sets set/reset to all ones, so a working write mode 3 would turn the
    // planes to 0xFF. Zeros therefore show that the write was dropped and not merely masked.
    seq(2, 0x0F);
    gc(8, 0xFF);
    gc(0, 0x0F);
    gc(5, 0x03);
    pokeb(0xA000, 1, 0xFF);
    EXPECT_EQ(planes_at(1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    pc::reset();
}

TEST(VgaEga, SixtyFourKilobyteCardWrapsEachPlaneAtSixteenKilobytes) {
    reset_with(pc::Adapter::ega64);
    set_mode(0x10);
    // 64 KB over four planes leaves 0x4000 bytes each, so address 0x4001 comes round to 0x0001.
    pokeb(0xA000, 0x4001, 0x77);
    EXPECT_EQ(peekb(0xA000, 0x0001), 0x77);
    pc::reset();
}

TEST(VgaNone, DisplayMemoryAndRomReadOpenBus) {
    reset_with(pc::Adapter::none);
    // The written byte must not come back: with no adapter there is no memory behind the segment.
    pokeb(0xA000, 0, 0x12);
    EXPECT_EQ(peekb(0xA000, 0), 0xFF);
    EXPECT_EQ(peekb(0xB800, 0), 0xFF);
    EXPECT_EQ(peekb(0xC000, 0), 0xFF);
    pc::reset();
}

TEST(VgaText, ColourTextMemoryIsPlainBytesAtB800) {
    reset_with(pc::Adapter::vga);
    // No mode is set here, so this relies on the reset leaving text mode 3. The low byte of a cell
    // is the character, 0x20, and the high byte the attribute, 0x07.
    EXPECT_EQ(peek(0xB800, 0), 0x0720) << "mode 3 clears to blank cells";
    poke(0xB800, 2, 0x1F41);
    EXPECT_EQ(peek(0xB800, 2), 0x1F41);
    EXPECT_EQ(peekb(0xB000, 2), 0xFF) << "B000 is not decoded with a colour CRT";
    pc::reset();
}

TEST(VgaChain4, ModeThirteenStoresEachByteOnce) {
    reset_with(pc::Adapter::vga);
    set_mode(0x13);
    for (unsigned o = 0; o < 8; ++o)
        pokeb(0xA000, o, static_cast<uint8_t>(0x10 + o));
    for (unsigned o = 0; o < 8; ++o)
        EXPECT_EQ(peekb(0xA000, o), 0x10 + o);
    // The low two bits of the offset choose the plane and the rest is the address: 5 is plane 1 at
    // address 4, holding 0x10 + 5.
    EXPECT_EQ(pc::vga::plane_byte(1, 4), 0x15) << "offset 5: plane 1 at address 4";
    pc::reset();
}

// In mode 13h the map mask still decides which bytes land, and a write with
// the bit mask set combines with the latches of the last read.
TEST(VgaChain4, ModeThirteenHonoursMapMaskAndBitMask) {
    reset_with(pc::Adapter::vga);
    set_mode(0x13);
    seq(2, 0x0D); // plane 1 off: offsets 1, 5, 9, ... keep what they had
    for (unsigned o = 0; o < 8; ++o)
        pokeb(0xA000, o, 0xAA);
    EXPECT_EQ(peekb(0xA000, 0), 0xAA);
    EXPECT_EQ(peekb(0xA000, 1), 0x00) << "a disabled plane takes no byte";
    EXPECT_EQ(peekb(0xA000, 5), 0x00);
    EXPECT_EQ(peekb(0xA000, 6), 0xAA);
    seq(2, 0x0F);
    gc(8, 0x0F);            // only the low nibble from the processor
    (void)peekb(0xA000, 2); // latches: 0xAA in planes 0, 2 and 3
    pokeb(0xA000, 2, 0x55);
    // Offset 2 is plane 2. The high nibble comes from its latch, 0xA0, and the low nibble from the
    // processor, 0x05.
    EXPECT_EQ(peekb(0xA000, 2), 0xA5);
    EXPECT_EQ(peekb(0xA000, 3), 0xAA) << "the other planes at that address are untouched";
    gc(8, 0xFF);
    pc::reset();
}

} // namespace
