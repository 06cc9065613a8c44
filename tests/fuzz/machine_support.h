// The targets that run on the machine: a fresh machine and fresh libraries
// for each input, and a host that answers the prompts by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "tests/fuzz/support.h"
#include "tests/support/player_display.h"

namespace fuzz {

// The key words the host gives (scan code high, character low).
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kUp = 0x4800, kDown = 0x5000;

// Answers each prompt with the next of `keys`, then with Enter. After
// `budget` prompts it ends the run as scripted keys running out do (status
// 3), so that a loop that keeps asking cannot hang the fuzzer.
class AutoHost final : public pc::Host {
  public:
    std::vector<uint16_t> keys;
    size_t given = 0;
    int prompts = 0;
    int budget = 200;

    void prompt() override;
};

// The host of the current input (installed by fresh_machine).
AutoHost &host();

// A freshly reset machine with `config`, the host installed with no keys and
// the virtual-time limit set to `seconds`; the music kernel, the display
// library and the screen utilities back at their state at load.
void fresh_machine(const pc::Config &config = {}, double seconds = 60);

// The tools' start-up over the host graphics library (the player's is
// start_player_display(), which the player's tests share).
void start_tools_display();

// Ends the run as the time limit does once about `budget` timer interrupts
// have come, so that a song at an extreme tempo cannot make one input run
// for minutes of host time. Virtual time decides, so runs stay repeatable.
void limit_interrupts(uint64_t budget);

// The timer as the BIOS has it: vector 8 its handler, channel 0 at 65536.
bool timer_restored();

// The player's targets: the files of a story's folder (files.h, story_folder)
// written into the current folder, and what a story holds when it ends or
// the program exits (the story file, the song, a load not carried out, the
// talk frames) given back.
void write_story_folder();
void release_story();

} // namespace fuzz
