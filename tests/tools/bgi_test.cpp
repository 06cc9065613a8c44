// The host graphics library: what it finds, which modes it enters on which
// adapter, what it refuses and with which result, and leaving the mode.
#include "tests/tools/tools_fixture.h"

#include <ostream>

namespace {

// Each test starts a machine with a chosen adapter, calls the graphics library and compares what
// it returns with two other views: the state from pc::bgi::state() and the mode number the BIOS
// keeps at 0040:0049. Tables of cases cover detection, the modes that can be entered and the
// refusals; single tests cover registration, leaving a mode and bad settings. The driver object
// has to be registered before initgraph can enter a mode. The result is shared state that
// graphresult clears on reading, so where a test reads it affects what a later read shows.
uint8_t bios_mode() {
    return peekb(0x0040, 0x0049);
}

class BgiTest : public ToolsTest {};

// The answers expected from detectgraph. With no adapter the driver field holds the error code
// BGI_NOADAPTER in place of a driver number.
struct Detected {
    pc::Adapter adapter;
    int driver, mode;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; failures then name the adapter instead of dumping bytes.
void PrintTo(const Detected &c, std::ostream *os) {
    *os << adapter_name(c.adapter);
}

class DetectTest : public BgiTest, public ::testing::WithParamInterface<Detected> {};

TEST_P(DetectTest, NamesTheAdapterAndItsBestMode) {
    start(GetParam().adapter);
    // No row expects 99, so an output that detectgraph leaves unwritten fails; starting from 0
    // would hide that in the rows that expect mode 0.
    int driver = 99, mode = 99;
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, GetParam().driver);
    EXPECT_EQ(mode, GetParam().mode);
    EXPECT_EQ(graphresult() < 0, GetParam().driver < 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DetectTest,
                         ::testing::Values(Detected{pc::Adapter::vga, BGI_VGA, 2},
                                           Detected{pc::Adapter::ega, BGI_EGA, 1},
                                           Detected{pc::Adapter::ega64, BGI_EGA64, 1},
                                           Detected{pc::Adapter::egamono, BGI_EGAMONO, 3},
                                           Detected{pc::Adapter::hercules, BGI_HERCMONO, 0},
                                           Detected{pc::Adapter::none, BGI_NOADAPTER, 0}),
                         [](const auto &info) {
                             // Test names must be unique within a suite. The adapter is enough
                             // here because no two rows share one.
                             return std::string(adapter_name(info.param.adapter));
                         });

// The request (adapter, driver, mode) and what must follow from it. maxx and maxy are last
// coordinates, so 640 pixels across give 639; xasp is measured against a yasp of 10000.
struct Entered {
    pc::Adapter adapter;
    int driver, mode;
    uint8_t bios;
    int maxx, maxy, maxcolor, xasp;
};

void PrintTo(const Entered &c, std::ostream *os) {
    *os << adapter_name(c.adapter) << " driver " << c.driver << " mode " << c.mode;
}

class EnterTest : public BgiTest, public ::testing::WithParamInterface<Entered> {};

TEST_P(EnterTest, InitgraphSetsTheModeAndAnswersForIt) {
    const Entered &e = GetParam();
    start(e.adapter);
    ASSERT_GE(registerfarbgidriver(&EGAVGA_driver_far), 0);
    // Copies, because initgraph writes through both pointers and the parameter is const.
    int driver = e.driver, mode = e.mode;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), BGI_OK);
    // BGI_DETECT is replaced by the driver found. BGI_VGA can be fixed here only while the one
    // detecting row uses a VGA; such a row for another adapter needs its own expected driver.
    EXPECT_EQ(driver, e.driver == BGI_DETECT ? BGI_VGA : e.driver);
    EXPECT_EQ(bios_mode(), e.bios);
    EXPECT_EQ(getmaxx(), e.maxx);
    EXPECT_EQ(getmaxy(), e.maxy);
    EXPECT_EQ(getmaxcolor(), e.maxcolor);
    int xasp = 0, yasp = 0;
    getaspectratio(&xasp, &yasp);
    // The aspect follows the number of lines out of 480, scaled to 10000: 350 lines give 7292, 200
    // give 4167 and 480 give 10000.
    EXPECT_EQ(xasp, e.xasp);
    EXPECT_EQ(yasp, 10000);
    // The settings start over: drawing colour and solid fill in the largest
    // colour, the whole screen as viewport.
    pc::bgi::State s = pc::bgi::state();
    EXPECT_TRUE(s.open && s.graphics);
    EXPECT_EQ(s.color, e.maxcolor);
    EXPECT_EQ(s.fill_pattern, BGI_SOLID_FILL);
    EXPECT_EQ(s.vp_right, e.maxx);
    EXPECT_EQ(s.vp_bottom, e.maxy);
    EXPECT_EQ(s.vp_clip, 1);
}

