// The window, live sound and WAV render are built as a shared module,
// libqsk_live.so, loaded the first time a run asks for
// one of them: a headless run never maps SDL2, FluidSynth and the sixty-odd
// libraries behind them, which took about 14 ms of every start.
//
// The module calls back into the program's own pc:: functions (the program
// exports them, see exports.list); the program reaches the module only
// through the table below.
#pragma once

#include <memory>

#include "front/host/front.h"
#include "front/sound/sound.h"
#include "front/speech/speechd.h"
#include "front/window/window.h"

namespace pc::front {

// Changed whenever the table or the types it passes change, so that a module
// left from another build is refused rather than called.
constexpr int kLiveInterface = 4;

struct LiveCalls {
    int interface;
    std::unique_ptr<Host> (*open_window_host)(const Options &);
    std::unique_ptr<LiveSound> (*open_live_sound)(const Options &);
    std::unique_ptr<WavCapture> (*open_wav_capture)(const Options &);
    WindowStats (*last_window_stats)();
    std::unique_ptr<Speaker> (*open_speaker)(std::function<void(bool)>, std::string &);
};

// The module's side of the table: open_window_host and last_window_stats
// (window.h), open_live_sound and open_wav_capture (sound.h), open_speaker
// (speech/speechd.h).

} // namespace pc::front

// The module's one entry point, found by name.
extern "C" const pc::front::LiveCalls *qsk_live_calls();

// The module's file name. It is looked for beside the program's binary (the
// build tree, a program copied with its module), then in the folder where
// the package installs it, QSK_LIVE_INSTALLED relative to the binary's folder
// (../lib/x86_64-linux-gnu/quonfield-story-kit for /usr/bin), so that an
// unpacked package finds its own.
#define QSK_LIVE_MODULE "libqsk_live.so"
#ifndef QSK_LIVE_INSTALLED
#define QSK_LIVE_INSTALLED "../lib/quonfield-story-kit"
#endif
