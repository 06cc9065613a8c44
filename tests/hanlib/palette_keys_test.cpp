// Palette registers and the DAC, keys through the BIOS, and the mouse-cursor
// protection.
#include <vector>

#include "tests/hanlib/hanlib_fixture.h"

namespace {

using PaletteTest = HanlibTest;

// Writing the index to port 3C7 starts a read at that DAC entry; three reads from 3C9 then give
// red, green and blue, 6 bits each. The order of the reads matters, as the DAC steps on by itself.
void read_dac(uint8_t index, uint8_t rgb[3]) {
    outportb(0x3C7, index);
    for (int i = 0; i < 3; i++)
        rgb[i] = inportb(0x3C9);
}

TEST_F(PaletteTest, DefaultPaletteRegisters) {
    start_hanlib(3);
    // A register holds the number of the DAC entry that a colour shows. Colour 6 uses entry 20 and
    // colours 8 to 15 use 56 to 63, so a colour number must not be taken for a DAC index.
    const int16_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int16_t i = 0; i < 16; i++)
        EXPECT_EQ(hgetpalette(i), expected[i]) << "colour " << i;
    EXPECT_EQ(hgetpalette(16), -1);
    EXPECT_EQ(hgetpalette(-1), -1);
}

TEST_F(PaletteTest, DacEntriesTakeTheTopSixBits) {
    start_hanlib(3);
    // Eight-bit values lose their low two bits on the way in: 255 becomes 63 and 128 becomes 32.
    rgbpalette_t orange = {255, 128, 0};
    hsetrgbpalette(20, &orange);
    uint8_t rgb[3];
    read_dac(20, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 32);
    EXPECT_EQ(rgb[2], 0);

    // Reading back shifts up again, so 255 returns as 252 and 1 as 0. `back` starts at 1 so that
    // the zero for blue must have been written.
    rgbpalette_t c = {255, 128, 1}, back = {1, 1, 1};
    hsetrgbpalette(7, &c);
    hgetrgbpalette(7, &back);
    EXPECT_EQ(back.red, 252);
    EXPECT_EQ(back.green, 128);
    EXPECT_EQ(back.blue, 0);

    // Out of range for 16 colours: nothing changes.
    uint8_t before[3], after[3];
    read_dac(64, before);
    rgbpalette_t white = {255, 255, 255};
    hsetrgbpalette(64, &white);
    hsetrgbpalette(-1, &white);
    read_dac(64, after);
    EXPECT_EQ(memcmp(before, after, 3), 0);
}

TEST_F(PaletteTest, LoadingAPicturePaletteReachesTheDacEntriesShown) {
    start_hanlib(3);
    rgbpalette_t pal[16];
    for (int i = 0; i < 16; i++)
        pal[i] = {(uint8_t)(i * 16), (uint8_t)(255 - i * 16), (uint8_t)(i * 4)};
    hsetallcolormap();
    // The way to load a picture's colours: hgetpalette turns colour i into its DAC entry, and
    // hsetrgbpalette writes that entry. Colour 6 goes to entry 20 with red 96 >> 2 = 24, colour 15
    // to entry 63 with green 15 >> 2 = 3.
    for (int16_t i = 0; i < 16; i++)
        hsetrgbpalette(hgetpalette(i), &pal[i]);
    uint8_t rgb[3];
    read_dac(20, rgb);
    EXPECT_EQ(rgb[0], (6 * 16) >> 2);
    read_dac(63, rgb);
    EXPECT_EQ(rgb[1], (255 - 15 * 16) >> 2);
}

TEST_F(PaletteTest, EgaHasNoDacAccess) {
    // SetUp has already prepared a machine, so the new adapter is put in first and the library's
    // state is then reset to go with it.
    pc::reset({.adapter = pc::Adapter::ega});
    reset_hanlib();
    start_hanlib(2);
    EXPECT_EQ(hgetpalette(6), -1);
    // On an EGA the record passed in must stay as it was, and hgetpalette answers -1 even for a
    // valid colour.
    rgbpalette_t c = {9, 9, 9};
    hgetrgbpalette(3, &c);
    EXPECT_EQ(c.red, 9);
}

TEST_F(PaletteTest, ResetPaletteLoadsTheDefaultRegisters) {
    start_hanlib(3);
    union REGS r = {};
    r.x.ax = 0x1000; // palette register 6 <- 9
    r.x.bx = 0x0906;
    int86(0x10, &r, &r);
    EXPECT_EQ(hgetpalette(6), 9);
    hresetpalette();
    EXPECT_EQ(hgetpalette(6), 20);
    EXPECT_EQ(hgetpalette(15), 63);
}

// The library is not started here: hsetallcolormap works from _hmaxcolor, so it has to be called
// again after each change of depth. Colour 7 maps to 1, 1 and 7 at 2, 4 and 16 colours.
TEST_F(PaletteTest, ColourMapFollowsTheColourDepth) {
    _hmaxcolor = 1;
    hsetallcolormap();
    EXPECT_EQ(_colormap[0], 0);
    EXPECT_EQ(_colormap[7], 1);
    EXPECT_EQ(_colormap[15], 1);
    _hmaxcolor = 3;
    hsetallcolormap();
    EXPECT_EQ(_colormap[7], 1);
    _hmaxcolor = 15;
    hsetallcolormap();
    EXPECT_EQ(_colormap[7], 7);
}

// ---------------------------------------------------------------- keys

using KeyTest = HanlibTest;