// A VGA also accepts the EGA driver, and the 64 KB EGA offers only colours 0 to 3 at 350 lines.
// The last row passes mode 0 but expects 480 lines, so with BGI_DETECT the mode passed in does not
// decide.
INSTANTIATE_TEST_SUITE_P(
    Modes, EnterTest,
    ::testing::Values(Entered{pc::Adapter::vga, BGI_VGA, 2, 0x12, 639, 479, 15, 10000},
                      Entered{pc::Adapter::vga, BGI_VGA, 1, 0x10, 639, 349, 15, 7292},
                      Entered{pc::Adapter::vga, BGI_EGA, 1, 0x10, 639, 349, 15, 7292},
                      Entered{pc::Adapter::ega, BGI_EGA, 1, 0x10, 639, 349, 15, 7292},
                      Entered{pc::Adapter::ega, BGI_EGA, 0, 0x0E, 639, 199, 15, 4167},
                      Entered{pc::Adapter::ega64, BGI_EGA64, 1, 0x10, 639, 349, 3, 7292},
                      Entered{pc::Adapter::vga, BGI_DETECT, 0, 0x12, 639, 479, 15, 10000}),
    [](const auto &info) {
        // Adapters repeat in this table, so driver and mode are needed to keep the names unique.
        return std::string(adapter_name(info.param.adapter)) + "_driver" +
               std::to_string(info.param.driver) + "_mode" + std::to_string(info.param.mode);
    });

// `registered` tells whether the driver object is registered first; `result` is expected both from
// graphresult and in the caller's driver variable.
struct Refused {
    const char *what;
    pc::Adapter adapter;
    bool registered;
    int driver, mode;
    int result;
};

void PrintTo(const Refused &c, std::ostream *os) {
    *os << c.what;
}

class RefuseTest : public BgiTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefuseTest, InitgraphLeavesTheTextModeAndSaysWhy) {
    const Refused &r = GetParam();
    start(r.adapter);
    if (r.registered) {
        ASSERT_GE(registerfarbgidriver(&EGAVGA_driver_far), 0);
    }
    // Read instead of assumed, so that no case depends on a particular starting mode.
    const uint8_t before = bios_mode();
    int driver = r.driver, mode = r.mode;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), r.result) << r.what;
    // A failed initgraph overwrites the driver number with the error code, so a caller must set it
    // again before another try.
    EXPECT_EQ(driver, r.result) << r.what;
    EXPECT_EQ(bios_mode(), before) << r.what;
    EXPECT_FALSE(pc::bgi::state().open) << r.what;
    EXPECT_EQ(graphresult(), BGI_OK) << "graphresult clears the result";
}

// The Hercules row registers the EGA/VGA object and still gets BGI_NODRIVER: one registered object
// does not serve another driver number. The last row is the number that comes of adding 128 to a
// failed registration's error code.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefuseTest,
    ::testing::Values(
        Refused{"driver not registered", pc::Adapter::vga, false, BGI_VGA, 2, BGI_NODRIVER},
        Refused{"no such driver object", pc::Adapter::hercules, true, BGI_HERCMONO, 0,
                BGI_NODRIVER},
        Refused{"no such mode", pc::Adapter::vga, true, BGI_VGA, 3, BGI_BADMODE},
        Refused{"640x480 on an EGA", pc::Adapter::ega, true, BGI_VGA, 2, BGI_NOADAPTER},
        Refused{"640x350 on a 64 KB EGA", pc::Adapter::ega64, true, BGI_EGA, 1, BGI_NOADAPTER},
        Refused{"nothing to detect", pc::Adapter::none, true, BGI_DETECT, 0, BGI_NOADAPTER},
        Refused{"a bad registration's number", pc::Adapter::vga, true, BGI_NOTDRIVER + 128, 0,
                BGI_NODRIVER}),
    [](const auto &info) { return name_of(info.param.what); });

TEST_F(BgiTest, OnlyDriverObjectsRegister) {
    // Starts with the driver's name and is zero after it, so a matching name alone must not pass
    // for a driver.
    struct {
        char bytes[24];
    } bogus = {"EGAVGA"};
    EXPECT_EQ(registerfarbgidriver(nullptr), BGI_NOTDRIVER);
    EXPECT_EQ(registerfarbgidriver(&bogus), BGI_NOTDRIVER);
    // This read also clears the error, so the BGI_OK below shows that the two good registrations
    // raised none.
    EXPECT_EQ(graphresult(), BGI_NOTDRIVER);
    int first = registerfarbgidriver(&EGAVGA_driver_far);
    EXPECT_GE(first, 0);
    // Registering the same object again returns its first number and does not use up another.
    EXPECT_EQ(registerfarbgidriver(&EGAVGA_driver_far), first);
    EXPECT_EQ(graphresult(), BGI_OK);
}

