// GDF pictures and PAL palettes: the record walk, the palette offsets, the
// strip pictures, and every kind of damaged or missing file.
#include "tests/screen/screen_fixture.h"
#include "tests/support/descriptors.h"
#include "tests/support/files.h"

namespace {

// Runs PutGDF and SPutGDF on files built in the test and compares the screen, palette, prompts,
// far heap and open files with what is expected. Blocks are cut from one pixel pattern, wrapped by
// record into GDF files, and drawn over a second pattern, so both drawn pixels and stray ones show
// up. The expected screen is worked out pixel by pixel, without the image routine. The failure
// loops put the background back, reset the scripted host and queue one key before the call,
// because a notice waits for a key and saves the screen at that moment. StripTest adds four
// full-width strips to the same fixture.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two patterns are shared by the tests: `picture` is the source of the blocks, `background` what
// the screen holds before a draw. The helpers rely on the screen being put back to `background`
// between cases.
class GdfTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        picture = pattern_planes(7);
        background = pattern_planes(8);
        write_planes(background);
    }
    // A w x h block cut from `picture` at (sx, sy).
    Bytes block_of(int sx, int sy, int w, int h) {
        // The block is captured from the real screen, so `picture` has to be on it for a moment.
        // Whatever was on the screen is lost and `background` is left there, so call this before
        // the draw under test.
        write_planes(picture);
        Bytes b = capture(sx, sy, w, h);
        write_planes(background);
        return b;
    }
    // `background` with the w x h pixels of `picture` at (sx, sy) put at (x, y).
    Planes drawn(int sx, int sy, int w, int h, int x, int y) const {
        // Pixels outside the w x h rectangle keep the background, so comparing with this also
        // catches a draw that spills over its edges.
        Planes p = background;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++)
                set_pixel_of(p, x + i, y + j, pixel_of(picture, sx + i, sy + j));
        return p;
    }
    void expect_screen(const Planes &expected, const std::string &what) {
        Planes now = screen_now();
        EXPECT_TRUE(now == expected)
            << what << ": first difference at " << first_difference(now, expected);
    }
    // The one prompt so far showed `text` in a notice box over `base`.
    void expect_notice(const Planes &base, const std::string &text) {
        // ASSERT leaves only this helper, not the test that called it. It is needed here because
        // seen[0] does not exist when there was no prompt.
        ASSERT_EQ(host.seen.size(), 1u) << "one notice, answered by one key";
        Planes shown = host.seen[0];
        // `base` is the screen as it should be when the notice opens, which also fixes the order
        // of things: a picture drawn too early would show around the box.
        EXPECT_TRUE(shown == notice_over(base, text))
            << "the notice \"" << text << "\" over the screen as it was";
        EXPECT_EQ(pc::keys_waiting(), 0);
    }
    Planes picture, background;
};

// Pictures of different sizes cut from different places of `picture`.
struct Pic {
    int sx, sy, w, h;
};
// None of the x positions is a multiple of 8 (13, 100 and 301 leave 5, 4 and 5), so the blocks
// start inside a screen byte. Widths 33 and 50 also end inside one.
constexpr Pic kPics[3] = {{13, 5, 40, 10}, {100, 200, 33, 21}, {301, 77, 50, 12}};

