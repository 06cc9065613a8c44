// The tools' build of the display library: set-up over the host graphics
// library, its results, the host set, restore and close routines, the
// wrappers, hscrollpxy and the keys.
#include "tests/tools/tools_fixture.h"

#include <ostream>

namespace {

// These tests set up the display library over the host graphics library and check that the
// library's globals, the host's state and the BIOS mode byte agree. Set-up runs either through
// start_tools or step by step: start the adapter, link the drivers, then call initbgihan. The
// outcome lives in globals such as _hanmode, _isgraphmode, _vport and the current window _CW,
// which later calls read and change, so the order of calls matters. Drawing and scrolling are
// checked by reading the screen planes back, and the last tests call the routines that run around
// host calls directly.
uint8_t bios_mode() {
    return peekb(0x0040, 0x0049);
}

class BgihanTest : public ToolsTest {};

TEST_F(BgihanTest, Mode3OnVgaFillsTheLibraryFromTheHost) {
    ASSERT_EQ(start_tools(3), 0);
    EXPECT_EQ(bios_mode(), 0x12);
    EXPECT_EQ(_hanmode, 3);
    EXPECT_EQ(_pxmax, 639);
    EXPECT_EQ(_pymax, 479);
    EXPECT_EQ(_pxwidth, 640);
    EXPECT_EQ(_pyheight, 480);
    EXPECT_EQ(_hmaxcolor, 15);
    EXPECT_EQ(_hmaxcolor24, 15);
    // One bit per pixel in each plane: 640 / 8 = 80 bytes a line.
    EXPECT_EQ(_bpsl, 80);
    EXPECT_EQ(_dispseg, 0xA000);
    EXPECT_EQ(_page, 0);
    EXPECT_EQ(_isstdmode, 0);
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_EQ(_isega, 0);
    EXPECT_EQ(_xasp, 10000);
    EXPECT_EQ(_yasp, 10000);
    EXPECT_EQ(_BGIdriver, &EGAVGA_driver_far);
    EXPECT_NE(_BGIclosehan, nullptr);

    EXPECT_EQ(_vport.left, 0);
    EXPECT_EQ(_vport.top, 0);
    EXPECT_EQ(_vport.right, 639);
    EXPECT_EQ(_vport.bottom, 479);
    EXPECT_EQ(_vport.clip, 1);
    // Edges are inclusive, so the width is 639 - 0 + 1 = 640.
    EXPECT_EQ(_vportwidth, 640);
    EXPECT_EQ(_vportheight, 480);

    // The current window is the library's own default one, which spans the screen and takes the
    // largest colour on colour 0.
    EXPECT_EQ(_CW, &_defwin);
    EXPECT_EQ(_CW->right, 639);
    EXPECT_EQ(_CW->bottom, 479);
    EXPECT_EQ(_CW->forecolor, 15);
    EXPECT_EQ(_CW->backcolor, 0);
    EXPECT_EQ(_CW->HAN, &_han212gd1);
    EXPECT_EQ(_CW->ENG, _ENGMD3_font);
    EXPECT_EQ(_fullscrwin.bottom, 479);

    pc::bgi::State host = pc::bgi::state();
    EXPECT_EQ(host.color, 15);
    EXPECT_EQ(host.bkcolor, 0);
    EXPECT_EQ(host.fill_pattern, BGI_SOLID_FILL);
    EXPECT_EQ(host.fill_color, 15);
    EXPECT_EQ(host.vp_right, 639);

    // The planar driver is selected: drawing reaches the planes.
    EXPECT_EQ(hsolidbarpxy(8, 1, 15, 1, 9), 0);
    // The bar runs from x 8 to 15 in row 1, one whole byte in each plane, and x 12 lies inside it.
    // Colour 9 is binary 1001, so it needs planes 0 and 3 set and 1 and 2 clear.
    EXPECT_EQ(pixel_of(read_planes(), 12, 1), 9);
}

// `result` is expected both as the return value and in _errorcode. `pymax` is compared only on
// success, so its 0 in the failing rows means nothing.
struct Init {
    pc::Adapter adapter;
    int16_t mode;
    int16_t result;
    int16_t hanmode, pymax, isega;
};

void PrintTo(const Init &c, std::ostream *os) {
    *os << adapter_name(c.adapter) << " mode " << c.mode;
}

class InitTest : public BgihanTest, public ::testing::WithParamInterface<Init> {};

TEST_P(InitTest, ModesByAdapter) {
    const Init &c = GetParam();
    start(c.adapter);
    // The drivers are linked after the machine is started and before initbgihan, which chooses
    // among them.
    linkhan(__initbgihan3all__);
    EXPECT_EQ(initbgihan(c.mode), c.result);
    EXPECT_EQ(_errorcode, c.result);
    EXPECT_EQ(_hanmode, c.hanmode);
    EXPECT_EQ(_isega, c.isega);
    if (c.result == 0) {
        EXPECT_EQ(_pymax, c.pymax);
        EXPECT_EQ(_isgraphmode, 1);
        // The rows that succeed end in mode 3 or 2 only, so anything but 3 means BIOS mode 0x10. A
        // new row with another mode needs its own number here.
        EXPECT_EQ(bios_mode(), c.hanmode == 3 ? 0x12 : 0x10);
    } else {
        EXPECT_EQ(_isgraphmode, 0);
        // Only the two graphics modes are ruled out, so the check does not depend on which text
        // mode an adapter starts in.
        EXPECT_NE(bios_mode(), 0x12);
        EXPECT_NE(bios_mode(), 0x10);
    }
}

// Mode 0 picks by adapter: 3 on a VGA, 2 on an EGA. `isega` follows the adapter and not the mode:
// it is 0 for mode 2 on a VGA, and 1 on an EGA even when mode 3 is refused, while the 64 KB EGA
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitTest,
    ::testing::Values(
        Init{pc::Adapter::vga, 0, 0, 3, 479, 0}, Init{pc::Adapter::ega, 0, 0, 2, 349, 1},
        Init{pc::Adapter::ega, 2, 0, 2, 349, 1}, Init{pc::Adapter::vga, 2, 0, 2, 349, 0},
        // the VGA mode on an EGA: the host refuses it
        Init{pc::Adapter::ega, 3, -11, 0, 0, 1}, Init{pc::Adapter::ega64, 2, -11, 0, 0, 0},
        // automatic: only EGA, Hercules and VGA are known
        Init{pc::Adapter::ega64, 0, -11, 0, 0, 0}, Init{pc::Adapter::none, 0, -11, 0, 0, 0},
        // no host driver in slots 0, 1 and 3
        Init{pc::Adapter::hercules, 0, -12, 0, 0, 0}, Init{pc::Adapter::vga, 1, -12, 0, 0, 0},
        Init{pc::Adapter::vga, 6, -12, 0, 0, 0}, Init{pc::Adapter::vga, 4, -13, 0, 0, 0},
        // no such mode
        Init{pc::Adapter::vga, 5, -21, 0, 0, 0}, Init{pc::Adapter::vga, 7, -21, 0, 0, 0},
        Init{pc::Adapter::vga, -1, -21, 0, 0, 0}),
    [](const auto &info) {
        // GoogleTest names may not contain a minus sign, so mode -1 is written as "minus1".
        int m = info.param.mode;
        return std::string(adapter_name(info.param.adapter)) + "_mode" +
               (m < 0 ? "minus" + std::to_string(-m) : std::to_string(m));
    });