TEST_F(BgiTest, AUserDriverIsNumberedFrom128AndNeverLoadedFromDisk) {
    int n = installuserdriver("vga256", nullptr);
    EXPECT_EQ(n, BGI_USERDRIVER);
    EXPECT_EQ(installuserdriver("vga256", nullptr), n) << "the same name, the same number";
    EXPECT_EQ(installuserdriver("other", nullptr), n + 1);
    EXPECT_EQ(graphresult(), BGI_OK);
    // Having a number is not enough: the installed name has no driver object behind it, so
    // initgraph fails and the text mode stays.
    int driver = n, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), BGI_NODRIVER);
    EXPECT_EQ(bios_mode(), 3);
}

TEST_F(BgiTest, LeavingAndReturningToTheMode) {
    registerfarbgidriver(&EGAVGA_driver_far);
    int driver = BGI_VGA, mode = 2;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(bios_mode(), 0x12);

    // The library stays open in text mode, which is why setgraphmode can go back without a second
    // initgraph. It can also change directly from one graphics mode to another.
    restorecrtmode();
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_FALSE(pc::bgi::state().graphics);
    setgraphmode(2);
    EXPECT_EQ(bios_mode(), 0x12);
    setgraphmode(1);
    EXPECT_EQ(bios_mode(), 0x10);
    EXPECT_EQ(getmaxy(), 349);
    EXPECT_EQ(graphresult(), BGI_OK);

    closegraph();
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_FALSE(pc::bgi::state().open);
    // After closegraph only the closed library is left: setgraphmode must report that and not
    // touch the screen.
    setgraphmode(2);
    EXPECT_EQ(graphresult(), BGI_NOTOPEN);
    EXPECT_EQ(bios_mode(), 3);
    closegraph();
    // The earlier BGI_NOTOPEN was cleared when it was read, so this one comes from the second
    // closegraph.
    EXPECT_EQ(graphresult(), BGI_NOTOPEN);
}

TEST_F(BgiTest, SettingsOutOfRangeAreRefusedAndKeepTheOldValue) {
    setcolor(3);
    EXPECT_EQ(graphresult(), BGI_NOTOPEN) << "before initgraph";
    registerfarbgidriver(&EGAVGA_driver_far);
    int driver = BGI_VGA, mode = 1; // two pages
    initgraph(&driver, &mode, "");

    // Valid settings first, chosen to differ from those in the refused calls below, so that a
    // value stored in spite of the error would show.
    setcolor(7);
    setbkcolor(2);
    setfillstyle(BGI_EMPTY_FILL, 4);
    setviewport(10, 20, 300, 200, 0);
    setvisualpage(1);
    setactivepage(1);
    EXPECT_EQ(graphresult(), BGI_OK);
    EXPECT_EQ(peekb(0x0040, 0x0062), 1) << "the BIOS shows page 1";

    // Lambdas without captures convert to plain function pointers, which lets one loop make all
    // the calls. Several arguments are the first value out of range: x 640 where the last is 639,
    // page 2 where the pages are 0 and 1, bottom 49 under top 50.
    const struct {
        const char *what;
        void (*call)();
    } bad[] = {
        {"colour 16", [] { setcolor(16); }},
        {"background 16", [] { setbkcolor(16); }},
        {"pattern 12", [] { setfillstyle(12, 1); }},
        {"fill colour -1", [] { setfillstyle(1, -1); }},
        {"viewport right of the screen", [] { setviewport(0, 0, 640, 10, 1); }},
        {"viewport upside down", [] { setviewport(0, 50, 10, 49, 1); }},
        {"page 2", [] { setvisualpage(2); }},
        {"page -1", [] { setactivepage(-1); }},
    };
    for (const auto &b : bad) {
        b.call();
        // Reading the result clears it, so each call has to raise its own error and cannot pass on
        // the one before.
        EXPECT_EQ(graphresult(), BGI_BADARG) << b.what;
    }
    pc::bgi::State s = pc::bgi::state();
    EXPECT_EQ(s.color, 7);
    EXPECT_EQ(s.bkcolor, 2);
    EXPECT_EQ(s.fill_pattern, BGI_EMPTY_FILL);
    EXPECT_EQ(s.fill_color, 4);
    // The refused viewports have valid parts too, such as left 0; finding 10 here shows that
    // nothing was stored before the whole call was checked.
    EXPECT_EQ(s.vp_left, 10);
    EXPECT_EQ(s.vp_bottom, 200);
    EXPECT_EQ(s.vp_clip, 0);
    EXPECT_EQ(s.visual_page, 1);
    EXPECT_EQ(s.active_page, 1);
    EXPECT_EQ(peekb(0x0040, 0x0062), 1);
}

} // namespace