TEST_F(KeyTest, KeyValuesFromTheBios) {
    // The BIOS word has the scan code in its high byte and the character in its low byte. A
    // character is the key value by itself. With a low byte of 0 the key is the scan code shifted
    // up, and E0 gives the same key with bit 0x4000 of `shift` set: 4800 and 48E0 are both key
    // 0x4800. A word of all zeros is reported as -1.
    struct Case {
        uint16_t word;
        int16_t key, scan;
        bool gray;
    } cases[] = {
        {0x1C0D, 13, 0x1C, false},     {0x011B, 27, 0x01, false},    {0x0E08, 8, 0x0E, false},
        {0x4800, 0x4800, 0x48, false}, {0x48E0, 0x4800, 0x48, true}, {0x50E0, 0x5000, 0x50, true},
        {0x3B00, 0x3B00, 0x3B, false}, {0x1E61, 'a', 0x1E, false},   {0x0000, -1, -1, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(pc::push_key(c.word));
        EXPECT_EQ(keypressed(), 1);
        xkey_t *k = getxkey();
        EXPECT_EQ(k->key, c.key) << std::hex << c.word;
        EXPECT_EQ(k->scan, c.scan) << std::hex << c.word;
        EXPECT_EQ((k->shift & 0x4000) != 0, c.gray) << std::hex << c.word;
        EXPECT_TRUE(k->shift & 0x8000);
        EXPECT_EQ(_lastkey, c.key);
        EXPECT_EQ(keypressed(), 0);
    }
}

// An empty buffer gives an empty record without waiting and leaves _lastkey alone. The shift state
// is filled in even then: 3 with bit 0x8000 set.
TEST_F(KeyTest, NoKeyWaitingGivesZeroAtOnce) {
    _lastkey = 27;
    EXPECT_EQ(getkey(), 0);
    xkey_t *k = getxkey();
    EXPECT_EQ(k->key, 0);
    EXPECT_EQ(k->scan, 0);
    EXPECT_EQ(_lastkey, 27);
    pc::set_shift_state(0x03);
    EXPECT_EQ(getxkey()->shift, 0x8003);
}

TEST_F(KeyTest, TheHookSeesAndMayChangeEveryRecord) {
    _hookgetxkey = [](xkey_t *k) {
        // The hook works on the record that getkey takes its result from, so the change reaches
        // the caller, while _lastxkey keeps the key as it was typed.
        if (k->key == 'x') k->key = 'y';
    };
    pc::push_key(0x2D78);
    EXPECT_EQ(getkey(), 'y');
    EXPECT_EQ(_lastxkey.key, 'x'); // recorded before the hook
}

// A host whose prompt counts the idle calls and answers the third with Esc.
class PromptHost : public pc::Host {
  public:
    int prompts = 0;
    void prompt() override {
        // The first two calls each let a tenth of a second of machine time pass; the third
        // supplies the key that ends the wait.
        if (++prompts == 3)
            pc::push_key(0x011B);
        else
            pc::spend(pc::seconds_to_counts(0.1));
    }
};

TEST_F(KeyTest, GetxchWaitsAsAPrompt) {
    PromptHost host;
    pc::Host *saved = pc::host();
    pc::set_host(&host);
    EXPECT_EQ(getxch(), 27);
    EXPECT_EQ(host.prompts, 3);
    // With a key already in the buffer getxch returns at once and does not call prompt(), so the
    // count stays at 3.
    pc::push_key(0x1C0D);
    EXPECT_EQ(getxch(), 13);
    EXPECT_EQ(host.prompts, 3);
    // `host` is a local, so the earlier host is put back before the test returns.
    pc::set_host(saved);
}

// ------------------------------------------------------- mouse protection

using MouseTest = HanlibTest;

// The mouse hooks are plain function pointers, so their lambdas cannot capture the test's log and
// reach it through this pointer.
std::vector<std::string> *mouse_log;

TEST_F(MouseTest, ProtectionIsEnteredOnlyWhenAMouseModuleSetsTheLevel) {
    std::vector<std::string> log;
    mouse_log = &log;
    mou__checkinhidarea0p = [] {
        mouse_log->push_back(
            "check0 " + std::to_string(_mouhidarea0.left) + "," + std::to_string(_mouhidarea0.top) +
            "," + std::to_string(_mouhidarea0.right) + "," + std::to_string(_mouhidarea0.bottom));
        return (int16_t)1;
    };
    mou__checkinhidareap = [] {
        mouse_log->push_back("check");
        return (int16_t)0;
    };
    mou__hidep = [] { mouse_log->push_back("hide"); };
    mou__showp = [] { mouse_log->push_back("show"); };
    start_hanlib(3);

    // The hooks are in place but the level has not been set, so drawing must not call any of them.
    hsolidbarpxy(10, 20, 19, 24, 1);
    EXPECT_TRUE(log.empty());

    // Level 0 switches the protection on. The first check gets the bar's own rectangle and answers
    // 1, so the cursor is hidden before the drawing; the second check answers 0, and the cursor is
    // shown again. All the state used in between must be back at 0 afterwards.
    _mouhiddenlevel = 0;
    hsolidbarpxy(10, 20, 19, 24, 1);
    const std::vector<std::string> expected = {"check0 10,20,19,24", "hide", "check", "show"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(_mouautohidden, 0);
    EXPECT_EQ(_mouhidarea0.active, 0);
    EXPECT_EQ(_moureentrancecnt, 0);
    EXPECT_EQ(_moufrozenlevel, 0);

    mou__exit(); // unbalanced
    EXPECT_EQ(_moureentrancecnt, 1);
}

} // namespace