TEST_F(GdfTest, DrawsTheRecordAndLoadsThePaletteAsked) {
    Bytes gdf;
    for (int i = 0; i < 2; i++)
        gdf = gdf + record(block_of(kPics[i].sx, kPics[i].sy, kPics[i].w, kPics[i].h));
    write_file("LOGO.GDF", gdf);
    write_file("LOGO.PAL", palettes(2));

    // x 120 is the start of a screen byte (15 * 8), while 137 lies one pixel into byte 17, so the
    // second draw has to shift its bits.
    struct Case {
        int16_t x, y;
        uint8_t num, count;
    } cases[] = {{120, 50, 0, 0}, {137, 80, 1, 1}};
    for (const Case &c : cases) {
        write_planes(background);
        PutGDF(c.x, c.y, "LOGO.GDF", c.num, "LOGO.PAL", c.count);
        const Pic &p = kPics[c.num];
        expect_screen(drawn(p.sx, p.sy, p.w, p.h, c.x, c.y), "picture " + std::to_string(c.num));
        EXPECT_EQ(whole_dac(), dac_with_palette(c.count)) << "palette " << int(c.count);
    }
    EXPECT_TRUE(host.seen.empty()) << "no notice";
    // The memory taken for the picture must be given back by the time PutGDF returns.
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(GdfTest, RecordsAreReachedBySkippingTheOnesInFront) {
    // Lengths 1000, 2000 and 3000: record 2's block starts at 4 + 1000 + 4 +
    // 2000 + 4 = 3012. The unused bytes behind each block are 0xEE.
    const int64_t lengths[3] = {1000, 2000, 3000};
    Bytes gdf, blocks[3];
    for (int i = 0; i < 3; i++) {
        blocks[i] = block_of(kPics[i].sx, kPics[i].sy, kPics[i].w, kPics[i].h);
        // A block longer than its stated length would not leave room for the filler, and the
        // offset 3012 worked out above would no longer hold.
        ASSERT_LE((int64_t)blocks[i].size(), lengths[i]);
        gdf = gdf + record(blocks[i], lengths[i]);
    }
    write_file("BACK.GDF", gdf);
    // Checks the test's own file before anything is drawn: the 8 header bytes of block 2 must lie
    // at 3012, or the draws below would prove nothing about skipping.
    ASSERT_EQ(Bytes(gdf.begin() + 3012, gdf.begin() + 3020),
              Bytes(blocks[2].begin(), blocks[2].begin() + 8));

    for (uint8_t num = 0; num < 3; num++) {
        write_planes(background);
        // Negative coordinates are absolute: the same place in this window.
        PutGDF(-10, -300, "back.gdf", num, "NONE", 0);
        // The call passes -10 and -300 and the picture is expected at (10, 300). The file was
        // written as BACK.GDF, so the lower-case name has to find it too.
        const Pic &p = kPics[num];
        expect_screen(drawn(p.sx, p.sy, p.w, p.h, 10, 300), "record " + std::to_string(num));
    }
    EXPECT_TRUE(host.seen.empty());
}

TEST_F(GdfTest, PaletteNumberNStartsAt48TimesN) {
    write_file("A.GDF", record(block_of(0, 0, 8, 8)));
    // One palette is 16 entries of 3 bytes, 48 in all, so three of them fill offsets 0 to 143.
    Bytes pal = palettes(3);
    write_file("A.PAL", pal);
    ASSERT_EQ(pal[96], palette_entry(2, 0).red) << "palette 2 is the 48 bytes at offset 96";
    // Going from 2 back to 0 and then to 1 makes each call change the colours, so a palette left
    // over from the call before cannot pass for the right one.
    for (uint8_t count : {2, 0, 1}) {
        PutGDF(0, 0, "A.GDF", 0, "A.PAL", count);
        EXPECT_EQ(whole_dac(), dac_with_palette(count)) << "palette " << int(count);
    }
}

TEST_F(GdfTest, PaletteNamesBeginningWithNoneLeaveThePaletteAlone) {
    write_file("A.GDF", record(block_of(0, 0, 16, 4)));
    // Even a real file of that name is not read.
    write_file("none.pal", palettes(1));
    // Taken once, before the loop: the four calls together must not change a single entry. The
    // names differ in case and in what follows the first four letters.
    const auto before = whole_dac();
    for (const char *name : {"NONE", "none.pal", "NoNe.PAL", "none"}) {
        write_planes(background);
        PutGDF(0, 0, "A.GDF", 0, name, 0);
        EXPECT_EQ(whole_dac(), before) << name;
        expect_screen(drawn(0, 0, 16, 4, 0, 0), name);
    }
    EXPECT_TRUE(host.seen.empty());
}

// ---------------------------------------------------------- bad GDF files

TEST_F(GdfTest, DamagedOrMissingGdfFilesAreNotedAndNothingIsDrawn) {
    // A valid 40 x 10 block (248 bytes) to build the damaged files from.
    const Bytes good = block_of(kPics[0].sx, kPics[0].sy, kPics[0].w, kPics[0].h);
    // 248 is the 8-byte header plus 4 planes of 10 rows at 6 bytes a row. The lengths in the cases
    // below are chosen around this number.
    ASSERT_EQ(good.size(), 248u);
    Bytes shortrow = good;
    shortrow[6] = 1, shortrow[7] = 0; // one byte a row for 40 pixels
    // Two records of 4 + 248 bytes end at offset 504, so record 2 is the first that is not there.
    const Bytes two = record(good) + record(good);

    // Each file breaks one rule. {0xF8, 0x00} holds two of the four length bytes; record(good,
    // 3000, 248) claims 3000 bytes but holds 248; 0xFFFFFFFF is -1 as a signed length; a 4-byte
    // record cannot hold the 8-byte header. The long name is cut to 24 letters, which with the 16
    // characters in front makes 40 columns of text.
    struct Case {
        const char *what;
        const char *name;
        Bytes file; // not written when `written` is false
        bool written;
        uint8_t num;
        const char *text;
    } cases[] = {
        {"no such file", "MISSING.GDF", {}, false, 0, "GDF File Error: MISSING.GDF"},
        {"an empty file", "BAD.GDF", {}, true, 0, "GDF File Error: BAD.GDF"},
        {"record number just past the end", "BAD.GDF", two, true, 2, "GDF File Error: BAD.GDF"},
        {"record number far past the end", "BAD.GDF", two, true, 255, "GDF File Error: BAD.GDF"},
        {"length field cut short", "BAD.GDF", {0xF8, 0x00}, true, 0, "GDF File Error: BAD.GDF"},
        {"length above 65,535", "BAD.GDF", record(good, 70000), true, 0, "GDF File Error: BAD.GDF"},
        {"length beyond what the file holds", "BAD.GDF", record(good, 3000, 248), true, 0,
         "GDF File Error: BAD.GDF"},
        {"negative length", "BAD.GDF", record(good, 0xFFFFFFFF, 248), true, 0,
         "GDF File Error: BAD.GDF"},
        {"a skipped record runs past the end", "BAD.GDF", record(good, 5000, 248) + record(good),
         true, 1, "GDF File Error: BAD.GDF"},
        {"record shorter than a block header", "BAD.GDF", record(Bytes{40, 0, 10, 0}), true, 0,
         "GDF File Error: BAD.GDF"},
        {"block larger than its record", "BAD.GDF", record(good, 100), true, 0,
         "GDF File Error: BAD.GDF"},
        {"row length too short for the width", "BAD.GDF", record(shortrow), true, 0,
         "GDF File Error: BAD.GDF"},
        // The name is cut so that the text stays inside the box.
        {"long name",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ.GDF",
         {},
         false,
         0,
         "GDF File Error: ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    write_file("A.PAL", palettes(2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share this name, so the file of the case before must go. Removing a file
        // that does not exist is no error.
        std::filesystem::remove("BAD.GDF");
        if (c.written) write_file(c.name, c.file);
        write_planes(background);
        // A fresh host forgets the prompts seen so far; without this the count of one in
        // expect_notice would fail from the second case on.
        host = ScriptHost{};
        host.keys = {kEnter};
        // Taken just before the call, so that the comparison afterwards shows only descriptors
        // that PutGDF itself left open.
        const std::set<int> files = support::open_descriptors();

        PutGDF(5, 5, c.name, c.num, "A.PAL", 1);

        expect_notice(background, c.text);
        expect_screen(background, "nothing drawn");
        // The palette comes first and is loaded all the same.
        EXPECT_EQ(whole_dac(), dac_with_palette(1));
        EXPECT_EQ(pc::heap_in_use(), 0);
        EXPECT_EQ(support::open_descriptors(), files) << "the file is closed";
    }
}

// A picture of no pixels is a placeholder, not damage: the image routine
// draws nothing for it, and so nothing is told either.
TEST_F(GdfTest, PicturesOfNoPixelsDrawNothingAndShowNoNotice) {
    const Bytes good = block_of(kPics[0].sx, kPics[0].sy, kPics[0].w, kPics[0].h);
    // The sizes are 16-bit signed values in the header: 0xFFFF reads as -1 and 0x8000 as -32768.
    struct Case {
        const char *what;
        uint16_t width, height;
    } cases[] = {{"width 0", 0, 10},
                 {"height 0", 40, 0},
                 {"both 0", 0, 0},
                 {"a negative width", 0xFFFF, 10},
                 {"a negative height", 40, 0x8000}};
    write_file("A.PAL", palettes(2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes empty = good;
        // Only width and height change, low byte first. The record keeps its full length and its
        // row length, so nothing but the size can be the reason that no pixel is drawn.
        empty[0] = c.width & 0xFF, empty[1] = c.width >> 8;
        empty[2] = c.height & 0xFF, empty[3] = c.height >> 8;
        write_file("EMPTY.GDF", record(good) + record(empty));
        write_planes(background);
        // No key is queued, since no prompt is expected.
        host = ScriptHost{};
        const std::set<int> files = support::open_descriptors();

        PutGDF(5, 5, "EMPTY.GDF", 1, "A.PAL", 1);

        EXPECT_TRUE(host.seen.empty()) << "no notice";
        expect_screen(background, "nothing drawn");
        EXPECT_EQ(whole_dac(), dac_with_palette(1));
        EXPECT_EQ(pc::heap_in_use(), 0);
        EXPECT_EQ(support::open_descriptors(), files);
    }
}

TEST_F(GdfTest, MissingOrShortPaletteIsNotedAndTheColoursStay) {
    write_file("A.GDF", record(block_of(0, 0, 24, 6)));
    Bytes cut = palettes(1);
    // Leaves 47 of the 48 bytes, so only the last colour value of palette 0 is missing.
    cut.pop_back();
    // Palette 1 needs bytes 48 to 95, and a file of 60 bytes ends 12 bytes into it. Palette 5
    // would start at 240, far behind the 96 bytes of two palettes.
    struct Case {
        const char *what;
        const char *name;
        Bytes file;
        bool written;
        uint8_t count;
    } cases[] = {
        {"no such file", "GONE.PAL", {}, false, 0},
        {"an empty file", "BAD.PAL", {}, true, 0},
        {"one byte short", "BAD.PAL", cut, true, 0},
        {"palette 1 cut short", "BAD.PAL", Bytes(60, 0x40), true, 1},
        {"palette number past the end", "BAD.PAL", palettes(2), true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("BAD.PAL");
        if (c.written) write_file(c.name, c.file);
        write_planes(background);
        host = ScriptHost{};
        host.keys = {kEnter};
        const auto before = whole_dac();

        PutGDF(0, 0, "A.GDF", 0, c.name, c.count);

        // The notice is expected over the bare background: the palette is tried before the picture
        // is drawn, and its failure does not stop the drawing.
        expect_notice(background, std::string("PAL File Error: ") + c.name);
        EXPECT_EQ(whole_dac(), before);
        expect_screen(drawn(0, 0, 24, 6, 0, 0), "the picture is drawn after the notice");
    }
}

TEST_F(GdfTest, NoMemoryForThePictureIsNotedAfterThePalette) {
    // Only the first far-heap request is to fail. The notice box needs far memory of its own to
    // save the screen behind it, so the later requests must succeed for the message to appear.
    start({.heap_fail_at = 1});
    write_planes(background);
    write_file("A.GDF", record(block_of(0, 0, 24, 6)));
    write_file("A.PAL", palettes(1));
    host.keys = {kEnter};
    const std::set<int> files = support::open_descriptors();

    PutGDF(0, 0, "A.GDF", 0, "A.PAL", 0);

    expect_notice(background, "GDF Reading Memory Error");
    expect_screen(background, "nothing drawn");
    // The palette is already on the DAC when the memory for the picture is refused.
    EXPECT_EQ(whole_dac(), dac_with_palette(0));
    EXPECT_EQ(pc::heap_in_use(), 0);
    EXPECT_EQ(support::open_descriptors(), files);
}

// ----------------------------------------------------------- strip pictures

class StripTest : public GdfTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, because the strips are drawn over the `background` it
        // makes.
        GdfTest::SetUp();
        for (int j = 0; j < 4; j++) {
            Planes s = background;
            for (int r = 0; r < 120; r++)
                for (int x = 0; x < 640; x++)
                    set_pixel_of(s, x, r, strip_pixel(j, x, r));
            // Each strip is put on the top 120 rows in turn and captured from there; its final
            // place on the screen is chosen by SPutGDF, not stored in the block.
            write_planes(s);
            strips[j] = capture(0, 0, 640, 120);
            // 8 header bytes plus 4 planes of 120 rows at 81 bytes a row make 38,888.
            EXPECT_EQ(strips[j].size(), 38888u);
        }
        write_planes(background);
    }
    // Every row of every strip different from its neighbours.
    static int strip_pixel(int j, int x, int r) { return (j * 5 + r + x / 40) & 15; }
    // The screen after the first k strips were drawn at rows 0, 119, 238, 357.
    Planes after_strips(int k) const {
        // The strips are 120 rows high but 119 apart, so neighbours share a row and the later one
        // wins. In row 119 at x 0, strip 0 has colour 7 (119 & 15) and strip 1 has 5, so k must be
        // counted upwards here as in the drawing.
        Planes p = background;
        for (int j = 0; j < k; j++)
            for (int r = 0; r < 120; r++)
                for (int x = 0; x < 640; x++)
                    set_pixel_of(p, x, 119 * j + r, strip_pixel(j, x, r));
        return p;
    }
    Bytes strip_file() const {
        return record(strips[0]) + record(strips[1]) + record(strips[2]) + record(strips[3]);
    }
    Bytes strips[4];
};

TEST_F(StripTest, FourStripsLandAtRows0_119_238_357WithPalette1) {
    write_file("STRIP.GDF", strip_file());
    // Four records of 4 + 38,888 bytes.
    ASSERT_EQ(support::read_file("STRIP.GDF").size(), 155568u);
    write_file("STRIP.PAL", palettes(4));

    // The names as the story's SPI operands bring them, the first with its blank.
    struct Case {
        const char *name, *pal;
        int palette; // -1: the palette is left alone
    } cases[] = {
        {"STRIP.GDF", "STRIP.PAL", 1}, {"strip.gdf ", "STRIP.PAL", 1}, {"STRIP.GDF", nullptr, -1}};
    // The last strip covers rows 357 to 476, which leaves the bottom three rows as background.
    const Planes expected = after_strips(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_planes(background);
        // Read anew for each case: by the third, palette 1 is already loaded, and a null palette
        // name must leave it there.
        const auto before = whole_dac();
        SPutGDF(c.name, c.pal);
        expect_screen(expected, "four strips; rows 477 to 479 untouched");
        EXPECT_EQ(whole_dac(), c.palette < 0 ? before : dac_with_palette(c.palette));
    }
    EXPECT_TRUE(host.seen.empty());
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(StripTest, NoMemoryReturnsSilentlyWithNothingDrawn) {
    // The same refused request that makes PutGDF show a notice. No key is queued here, because
    // SPutGDF is expected to return without asking for one.
    start({.heap_fail_at = 1});
    write_planes(background);
    write_file("STRIP.GDF", strip_file());
    write_file("STRIP.PAL", palettes(4));
    const std::set<int> files = support::open_descriptors();
    SPutGDF("STRIP.GDF", "STRIP.PAL");
    EXPECT_TRUE(host.seen.empty()) << "no notice";
    expect_screen(background, "nothing drawn");
    EXPECT_EQ(whole_dac(), dac_with_palette(1)) << "the palette was set before";
    EXPECT_EQ(pc::heap_in_use(), 0);
    EXPECT_EQ(support::open_descriptors(), files);
}

TEST_F(StripTest, DamagedStripFilesDrawOnlyWhatWasReadWhole) {
    Bytes tall = strips[2];
    // 200 rows at 81 bytes in 4 planes need 64,808 bytes with the header. That is still below
    // 65,535, so it is the record's 38,888 bytes that the strip exceeds.
    tall[2] = 200, tall[3] = 0; // 200 rows: more than the record holds
    const Bytes full = strip_file();
    // `drawn` counts the strips in front of the damage. A strip 1 of 38,889 bytes, one more than
    // strip 0, is already refused. LONGERNAME.GDF holds a whole, valid file, so there it is the
    // name alone that stops the drawing.
    struct Case {
        const char *what;
        const char *name;
        Bytes file;
        bool written;
        int drawn; // strips drawn before the notice
    } cases[] = {
        {"no such file", "NOPE.GDF", {}, false, 0},
        {"a name longer than 8.3", "LONGERNAME.GDF", full, true, 0},
        {"first length above 65,535", "BAD.GDF", record(strips[0], 70000), true, 0},
        {"strip 1 longer than strip 0", "BAD.GDF",
         record(strips[0]) + record(strips[1], 38889) + record(strips[2]) + record(strips[3]), true,
         1},
        {"only two strips", "BAD.GDF", record(strips[0]) + record(strips[1]), true, 2},
        {"a strip larger than its record", "BAD.GDF",
         record(strips[0]) + record(strips[1]) + record(tall) + record(strips[3]), true, 2},
        {"the file ends inside strip 3", "BAD.GDF", Bytes(full.begin(), full.end() - 100), true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("BAD.GDF");
        if (c.written) write_file(c.name, c.file);
        write_planes(background);
        host = ScriptHost{};
        host.keys = {kEnter};
        const std::set<int> files = support::open_descriptors();

        // Without a palette name no palette notice can come up, so the one prompt must be about
        // the strips.
        SPutGDF(c.name, nullptr);

        const Planes expected = after_strips(c.drawn);
        // The notice opens over the strips already drawn, and they stay on the screen after it
        // closes; nothing is rolled back.
        expect_notice(expected, std::string("GDF File Error: ") + c.name);
        expect_screen(expected, "the strips read whole");
        EXPECT_EQ(pc::heap_in_use(), 0);
        EXPECT_EQ(support::open_descriptors(), files);
    }
}

TEST_F(StripTest, AStripOfNoPixelsIsLeftOutWithoutANotice) {
    Bytes empty = strips[3];
    // The record still has its 38,888 bytes, so it can be read whole and differs from a good strip
    // in its height alone.
    empty[2] = empty[3] = 0; // height 0
    write_file("STRIP.GDF",
               record(strips[0]) + record(strips[1]) + record(strips[2]) + record(empty));
    SPutGDF("STRIP.GDF", nullptr);
    EXPECT_TRUE(host.seen.empty()) << "no notice";
    expect_screen(after_strips(3), "the three strips that have pixels");
    EXPECT_EQ(pc::heap_in_use(), 0);
}

TEST_F(StripTest, MissingPaletteIsNotedAndTheStripsAreDrawn) {
    write_file("STRIP.GDF", strip_file());
    // SPutGDF takes palette 1, bytes 48 to 95, so a file with just palette 0 ends where the wanted
    // one would begin.
    write_file("SHORT.PAL", palettes(1)); // no palette 1
    for (const char *pal : {"NOPAL.PAL", "SHORT.PAL"}) {
        SCOPED_TRACE(pal);
        write_planes(background);
        host = ScriptHost{};
        host.keys = {kEnter};
        const auto before = whole_dac();
        SPutGDF("STRIP.GDF", pal);
        // As with PutGDF, the palette comes first: its notice lies over the untouched background,
        // and the four strips follow once the key is given.
        expect_notice(background, std::string("PAL File Error: ") + pal);
        expect_screen(after_strips(4), "strips");
        EXPECT_EQ(whole_dac(), before);
    }
}

} // namespace
