// The story player on arbitrary story files: MainLoop and every command
// handler, on the player's screen as storyplay sets it up, with keys from
// the input and Enter at every prompt after them.
//
// Input: a key count byte, that many key bytes, then the story file S.str.
//   byte 0     bits 0-4: the number of key bytes
//   key bytes  bits 0-2 the key: Enter, ESC, Down, Up, 'a', blank, Enter, ESC;
//              bits 3-7: 0 gives it at the next prompt, T gives it at
//              virtual time T * 0.7 seconds whatever the player is doing
// The folder also holds what a story may name: P.GDF (three 24 x 16
// pictures), W.GDF (a strip picture of four small strips), P.PAL (two
// palettes), A.MID (a short song), and a second story T.str (the label
// START, a message, END).
//
// A run ends when MainLoop returns, when the reader ends the story from the
// menu during TS (status 0), at a fatal exit (status 1: a memory shortage,
// the variable file), when 200
// prompts were answered (status 3), or at 20 virtual seconds or about
// 100,000 timer interrupts (status 4).
//
// Checked: once the story is over and its song stopped and the talk frames
// released, no far memory is left in use and no file is open; a song cannot
// survive StopMusic.
#include <cstdint>
#include <vector>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"
#include "tests/fuzz/files.h"
#include "tests/fuzz/machine_support.h"

namespace {

const uint16_t kKeys[8] = {fuzz::kEnter, fuzz::kEsc, fuzz::kDown,  fuzz::kUp,
                           0x1E61,       0x3920,     fuzz::kEnter, fuzz::kEsc};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    size_t nkeys = data[0] & 0x1F;
    if (nkeys > size - 1) nkeys = size - 1;
    const uint8_t *keys = data + 1, *story = data + 1 + nkeys;
    size_t story_size = size - 1 - nkeys;

    fuzz::enter_scratch();
    fuzz::write_story_folder();
    fuzz::write_file("S.str", story, story_size);
    pc::Config config;
    config.mpu_base = 0x320; // where the music looks first
    fuzz::fresh_machine(config, 20);
    fuzz::limit_interrupts(100000);
    for (size_t i = 0; i < nkeys; i++) {
        uint16_t word = kKeys[keys[i] & 7];
        if (keys[i] >> 3)
            pc::schedule(pc::seconds_to_counts((keys[i] >> 3) * 0.7),
                         [word] { pc::push_key(word); });
        else
            fuzz::host().keys.push_back(word);
    }

    int exited = fuzz::run_program(
        [&] {
            start_player_display();
            hsetoutputmode(&_putORfont16);
            MainLoop("S");
            fuzz::release_story();
            fuzz::check(fuzz::timer_restored(), "StopMusic left the timer reprogrammed");
            fuzz::check(pc::heap_in_use() == 0, "a command kept far memory");
        },
        fuzz::release_story);
    fuzz::check(exited <= 1 || exited == 3 || exited == 4,
                "the player ended with an unexpected status");
    return 0;
}