TEST_F(BgihanTest, TheSecondEgaPageIsShownAndDrawnOn) {
    start(pc::Adapter::ega);
    // The page is an input to the set-up, so it is set before initbgihan.
    _page = 1;
    linkhan(__initbgihan3all__);
    ASSERT_EQ(initbgihan(2), 0);
    // Page 1 starts 0x8000 bytes into the adapter's memory, which is 0x800 paragraphs: 0xA000 +
    // 0x800 = 0xA800.
    EXPECT_EQ(_dispseg, 0xA800);
    EXPECT_EQ(peekb(0x0040, 0x0062), 1);
    EXPECT_EQ(pc::bgi::state().active_page, 1);
}

TEST_F(BgihanTest, AFailedStartStopsAtTheFirstDrawing) {
    start(pc::Adapter::ega);
    ASSERT_EQ(start_tools(3), -11);
    // No drawing driver is selected after a failed start, so the call ends the program.
    // EXPECT_EXIT runs it in a child process, which keeps the test run alive, and matches the
    // message on standard error.
    EXPECT_EXIT(hsolidbarpxy(0, 0, 9, 9, 1), ::testing::ExitedWithCode(1),
                "Fatal error: Switch not selected!");
}

TEST_F(BgihanTest, LeavingReturningAndClosingGoThroughTheHost) {
    ASSERT_EQ(start_tools(3), 0);
    // Changed from the defaults so that the check after hsetgraphmode can tell that the window's
    // colours are set again.
    _CW->forecolor = 4;
    _CW->backcolor = 2;
    hrestorecrtmode();
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(_isgraphmode, 0);
    // Only the mode is left; the host stays open, or hsetgraphmode could not return to graphics.
    EXPECT_TRUE(pc::bgi::state().open);

    setcolor(3); // the host's own settings drift meanwhile
    hsetgraphmode();
    EXPECT_EQ(bios_mode(), 0x12);
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_EQ(_CW->forecolor, 15);
    EXPECT_EQ(_CW->backcolor, 0);
    EXPECT_EQ(pc::bgi::state().color, 15);

    closehan();
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(_isgraphmode, 0);
    EXPECT_FALSE(pc::bgi::state().open);
    // The host's closegraph reports BGI_NOTOPEN when called twice, so BGI_OK below shows that the
    // second closehan does not reach it.
    closehan(); // nothing more to do
    EXPECT_EQ(graphresult(), BGI_OK);
}

