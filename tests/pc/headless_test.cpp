// The headless host: scripted keys at prompts and at their times, snapshots,
// the end of a script; PNG writing; the MIDI log format.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front/headless/headless.h"
#include "front/headless/midilog.h"
#include "front/host/snapshot.h"
#include "machine_fixture.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using pc::front::HeadlessHost;
using pc::front::ScriptKey;
using pc::front::Snapshots;

namespace {

// Runs the headless host over a freshly reset machine. A test hands host() a key list, which is
// parsed, given to a new HeadlessHost and installed with pc::set_host; the test then calls kbhit,
// getch or INT 16h as a program would. What comes back is checked together with virtual time and
// the number of pictures in the snap folder. The tests at the end leave the host out and call the
// PNG writer, the snapshots and the MIDI log directly. Whatever is written lands in a temporary
// folder made per test and removed afterwards.
class HeadlessTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // mkdtemp fills in the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/pc-headless-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The host was a local of the test body and is destroyed by now, so the machine's pointer
        // to it is cleared before the reset below.
        pc::set_host(nullptr);
        fs::remove_all(dir_);
        MachineTest::TearDown();
    }
    // The machine gets only a raw pointer, so the caller must keep the returned owner for as long
    // as it asks for keys. An empty list with scripted set is a script already used up; without it
    // there is no script, and prompts are answered with ENTER.
    std::unique_ptr<HeadlessHost> host(const std::string &list, bool scripted, bool snap) {
        std::vector<ScriptKey> keys;
        std::string error;
        EXPECT_TRUE(pc::front::parse_keys(list, keys, error)) << error;
        if (snap) {
            EXPECT_TRUE(snaps_.open((dir_ / "snap").string(), error)) << error;
        }
        auto h = std::make_unique<HeadlessHost>(keys, scripted, snap ? &snaps_ : nullptr);
        pc::set_host(h.get());
        h->start();
        return h;
    }
    // Counts 0 when the folder was never made, so tests without snapshots can call it too.
    int files() const {
        int n = 0;
        if (fs::exists(dir_ / "snap"))
            for (auto &e : fs::directory_iterator(dir_ / "snap"))
                (void)e, ++n;
        return n;
    }
    fs::path dir_;
    Snapshots snaps_;
};

TEST_F(HeadlessTest, UntimedKeysAreGivenAtPromptsWithASnapshotBeforeEach) {
    auto h = host("ENTER DOWN GUP a", true, true);
    // Five virtual seconds pass with no prompt, and the untimed keys must still be held back.
    pc::spend(5 * pc::kTimerHz);
    EXPECT_EQ(kbhit(), 0) << "nothing is given outside a prompt";
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(files(), 1);
    // DOWN is the word 0x5000: its low byte 0 comes first, the scan code 0x50 on the next call.
    // That second call is no prompt, so the count rises by one for the two calls.
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x50);
    EXPECT_EQ(files(), 2);
    REGS in{}, out{};
    // An INT 16h read on an empty buffer is a prompt as well, and takes the third picture; the 'a'
    // below takes the fourth.
    in.h.ah = 0x10;
    int86(0x16, &in, &out);
    EXPECT_EQ(out.x.ax, 0x48E0);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(files(), 4);
    EXPECT_TRUE(fs::exists(dir_ / "snap" / "0001.png"));
    EXPECT_TRUE(fs::exists(dir_ / "snap" / "0004.png"));
}

TEST_F(HeadlessTest, TimedKeyArrivesAtItsTimeWhateverTheProgramDoes) {
    auto h = host("@1.5 ESC ENTER", true, true);
    const uint64_t at = pc::seconds_to_counts(1.5);
    // Ends because an empty kbhit lets virtual time skip ahead. The skip must stop at the key's
    // time: a poll that finds nothing may leave the clock at most one count past it.
    while (!kbhit()) {
        EXPECT_LE(pc::now(), at + 1) << "not later than asked";
    }
    EXPECT_GE(pc::now(), at);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(files(), 0) << "not at a prompt: no snapshot";
    EXPECT_EQ(getch(), 13) << "the untimed key after it waits for the next prompt";
    EXPECT_EQ(files(), 1);
}

