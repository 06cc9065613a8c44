// The host of the tests that drive system routines on the machine in the test
// process: it answers each prompt with the next scripted key and keeps the
// screen as it was at that prompt, and counts the retraces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/machine.h"

// The four planes of the 640x480 screen, plane 0 first.
constexpr int kPlaneBytes = 80 * 480;
using Planes = std::vector<uint8_t>;

// Keys as the BIOS delivers them.
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kUp = 0x4800, kDown = 0x5000;

// The four planes as the adapter holds them now; no time passes and no
// register changes (usable inside a prompt).
Planes screen_now();

class ScriptHost : public pc::Host {
  public:
    // Given one a prompt, in order; once they are used up a prompt is a test
    // failure and is answered with ESC so that the routine ends.
    std::vector<uint16_t> keys;
    size_t given = 0;
    std::vector<Planes> seen; // the screen at each prompt
    int retraces = 0;
    std::function<void()> on_retrace;

    void prompt() override;
    void retrace() override;
};
