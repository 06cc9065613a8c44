// The player's start-up on a freshly reset machine, a folder of its own for
// each test's picture files, and a host that answers the prompts with keys
// and keeps the screen and the DAC as they were at each prompt and retrace.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "screen/screen.h"
#include "tests/hanlib/hanlib_fixture.h"

using Bytes = std::vector<uint8_t>;

// Colours found in the rectangle x0..x1, y0..y1 of `p`.
std::set<int> colours_in(const Planes &p, int x0, int y0, int x1, int y1);
// A DAC entry (6-bit red, green, blue) without touching the ports.
std::array<uint8_t, 3> dac(int index);
std::vector<std::array<uint8_t, 3>> whole_dac();

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { start(); }
    void TearDown() override;

    // Resets the machine with `config` and starts the library as the player does.
    void start(const pc::Config &config = {});

    // ----------------------------------------------------------- files
    static void write_file(const std::string &name, const Bytes &bytes);
    // A GDF record: the length field `len` (the block's size unless given),
    // then the block, cut or padded with 0xEE to `len` bytes unless `body` is
    // given as the count of bytes actually written.
    static Bytes record(const Bytes &block, int64_t len = -1, int64_t body = -1);
    // A block captured from the screen at (x, y), w x h pixels.
    static Bytes capture(int x, int y, int w, int h);
    // `n` palettes, each different: entry i of palette p.
    static rgbpalette_t palette_entry(int p, int i);
    static Bytes palettes(int n);
    // The DAC as loading palette p of palettes() leaves it.
    static std::vector<std::array<uint8_t, 3>> dac_with_palette(int p);
    // Starts a short song in the background (SONG.MID, a few dozen bytes of far memory).
    static void play_song();

    // The screen at a notice box showing `text` over `base` (drawn by
    // NoticeBox itself), for comparison with a notice some routine showed.
    Planes notice_over(const Planes &base, const std::string &text);

    ScriptHost host;
    std::string folder, home;
};