TEST_F(BgihanTest, WithoutModeSettingTheSetRoutineOnlyTakesTheModeAsOn) {
    ASSERT_EQ(start_tools(3), 0);
    hrestorecrtmode();
    // With this at 0 hsetgraphmode leaves the hardware alone and only sets its flag, so
    // _isgraphmode is 1 while the BIOS is still in text mode 3.
    _allowsetgraphmode = 0;
    hsetgraphmode();
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_EQ(bios_mode(), 3);
}

TEST_F(BgihanTest, SetviewportRecordsTheViewportAndItsSize) {
    ASSERT_EQ(start_tools(3), 0);
    _setviewport(10, 20, 109, 69, 0);
    EXPECT_EQ(_vport.left, 10);
    EXPECT_EQ(_vport.top, 20);
    EXPECT_EQ(_vport.right, 109);
    EXPECT_EQ(_vport.bottom, 69);
    EXPECT_EQ(_vport.clip, 0);
    // Both edges count: 109 - 10 + 1 = 100 across and 69 - 20 + 1 = 50 down.
    EXPECT_EQ(_vportwidth, 100);
    EXPECT_EQ(_vportheight, 50);
    pc::bgi::State host = pc::bgi::state();
    EXPECT_EQ(host.vp_left, 10);
    EXPECT_EQ(host.vp_bottom, 69);
    EXPECT_EQ(host.vp_clip, 0);
}

TEST_F(BgihanTest, AWindowCannotStartLeftOfTheScreen) {
    ASSERT_EQ(start_tools(3), 0);
    window_t w;
    EXPECT_EQ(hsetwindowpxy(&w, -1, 0, 100, 100, 15, 0, nullptr), -1);
    // The same call with left at 0 succeeds, so the -1 was what caused the refusal.
    EXPECT_EQ(hsetwindowpxy(&w, 0, 0, 100, 100, 15, 0, nullptr), 0);
}