TEST_F(HeadlessTest, TimedKeyDuringAPromptTakesASnapshotFirst) {
    auto h = host("ENTER @3 ESC", true, true);
    EXPECT_EQ(getch(), 13);
    // The buffer is empty, so this call prompts, takes the second picture and waits until second 3
    // for ESC.
    EXPECT_EQ(getch(), 27);
    EXPECT_GE(pc::now(), pc::seconds_to_counts(3));
    // 100 counts are about 84 microseconds, the slack allowed after the key's time.
    EXPECT_LT(pc::now(), pc::seconds_to_counts(3) + 100);
    EXPECT_EQ(files(), 2);
}

TEST_F(HeadlessTest, TimedKeyWhoseTimeHasPassedComesAtOnce) {
    auto h = host("ENTER @0.5 ESC ENTER @0.6 TAB", true, false);
    // The clock is now past both 0.5 and 0.6 seconds, yet each timed key still has to wait for the
    // ENTER listed before it.
    pc::spend(2 * pc::kTimerHz);
    EXPECT_EQ(getch(), 13);
    uint64_t t = pc::now();
    EXPECT_EQ(kbhit(), 1);
    // Two counts leave no room for the time skip of an empty poll, so the key was there at the
    // first look.
    EXPECT_LE(pc::now() - t, 2u);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 13); // given at the prompt; the late TAB is armed then
    t = pc::now();
    EXPECT_EQ(getch(), 9) << "also when the program waits at a prompt";
    EXPECT_LE(pc::now() - t, 2u);
}

