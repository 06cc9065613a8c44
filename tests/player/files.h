// Files for the player's tests, written into a scratch folder: story files,
// GDF pictures, PAL palettes and MIDI songs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace playtest {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with all it holds when the object goes, and the
// files in it.
class Folder : public support::TempFolder {
  public:
    Folder() : TempFolder("storyplay_e2e") {}

    // A failure of the test when the file cannot be written.
    void write(const std::string &name, const Bytes &bytes) const;
    void write(const std::string &name, const std::string &bytes) const;
    // NAME.str from script lines; each gets its newline.
    void story(const std::string &name, const std::vector<std::string> &lines) const;
    Bytes read(const std::string &name) const; // empty when missing
};

// The bytes of a story file holding `lines`, each with its newline.
Bytes story_file(const std::vector<std::string> &lines);

// ---------------------------------------------------------------- pictures
// An image block of w x h pixels (w a multiple of 8), pixel colours from `colour`.
Bytes block(int w, int h, const std::function<int(int x, int y)> &colour);
Bytes solid_block(int w, int h, int colour);
// GDF records: each block with its 32-bit length in front.
Bytes gdf(const std::vector<Bytes> &blocks);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream &operator<<(std::ostream &os, const Rgb &c);
using Palette = std::array<Rgb, 16>;
// PAL files: the palettes one after another.
Bytes pal(const std::vector<Palette> &palettes);
// The default VGA colours of the 16-colour mode.
Palette default_palette();
// How a palette entry shows on the screen (the DAC keeps 6 bits a component).
Rgb shown(Rgb entry);

// ------------------------------------------------------------------- songs
// A one-track MIDI file: `count` notes of `key` on channel 0, one every
// `gap_ms` milliseconds (at the default tempo), each sounding half the gap.
Bytes song(int key, int count, int gap_ms);

} // namespace playtest