TEST_F(BgihanTest, ScrollMovesTheRectangleUpAndClearsTheRowsItUncovers) {
    ASSERT_EQ(start_tools(3), 0);
    // A local copy of the screen: edits to it show only after write_planes, and it still holds
    // this picture after the scrolls below.
    Planes p = read_planes();
    set_pixel_of(p, 0, 0, 1);
    set_pixel_of(p, 1, 0, 2);
    set_pixel_of(p, 0, 1, 3);
    set_pixel_of(p, 1, 1, 4);
    set_pixel_of(p, 2, 0, 5); // beside the rectangle
    set_pixel_of(p, 0, 2, 6); // below it
    write_planes(p);
    // Uncovered rows take the current window's back colour; 9 is used nowhere in the picture, so
    // cleared pixels stand out.
    _CW->backcolor = 9;

    ASSERT_EQ(hscrollpxy(0, 0, 1, 1, 1), 0);
    Planes q = read_planes();
    // Row 1 (3, 4) moves up to row 0 and row 1 is cleared to 9, while the pixels just right of and
    // below the 2 x 2 rectangle keep 5 and 6.
    EXPECT_EQ(pixel_of(q, 0, 0), 3);
    EXPECT_EQ(pixel_of(q, 1, 0), 4);
    EXPECT_EQ(pixel_of(q, 0, 1), 9);
    EXPECT_EQ(pixel_of(q, 1, 1), 9);
    EXPECT_EQ(pixel_of(q, 2, 0), 5);
    EXPECT_EQ(pixel_of(q, 0, 2), 6);

    // Scrolling by the whole height or more clears the rectangle, no more.
    ASSERT_EQ(hscrollpxy(0, 0, 1, 1, 5), 0);
    q = read_planes();
    EXPECT_EQ(pixel_of(q, 0, 0), 9);
    EXPECT_EQ(pixel_of(q, 0, 2), 6);

    // Writing `p` again brings back the first picture, now with 7 at (0, 1). With clearing off,
    // that row is copied up and also left where it was.
    _clearblankline = 0;
    set_pixel_of(p, 0, 1, 7);
    write_planes(p);
    ASSERT_EQ(hscrollpxy(0, 0, 1, 1, 1), 0);
    EXPECT_EQ(pixel_of(read_planes(), 0, 1), 7) << "the uncovered row stays as it was";

    // The right edge 4 is left of the left edge 5, so the call is refused, with the code both
    // returned and kept in _errorcode.
    EXPECT_EQ(hscrollpxy(5, 5, 4, 9, 1), -21);
    EXPECT_EQ(_errorcode, -21);
}

TEST_F(BgihanTest, GetxchGivesCharactersOrScanCodesAndNeverMarksGrayKeys) {
    ASSERT_EQ(start_tools(3), 0);
    // A word has the scan code in its high byte and the character in its low byte. 0x1C0D gives
    // the character 13; a low byte of 0 or 0xE0 gives the scan code alone, so 0x48E0 and 0x4800
    // both become 0x4800. The empty word 0x0000 gives -1.
    const struct {
        uint16_t word;
        int16_t key;
    } keys[] = {{0x1C0D, 13},     {0x011B, 27},     {0x48E0, 0x4800}, {0x4800, 0x4800},
                {0x50E0, 0x5000}, {0x3B00, 0x3B00}, {0x0000, -1}};
    for (const auto &k : keys) {
        ASSERT_TRUE(pc::push_key(k.word));
        EXPECT_EQ(getxch(), k.key) << std::hex << k.word;
        EXPECT_EQ(_lastkey, k.key);
    }
    // getxch has already taken the earlier keys, so the word is queued again for getxkey.
    ASSERT_TRUE(pc::push_key(0x48E0));
    EXPECT_EQ(getxkey()->shift & 0x4000, 0) << "no gray mark in the key record either";
}