TEST_F(HeadlessTest, UsedUpScriptEndsTheRunAtTheNextPromptWithStatus3) {
    auto h = host("ENTER", true, false);
    // The statement runs in a child process, since the host ends the whole run. The text on stderr
    // proves that the first key was delivered; exit(0) would be reached only if the second getch
    // returned, and would fail the status check.
    EXPECT_EXIT(
        {
            getch();
            std::fprintf(stderr, "first key taken\n");
            getch();
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "first key taken");
}

TEST_F(HeadlessTest, WithoutAScriptEveryPromptGetsEnter) {
    auto h = host("", false, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getch(), 13);
    EXPECT_EQ(files(), 3);
}

TEST_F(HeadlessTest, ExitHandlersWaitingForAKeyAreLetGo) {
    auto h = host("", true, false);
    // With its empty script this prompt would otherwise end the run, as in the test of the used-up
    // script. Once the run is noted as ending, it gets ENTER instead.
    pc::note_run_ending();
    EXPECT_EQ(getch(), 13);
}

// Decodes a picture with libpng alone, independent of the writer under test. An empty result means
// failure; w and h are set only once the header has been read.
std::vector<uint8_t> read_png(const std::string &path, int &w, int &h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    // Asking for plain RGB gives three bytes a pixel, and the row stride 0 below means packed
    // rows, the layout Screen::rgb is compared in.
    image.format = PNG_FORMAT_RGB;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    return rgb;
}

TEST_F(HeadlessTest, PngHoldsTheScreenPixelForPixel) {
    // Unequal sides show up swapped dimensions, and a different pattern in each channel shows up
    // swapped colours: pixel 1 is 17, 254, 0xFC.
    pc::Screen s;
    s.width = 5;
    s.height = 3;
    for (int i = 0; i < 15; ++i) {
        s.rgb.push_back(static_cast<uint8_t>(i * 17));
        s.rgb.push_back(static_cast<uint8_t>(255 - i));
        s.rgb.push_back(static_cast<uint8_t>(i & 1 ? 0xFC : 0x00));
    }
    std::string error;
    std::string path = (dir_ / "t.png").string();
    ASSERT_TRUE(pc::front::write_png(path, s, error)) << error;
    int w = 0, h = 0;
    EXPECT_EQ(read_png(path, w, h), s.rgb);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // The folder "no" does not exist, so the write must fail and give a reason.
    EXPECT_FALSE(pc::front::write_png((dir_ / "no" / "t.png").string(), s, error));
    EXPECT_FALSE(error.empty());
}

// A folder may come with links where the pictures go: a snapshot replaces
// what has its name, a screenshot takes a name nothing has; neither writes
// through a link, live or dangling, and no temporary file is left.
TEST_F(HeadlessTest, PicturesAreNeverWrittenThroughALink) {
    namespace fs = std::filesystem;
    const pc::Screen s = pc::front::snapshot_screen();
    // absent is never created: it is the target of the dangling links, and would appear if one of
    // them were written through.
    const fs::path victim = dir_ / "victim", absent = dir_ / "absent", shots = dir_ / "shots";
    std::ofstream(victim) << "the user's own file\n";
    fs::create_directory(shots);
    // The links occupy the names that the first two snapshots will use.
    fs::create_symlink(victim, shots / "0001.png");
    fs::create_symlink(absent, shots / "0002.png");
    pc::front::Snapshots snaps;
    std::string error;
    ASSERT_TRUE(snaps.open(shots.string(), error)) << error;
    snaps.take(s);
    snaps.take(s);
    for (const char *name : {"0001.png", "0002.png"}) {
        // A write through the link would leave the link in place, so the name itself must now be a
        // regular file.
        EXPECT_FALSE(fs::is_symlink(shots / name)) << name;
        int w = 0, h = 0;
        EXPECT_EQ(read_png((shots / name).string(), w, h), s.rgb) << name;
    }
    // Exactly the two pictures: a temporary file left behind would be counted here.
    EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator{}), 2);

    const fs::path dangling = dir_ / "shot-a.png", live = dir_ / "shot-b.png";
    fs::create_symlink(absent, dangling);
    fs::create_symlink(victim, live);
    // create_png returns 0 for a taken name and 1 for a written picture. A dangling link counts as
    // taken, although fs::exists would report false for it.
    EXPECT_EQ(pc::front::create_png(dangling.string(), s, error), 0);
    EXPECT_EQ(pc::front::create_png(live.string(), s, error), 0);
    EXPECT_EQ(pc::front::create_png((dir_ / "shot-c.png").string(), s, error), 1) << error;
    EXPECT_EQ(pc::front::create_png((dir_ / "shot-c.png").string(), s, error), 0) << "taken now";
    EXPECT_FALSE(fs::exists(absent));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file\n");

    // A folder given as a link is refused before anything is written.
    fs::create_symlink(dir_, dir_ / "linked");
    pc::front::Snapshots through;
    EXPECT_FALSE(through.open((dir_ / "linked").string(), error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST_F(HeadlessTest, TextModeSnapshotIsABlackScreen) {
    pc::Screen s = pc::front::snapshot_screen(); // the machine starts in text mode
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    // 640 * 480 * 3 = 921600 zero bytes, three for each pixel.
    EXPECT_EQ(s.rgb, std::vector<uint8_t>(size_t{640} * 480 * 3, 0));
}

TEST_F(HeadlessTest, MidiLogLinesAreMicrosecondsAndHex) {
    pc::front::MidiLog log;
    std::string error;
    std::string path = (dir_ / "m.log").string();
    ASSERT_TRUE(log.open(path, error)) << error;
    // The arguments are the time in timer counts and the byte. The times here do not rise, so each
    // line must depend on its own count alone.
    log.byte(0, 0x90);
    log.byte(pc::kTimerHz, 0x3C);           // one second
    log.byte(1193, 0x0A);                   // 999.8 us: rounded down
    // Two counts are 1.67 us, so the fraction is dropped and 100000001 is logged. A count this
    // large times a million no longer fits 32 bits.
    log.byte(100 * pc::kTimerHz + 2, 0xFE); // 100 s and 1.67 us
    // Closed before reading, so that buffered lines are in the file.
    ASSERT_TRUE(log.close(error)) << error;
    EXPECT_EQ(support::read_text(path), "0 90\n1000000 3c\n999 0a\n100000001 fe\n");
}

} // namespace
