// Library set-up, dispatch, windows, coordinates and fatal errors.
#include <string>

#include "tests/hanlib/hanlib_fixture.h"

namespace {

using SetupTest = HanlibTest;

// BIOS video function 0F returns the current mode in AL, which tells what the machine is in,
// whatever the library's variables say.
int bios_mode() {
    union REGS r = {};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    return r.h.al;
}

TEST_F(SetupTest, StandardStartUpEntersVgaModeAndDefinesTheDefaultWindow) {
    ASSERT_EQ(start_hanlib(3), 0);
    EXPECT_EQ(_hanmode, 3);
    // BIOS mode 12 is 640 x 480 in 16 colours, 80 bytes a row in each plane.
    EXPECT_EQ(bios_mode(), 0x12);
    EXPECT_EQ(_bpsl, 80);
    EXPECT_EQ(_pxwidth, 640);
    EXPECT_EQ(_pyheight, 480);
    EXPECT_EQ(_pxmax, 639);
    EXPECT_EQ(_pymax, 479);
    EXPECT_EQ(_hmaxcolor, 15);
    EXPECT_EQ(_hmaxcolor24, 15);
    EXPECT_EQ(_isega, 0);
    EXPECT_EQ(_dispseg, 0xA000);
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_EQ(_isstdmode, 1);
    // The text mode found at the start is kept here; closehan must bring the machine back to it.
    EXPECT_EQ(_crtmode, 3);
    EXPECT_EQ(_atexitinstalled, 1);
    EXPECT_EQ(_CW, &_defwin);
    EXPECT_EQ(_defwin.right, 639);
    EXPECT_EQ(_defwin.bottom, 479);
    EXPECT_EQ(_defwin.forecolor, 15);
    EXPECT_EQ(_defwin.backcolor, 0);
    EXPECT_EQ(memcmp(&_fullscrwin, &_defwin, sizeof _defwin), 0);
    // The equipment word says "80 columns, colour" while graphics are on.
    EXPECT_EQ(peek(0x40, 0x10) & 0x30, 0x20);
    EXPECT_EQ(_hhline, EGA_hhline);
    EXPECT_EQ(_hputimage, EGA_hputimage);
}

TEST_F(SetupTest, ClosehanRestoresTheTextModeAndEquipmentWordOnce) {
    // Read before the start, because the library changes this word while graphics are on.
    uint16_t equipment = peek(0x40, 0x10);
    start_hanlib(3);
    int calls = 0;
    // The hook is a plain function pointer, so its lambda cannot capture `calls`; it reaches the
    // count through a static.
    static int *counter;
    counter = &calls;
    _hookclosehan = [](int16_t) { ++*counter; };
    closehan();
    EXPECT_EQ(_isgraphmode, 0);
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(peek(0x40, 0x10), equipment);
    // The hook runs twice in one closehan, once for each phase. The second closehan finds the text
    // mode already back and must not run it again.
    EXPECT_EQ(calls, 2);
    closehan();
    EXPECT_EQ(calls, 2);
}

TEST_F(SetupTest, InitstdhanChecksTheModeAgainstTheAdapter) {
    // Mode 0 picks the mode for the adapter: 3 on a VGA, 2 on an EGA. A number that is not a
    // standard mode gives -21, a mode the adapter cannot show gives -11. A VGA also accepts mode
    // 2.
    struct Case {
        pc::Adapter adapter;
        int16_t mode, result, hanmode;
    } cases[] = {
        {pc::Adapter::vga, 0, 0, 3},        {pc::Adapter::vga, 2, 0, 2},
        {pc::Adapter::vga, 5, -21, 0},      {pc::Adapter::vga, 7, -21, 0},
        {pc::Adapter::vga, -1, -21, 0},     {pc::Adapter::ega, 0, 0, 2},
        {pc::Adapter::ega, 3, -11, 0},      {pc::Adapter::ega64, 2, -11, 0},
        {pc::Adapter::ega64, 0, -11, 0},    {pc::Adapter::egamono, 2, -11, 0},
        {pc::Adapter::none, 3, -11, 0},     {pc::Adapter::none, 0, -11, 0},
        {pc::Adapter::hercules, 3, -11, 0},
    };
    for (const Case &c : cases) {
        pc::reset({.adapter = c.adapter});
        reset_hanlib();
        SCOPED_TRACE("adapter " + std::to_string((int)c.adapter) + " mode " +
                     std::to_string(c.mode));
        // Read after the reset, since adapters do not all start in the same text mode. A refused
        // call must leave the machine in it.
        int mode_before = bios_mode();
        EXPECT_EQ(initstdhan(c.mode), c.result);
        EXPECT_EQ(_hanmode, c.hanmode);
        if (c.result < 0) {
            EXPECT_EQ(_errorcode, c.result);
            EXPECT_EQ(_isgraphmode, 0);
            EXPECT_EQ(bios_mode(), mode_before);
        }
    }
}

TEST_F(SetupTest, EgaModeTwoUsesTheEgaGeometry) {
    pc::reset({.adapter = pc::Adapter::ega});
    reset_hanlib();
    // Mode 0 lets the library choose, and on an EGA that is mode 2, BIOS mode 10 with 350 lines.
    ASSERT_EQ(start_hanlib(0), 0);
    EXPECT_EQ(_hanmode, 2);
    EXPECT_EQ(_isega, 1);
    EXPECT_EQ(bios_mode(), 0x10);
    EXPECT_EQ(_pyheight, 350);
    EXPECT_EQ(_dispseg, 0xA000);
}

TEST_F(SetupTest, HerculesGraphicsModeFillsItsPage) {
    pc::reset({.adapter = pc::Adapter::hercules});
    reset_hanlib();
    // The whole 32 KB page gets a marker first, so the zeros read at both of its ends show that
    // start-up cleared it.
    pokefill(0xB000, 0, 0x77, 32768);
    ASSERT_EQ(initstdhan(0), 0);
    EXPECT_EQ(_hanmode, 1);
    EXPECT_EQ(_dispseg, 0xB000);
    EXPECT_EQ(_pyheight, 400);
    EXPECT_EQ(_hmaxcolor, 1);
    EXPECT_EQ(peekb(0xB000, 0), 0);
    EXPECT_EQ(peekb(0xB000, 32767), 0);
    EXPECT_EQ(_autoselect(_hanmode), 1);
    closehan();
    // The text mode to return to is 7, the monochrome one, not the 3 of the colour adapters.
    EXPECT_EQ(bios_mode(), 7);
}

TEST_F(SetupTest, WithoutModeSettingOnlyTheDisplayMemoryIsFound) {
    // With mode setting off, the library only takes note of the display: it finds the segment,
    // puts _page back to 0 and counts as being in graphics mode. closehan then clears that flag
    // and leaves the BIOS mode alone.
    _allowmodesetting = 0;
    _page = 7;
    ASSERT_EQ(initstdhan(2), 0);
    EXPECT_EQ(bios_mode(), 3); // untouched
    EXPECT_EQ(_page, 0);
    EXPECT_EQ(_dispseg, 0xA000);
    EXPECT_EQ(_isgraphmode, 1);
    closehan();
    EXPECT_EQ(_isgraphmode, 0);
    EXPECT_EQ(bios_mode(), 3);
}

TEST_F(SetupTest, DetectgraphAnswersForEveryAdapter) {
    struct Case {
        pc::Adapter adapter;
        int16_t code;
    } cases[] = {
        {pc::Adapter::vga, 9},     {pc::Adapter::ega, 3},      {pc::Adapter::ega64, 4},
        {pc::Adapter::egamono, 5}, {pc::Adapter::hercules, 7}, {pc::Adapter::none, -1},
    };
    for (const Case &c : cases) {
        // Only the machine is reset between cases, so both answers have to follow the adapter and
        // not what an earlier case left behind.
        pc::reset({.adapter = c.adapter});
        EXPECT_EQ(_detectgraph(), c.code) << "adapter " << (int)c.adapter;
        EXPECT_EQ(_detecthgc(), c.adapter == pc::Adapter::hercules ? 1 : 0)
            << "adapter " << (int)c.adapter;
    }
}

TEST_F(SetupTest, AutoselectMapsModesToSlots) {
    // The index is the mode and the value is its slot in the driver tables. Modes 2 and 3 share
    // slot 2, modes 20 to 29 use slot 7 and 30 to 39 slot 8. Mode 0 and numbers outside the table
    // have no slot, which is -1.
    const int16_t expected[40] = {-1, 1, 2, 2, 3, 2, 0, 4, 4, 4, 6, 6, 2, 6, 5, 6, 5, 6, 5, 6,
                                  7,  7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    for (int16_t m = 0; m < 40; m++)
        EXPECT_EQ(_autoselect(m), expected[m]) << "mode " << m;
    EXPECT_EQ(_autoselect(40), -1);
    EXPECT_EQ(_autoselect(-1), -1);
}

TEST_F(SetupTest, LinkingFillsSlotTwoAndSelectingCopiesOnlyValidSlots) {
    // An operation has a table with one entry per slot, CN_hhline, and a current pointer, _hhline,
    // that calls go through. Linking fills the table; selecting copies one entry to the pointer.
    // Until both have been done, drawing does not reach the driver.
    hlineop_t before = _hhline, emptyslot = CN_hhline[2];
    linkhan(_stdhan_EGA_all_link);
    EXPECT_EQ(CN_hhline[2], EGA_hhline);
    EXPECT_EQ(CN_hhline[1], emptyslot);
    EXPECT_EQ(_hhline, before); // linked, not selected
    // Slots outside the table are ignored, and the pointers keep what they had.
    SELECT_all(10);
    SELECT_all(-1);
    EXPECT_EQ(_hhline, before);
    EXPECT_EQ(_hclrscr, hanlib_at_load.cur_hclrscr);
    selecthan(_all_select, 2);
    EXPECT_EQ(_hhline, EGA_hhline);
    EXPECT_EQ(_hclrscr, EGA_hclrscr);
    EXPECT_EQ(_hscroll, EGA_hscroll);
    EXPECT_EQ(_hgetpixel, EGA_hgetpixel);
    EXPECT_EQ(_hsaveregs, EGA_hsaveregs);
}

TEST_F(SetupTest, LinkEgaAllFillsSlotTwoOfEveryOperation) {
    linkhan(_stdhan_EGA_all_link);
    selecthan(_all_select, 2);
// Expanded once for each operation in HANLIB_TEST_OPS. Slot 2 must differ from its load-time
// value, slot 3 must still have it, and the current pointer must equal slot 2. The name is printed
// with a failure to tell which operation was missed.
#define EXPECT_LINKED(name)                                                                        \
    EXPECT_NE(CN_##name[2], hanlib_at_load.cn_##name[2]) << #name;                                 \
    EXPECT_EQ(CN_##name[3], hanlib_at_load.cn_##name[3]) << #name;                                 \
    EXPECT_EQ(_##name, CN_##name[2]) << #name;
    HANLIB_TEST_OPS(EXPECT_LINKED)
#undef EXPECT_LINKED
}

TEST_F(SetupTest, WindowFromASizeAndItsDefaults) {
    window_t w;
    // Filled with a marker so that a field hsetwindowpxy forgets to set does not pass for a zero
    // or a null pointer.
    memset(&w, 0x55, sizeof w);
    // The library is not started, so the screen limits that the window is checked against are set
    // by hand.
    _pxmax = 639;
    _pymax = 479;
    // A negative right or bottom is a size: right is 10 + 100 - 1 = 109 and bottom 20 + 50 - 1 =
    // 69.
    ASSERT_EQ(hsetwindowpxy(&w, 10, 20, -100, -50, 15, 0, nullptr), 0);
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.top, 20);
    EXPECT_EQ(w.right, 109);
    EXPECT_EQ(w.bottom, 69);
    EXPECT_EQ(w.width, 100);
    EXPECT_EQ(w.height, 50);
    EXPECT_EQ(w.apx, 10);
    EXPECT_EQ(w.apy, 20);
    EXPECT_EQ(w.charspace, 8);
    EXPECT_EQ(w.linespace, 16);
    EXPECT_EQ(w.xmag, 1);
    EXPECT_EQ(w.ymag, 1);
    EXPECT_EQ(w.vcoord, 0);
    EXPECT_EQ(w.isnormattr, 1);
    EXPECT_EQ(w.lastattr, 0);
    EXPECT_EQ(w.hanattr.bold, nullptr);
    EXPECT_EQ(w.engattr.reverse, nullptr);
    EXPECT_EQ(w.KSS, nullptr);
    EXPECT_EQ(w.reserved2, nullptr);
    EXPECT_EQ(w.hputfont, &_hputfont16x16);
    EXPECT_EQ(w.eputfont, &_hputfont8x16);
    EXPECT_EQ(w.hputchapxy, _hputch16x16);
    EXPECT_EQ(w.eputchapxy, _eputch8x16);
    EXPECT_EQ(w.autoscroll, nullptr);
    EXPECT_EQ(w.tabsize, 8);
    EXPECT_EQ(w.textjustify, 0);
    EXPECT_EQ(w.hputchbuf, 0);
}

TEST_F(SetupTest, WindowCopiesAModelButSetsItsOwnGeometry) {
    _pxmax = 639;
    _pymax = 479;
    window_t model, w;
    hsetwindowpxy(&model, 0, 0, 639, 479, 15, 0, nullptr);
    model.tabsize = 4;
    model.hputchbuf = 0x88;
    ASSERT_EQ(hsetwindowpxy(&w, 8, 16, 100, 200, 3, 4, &model), 0);
    EXPECT_EQ(w.tabsize, 4);
    // The exception to the copy: hputchbuf starts at 0 and does not take the model's 0x88.
    // Position and colours come from the arguments.
    EXPECT_EQ(w.hputchbuf, 0);
    EXPECT_EQ(w.right, 100);
    EXPECT_EQ(w.forecolor, 3);
    EXPECT_EQ(w.backcolor, 4);
}

TEST_F(SetupTest, WindowRefusesBadGeometryAndLeavesTheRecord) {
    _pxmax = 639;
    _pymax = 479;
    // The top left corner must be on the screen, and right and bottom must be greater than left
    // and top; an equal value is refused too. A negative left or top is not read as an absolute
    // coordinate here.
    struct Case {
        int16_t left, top, right, bottom;
    } cases[] = {{640, 0, 700, 10}, {0, 480, 10, 500}, {-1, 0, 10, 10}, {0, -1, 10, 10},
                 {0, 0, 0, 10},     {0, 0, 10, 0},     {20, 0, 10, 10}, {0, 20, 10, 10}};
    for (const Case &c : cases) {
        window_t w, before;
        memset(&w, 0x5A, sizeof w);
        before = w;
        EXPECT_EQ(hsetwindowpxy(&w, c.left, c.top, c.right, c.bottom, 15, 0, nullptr), -1);
        // Compared byte by byte: a refused call must not have written part of the record.
        EXPECT_EQ(memcmp(&w, &before, sizeof w), 0);
    }
    window_t w;
    EXPECT_EQ(hsetwindowpxy(&w, 600, 400, 900, 900, 15, 0, nullptr), 0); // past the edge is fine
}

TEST_F(SetupTest, OutputModeNeedsAnInitialisedLibrary) {
    // Set by hand, so that a change made before the library is ready would show.
    _defwin.hputfont = &_hputfont16x16;
    hsetoutputmode(&_putORfont16);
    EXPECT_EQ(_defwin.hputfont, &_hputfont16x16);
    start_hanlib(3);
    // One call changes both fonts of the window, the 16x16 and the 8x16 one, to their OR versions
    // and leaves the spacing alone.
    hsetoutputmode(&_putORfont16);
    EXPECT_EQ(_defwin.hputfont, &_hputORfont16x16);
    EXPECT_EQ(_defwin.eputfont, &_hputORfont8x16);
    EXPECT_EQ(_defwin.charspace, 8);
}

TEST_F(SetupTest, NormattrClearsEveryAttribute) {
    // Does nothing when called; it only gives the attribute pointers a value other than null.
    auto fn = [](unsigned char *) {};
    _defwin.isnormattr = 0;
    _defwin.lastattr = 3;
    _defwin.hanattr.bold = fn;
    _defwin.engattr.reverse = fn;
    hnormattr();
    EXPECT_EQ(_defwin.isnormattr, 1);
    EXPECT_EQ(_defwin.lastattr, 0);
    EXPECT_EQ(_defwin.hanattr.bold, nullptr);
    EXPECT_EQ(_defwin.engattr.reverse, nullptr);
}

TEST_F(SetupTest, CoordinateRule) {
    _pxmax = 639;
    _pymax = 479;
    hsetwindowpxy(&_defwin, 100, 50, 300, 200, 15, 0, nullptr);
    int16_t px, py;
    // The sign is judged for each axis by itself. Negative is an absolute screen coordinate, so -5
    // is 5; zero or positive counts from the window, so 5 is 50 + 5 = 55.
    _calcpxy(&px, &py, -5, 5);
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 55);
    _calcpxy(&px, &py, 5, -7);
    EXPECT_EQ(px, 105);
    EXPECT_EQ(py, 7);

    // A negative second corner is a size. The call replaces it with the real corner, 10 + 20 - 1 =
    // 29, and so x2 and y2 have to be set afresh before each further call.
    int16_t x2 = -20, y2 = -30, w, h;
    EXPECT_EQ(_calcrectpsize(10, 10, &x2, &y2, &w, &h), 0);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(x2, 29);
    EXPECT_EQ(y2, 39);
    x2 = 5;
    y2 = 40;
    EXPECT_EQ(_calcrectpsize(10, 10, &x2, &y2, &w, &h), -1);
    // The width is stored even when the call fails: 5 - 10 + 1 = -4.
    EXPECT_EQ(w, -4);
    x2 = 20;
    y2 = 20;
    EXPECT_EQ(_calcrectpsize(-10, -10, &x2, &y2, &w, &h), 0); // corners by magnitude
    EXPECT_EQ(w, 11);

    hsetwindowpxy(&_fullscrwin, 0, 0, 639, 479, 15, 0, nullptr);
    textrect_t r;
    // Only the signs matter to _calcwin: the positive x takes left and right from the window
    // given, the negative y takes top and bottom from _fullscrwin.
    _calcwin(3, -3, &r, &_defwin);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.width, 201);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 479);
    EXPECT_EQ(r.height, 480);
}

// ------------------------------------------------------------ fatal errors

class FatalTest : public HanlibTest {
  protected:
    void SetUp() override {
        // In this style the child process runs the test program afresh up to the statement under
        // test, SetUp included. The flag must be set before the first EXPECT_EXIT.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        HanlibTest::SetUp();
    }
};

// Two different failures: the first message means the current pointer was never selected, the
// second that a slot was selected which no driver had filled.
const char kSwitch[] = "\r\nFatal error: Switch not selected!\r\n";
const char kLink[] = "\r\nFatal error: Device not linked!\r\n";

// The whole of standard error must be the message.
std::string whole(const char *message) {
    // The message is used as a regular expression, so any special character in it must be escaped
    // by the caller.
    return std::string("^") + message + "$";
}

TEST_F(FatalTest, AnOperationNeverSelectedStops) {
    EXPECT_EXIT(hhline(0, 0, 10, 1), testing::ExitedWithCode(1), whole(kSwitch));
    EXPECT_EXIT(hsolidbarpxy(0, 0, 10, 10, 1), testing::ExitedWithCode(1), whole(kSwitch));
}

TEST_F(FatalTest, AnEmptySlotStops) {
    // Selected, never linked.
    EXPECT_EXIT((selecthan(_all_select, 2), hhline(0, 0, 10, 1)), testing::ExitedWithCode(1),
                whole(kLink));
    // Mode 1's slot while only the planar driver is linked.
    EXPECT_EXIT((linkhan(_stdhan_EGA_all_link), selecthan(_all_select, _autoselect(1)),
                 hsolidbarpxy(0, 0, 10, 10, 1)),
                testing::ExitedWithCode(1), whole(kLink));
}

TEST_F(FatalTest, WithoutVgaTheFirstDrawingCallStopsInTextMode) {
    pc::reset({.adapter = pc::Adapter::ega});
    // start_hanlib fails on this adapter and its result is ignored, as in a careless program.
    // Nothing has been selected, so the first drawing call ends it with the switch message.
    EXPECT_EXIT((start_hanlib(3), hhline(0, 0, 10, 1)), testing::ExitedWithCode(1), whole(kSwitch));
}

// Text is drawn by the window's drawers, which a failed initialisation never
// set: the first character stops the program the same way.
TEST_F(FatalTest, WithoutVgaTheFirstTextStopsInTextMode) {
    pc::reset({.adapter = pc::Adapter::ega});
    EXPECT_EXIT((start_hanlib(3), hprintfxy(27, 24, "%s", "Quonfield")), testing::ExitedWithCode(1),
                whole(kSwitch));
    // A two-byte character and a control character must stop in the same way as plain ASCII, so no
    // path through the text calls gets past the unset drawers.
    EXPECT_EXIT((start_hanlib(3), hputsnxy(1, 1, -1, "\x88\x61")), testing::ExitedWithCode(1),
                whole(kSwitch));
    EXPECT_EXIT((start_hanlib(3), hputch('A')), testing::ExitedWithCode(1), whole(kSwitch));
    EXPECT_EXIT((start_hanlib(3), hputch(8)), testing::ExitedWithCode(1), whole(kSwitch));
}

// In graphics mode the message waits for closehan at exit: it appears after
// the text mode is back.
TEST_F(FatalTest, InGraphicsModeTheMessageFollowsTheTextMode) {
    auto run = [] {
        start_hanlib(3);
        // Run by closehan before and after the mode change. Its line goes to handle 2, standard
        // error, like the message itself, so their order can be checked as one text.
        _hookclosehan = [](int16_t phase) {
            char line[32];
            int n = snprintf(line, sizeof line, "[phase %d mode %02X]", phase, bios_mode());
            dos_write(2, line, (unsigned)n);
        };
        // The library is properly started, and then one pointer gets its load-time value back, so
        // the fatal error happens while the screen is still in graphics mode.
        _hsaveregs = hanlib_at_load.cur_hsaveregs; // an operation never selected
        _hsaveregs();
    };
    EXPECT_EXIT(
        run(), testing::ExitedWithCode(1),
        whole((std::string("\\[phase 0 mode 12\\]\\[phase 1 mode 03\\]") + kSwitch).c_str()));
}

TEST_F(FatalTest, PrinterrFormatsTheMessage) {
    // The exit code comes first for printerr, which takes a format and its arguments, and last for
    // puterr, which takes a finished text.
    EXPECT_EXIT(printerr(1, "\r\n%s %d\r\n", "Memory Error", 42), testing::ExitedWithCode(1),
                "^\r\nMemory Error 42\r\n$");
    EXPECT_EXIT(puterr("gone", 5), testing::ExitedWithCode(5), "^gone$");
}

} // namespace
