// Stand-ins for the window and sound fronts while they are not in the tree:
// each says plainly that it is not built. The build leaves out the ones whose
// real file is present.

#include <cstdio>

#include "pc/front/front.h"

namespace pc::front {

#ifndef QSK_HAVE_WINDOW
std::unique_ptr<Host> make_window_host(const Options &) {
    std::fprintf(stderr, "window front not built\n");
    return nullptr;
}
#endif

#ifndef QSK_HAVE_SOUND
std::unique_ptr<LiveSound> start_live_sound(const Options &) { return nullptr; }
std::string default_soundfont() { return ""; }
#endif

#ifndef QSK_HAVE_WAV
std::unique_ptr<WavCapture> start_wav_capture(const Options &options) {
    if (!options.wav.empty())
        std::fprintf(stderr, "--wav: the WAV renderer is not built into this program\n");
    return nullptr;
}
#endif

} // namespace pc::front
