/*
 * Sets up the simulated machine and the Hangul library for each screen test, and builds the files
 * and expected results the tests compare with. start() resets the machine and can be called again
 * within a test; the temporary folder it enters the first time is kept until TearDown. The helpers
 * that capture blocks or render notices use the live screen, so they depend on start() having run.
 */
#include "tests/screen/screen_fixture.h"

#include "music/music.h"
#include "tests/music/smf_writer.h"
#include "tests/support/files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

std::set<int> colours_in(const Planes &p, int x0, int y0, int x1, int y1) {
    std::set<int> c;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            c.insert(pixel_of(p, x, y));
    return c;
}

std::array<uint8_t, 3> dac(int index) {
    return pc::vga::dac_entry((unsigned)index);
}

std::vector<std::array<uint8_t, 3>> whole_dac() {
    std::vector<std::array<uint8_t, 3>> d;
    for (int i = 0; i < 256; i++)
        d.push_back(dac(i));
    return d;
}

void ScreenTest::start(const pc::Config &config) {
    pc::reset(config);
    reset_hanlib();
    memset(red, 0, sizeof red);
    memset(green, 0, sizeof green);
    memset(blue, 0, sizeof blue);
    in_rate = out_rate = 100;
    host = ScriptHost{};
    pc::set_host(&host);
    linkhan(_stdhan_EGA_all_link);
    inithan(initstdhan, 3, &_han8gd1, _ENGGD5_font);
    selecthan(_all_select, _autoselect(_hanmode));
    ASSERT_EQ(_errorcode, 0);

    if (folder.empty()) {
        char tmpl[] = "/tmp/screen_tests_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        home = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
}

void ScreenTest::TearDown() {
    StopMusic();
    pc::set_host(nullptr);
    reset_hanlib();
    if (!folder.empty()) {
        std::error_code ignored;
        // The process has to leave the folder before it is deleted, or later tests would run in a
        // directory that no longer exists.
        std::filesystem::current_path(home, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
}

void ScreenTest::write_file(const std::string &name, const Bytes &bytes) {
    ASSERT_TRUE(support::write_file(name, bytes)) << name;
}

Bytes ScreenTest::record(const Bytes &block, int64_t len, int64_t body) {
    // A negative `len` means the block's own size, a negative `body` as many bytes as the length
    // says. Giving both makes a length field that lies about what follows.
    if (len < 0) len = (int64_t)block.size();
    if (body < 0) body = len;
    Bytes r;
    // The length is stored low byte first: 248 becomes F8 00 00 00.
    for (int s = 0; s < 32; s += 8)
        r.push_back((uint8_t)((uint64_t)len >> s));
    for (int64_t i = 0; i < body; i++)
        r.push_back(i < (int64_t)block.size() ? block[(size_t)i] : 0xEE);
    return r;
}

Bytes ScreenTest::capture(int x, int y, int w, int h) {
    Bytes block((size_t)himagesize(0, 0, (int16_t)(w - 1), (int16_t)(h - 1)));
    EXPECT_EQ(
        hgetimage((int16_t)x, (int16_t)y, (int16_t)(x + w - 1), (int16_t)(y + h - 1), block.data()),
        0);
    return block;
}

rgbpalette_t ScreenTest::palette_entry(int p, int i) {
    return {(uint8_t)(p * 52 + i * 4 + 3), (uint8_t)(255 - i * 16 - p), (uint8_t)(i * 9 + p * 31)};
}

Bytes ScreenTest::palettes(int n) {
    Bytes b;
    for (int p = 0; p < n; p++)
        for (int i = 0; i < 16; i++) {
            rgbpalette_t e = palette_entry(p, i);
            b.insert(b.end(), {e.red, e.green, e.blue});
        }
    return b;
}

std::vector<std::array<uint8_t, 3>> ScreenTest::dac_with_palette(int p) {
    // The DAC entries the 16 colours are shown with in the 16-colour mode.
    static const int shown[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    // Starts from the present DAC and replaces 16 entries, each cut from 8 to 6 bits. Colour 6 of
    // palette 1 has red 79, so entry 20 gets 79 >> 2 = 19.
    std::vector<std::array<uint8_t, 3>> d = whole_dac();
    for (int i = 0; i < 16; i++) {
        rgbpalette_t e = palette_entry(p, i);
        d[(size_t)shown[i]] = {(uint8_t)(e.red >> 2), (uint8_t)(e.green >> 2),
                               (uint8_t)(e.blue >> 2)};
    }
    return d;
}

Planes ScreenTest::notice_over(const Planes &base, const std::string &text) {
    Planes now = screen_now();
    write_planes(base);
    // The caller's screens and keys are set aside, because the notice drawn here needs a script of
    // its own; host and screen are both put back before returning.
    ScriptHost saved = host;
    host = ScriptHost{};
    host.keys = {kEnter};
    NoticeBox(text.c_str());
    EXPECT_EQ(host.seen.size(), 1u);
    Planes shown = host.seen.empty() ? Planes() : host.seen[0];
    host = saved;
    write_planes(now);
    return shown;
}

void ScreenTest::play_song() {
    smf::Track t;
    t.ev(0, {0x90, 60, 100}).ev(960, {0x80, 60, 0}).end();
    write_file("SONG.MID", smf::file(0, 96, {t}));
    PlayMusic("SONG.MID");
    EXPECT_EQ(flagMidiPlay, 1) << "the song plays";
}