TEST_F(BgihanTest, EntryAndExitAroundHostCallsFollowTheColours) {
    // Values expected between entry and exit (`_inside`) and after exit (`_after`). With 15
    // colours the frozen level goes from 2 to 1 and back to 2; with 1 it is not touched. Above 15,
    // _inBGI is also 1 inside, and the bank returns to 5 except in the 255-colour mode 4.
    struct Case {
        int16_t maxcolor, hanmode;
        int16_t frozen_inside, frozen_after, bank_after, inbgi_inside;
    };
    // Frozen level 2 before, _bank 5 at entry and 9 inside.
    const Case cases[] = {
        {1, 1, 2, 2, 9, 0},      {15, 3, 1, 2, 9, 0},
        {255, 3, 1, 2, 5, 1},    {255, 4, 1, 2, 9, 1}, // no bank steps in mode 4
        {0x7FFF, 4, 1, 2, 5, 1},
    };
    for (const Case &c : cases) {
        _hmaxcolor = c.maxcolor;
        _hanmode = c.hanmode;
        // Called after both globals are set, since it selects the entry and exit routines that
        // suit them.
        _selectBGIentry();
        _moufrozenlevel = 2;
        _bank = 5;
        _inBGI = 0;
        _BGIentry();
        EXPECT_EQ(_moufrozenlevel, c.frozen_inside) << c.maxcolor;
        EXPECT_EQ(_inBGI, c.inbgi_inside) << c.maxcolor;
        // Stands for a host call that moves the bank: a case that restores it ends at 5, the
        // others keep 9.
        _bank = 9;
        _BGIexit();
        EXPECT_EQ(_moufrozenlevel, c.frozen_after) << c.maxcolor;
        EXPECT_EQ(_bank, c.bank_after) << c.maxcolor;
        EXPECT_EQ(_inBGI, 0) << c.maxcolor;
    }
    _hmaxcolor = 15;
    _selectBGIentry();
    _moufrozenlevel = 0;
    _BGIexit();
    EXPECT_EQ(_moufrozenlevel, 0) << "exit raises the level only when it is not 0";
}

// Outside the test because the lambda that counts is stored as a plain function pointer and cannot
// capture a local variable.
int hides = 0;

TEST_F(BgihanTest, HostCallProtectionCoversTheViewportArea) {
    const struct {
        pc::Adapter adapter;
        int16_t mode;
        int16_t left, top, right, bottom;
    } cases[] = {
        // corners swapped and clipped to the 100 x 50 viewport at (10, 20)
        {pc::Adapter::vga, 3, 10, 25, 109, 69},
        {pc::Adapter::ega, 2, 0, 0, 639, 349},
    };
    for (const auto &c : cases) {
        start(c.adapter);
        ASSERT_EQ(start_tools(c.mode), 0);
        // The mouse routines are replaced by stubs: the first check answers 1, so that entry has
        // to hide the pointer, and the hides are counted.
        mou__checkinhidarea0p = [] { return (int16_t)1; };
        mou__checkinhidareap = [] { return (int16_t)0; };
        mou__hidep = [] { hides++; };
        mou__showp = [] {};
        _setviewport(10, 20, 109, 69, 1);
        hides = 0;
        _mouinhidarea = 0;
        // Sorted, the corners are (-4, 5) and (300, 200). Moved by the viewport's origin (10, 20)
        // they become (6, 25) and (310, 220), and clipping to 10..109 and 20..69 leaves (10, 25)
        // to (109, 69). On the EGA the area is the whole screen whatever the viewport.
        EXPECT_EQ(mou__BGIentry(300, 5, -4, 200), 0);
        EXPECT_EQ(_mouhidarea0.active, 1);
        EXPECT_EQ(_mouhidarea0.left, c.left);
        EXPECT_EQ(_mouhidarea0.top, c.top);
        EXPECT_EQ(_mouhidarea0.right, c.right);
        EXPECT_EQ(_mouhidarea0.bottom, c.bottom);
        EXPECT_EQ(hides, 1);
        // Ends what mou__BGIentry began before the next case starts another machine.
        mou__exit();
    }
}

} // namespace
