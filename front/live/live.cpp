// The program's side of the window and sound module: found beside the
// program's binary or where the package installs it, and loaded on first
// use, once. The folders are the program's own, never a search path, so no
// other library of that name is picked up.
#include "front/live/live.h"
#include "pc/dos.h"
#include "pc/programfolder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc::front {
namespace {

bool tried = false;
const LiveCalls *loaded = nullptr;
std::string load_error;

// The table, or null with the reason in load_error.
const LiveCalls *live_calls() {
    if (tried) return loaded;
    tried = true;
    const std::string folder = pc::program_folder();
    std::string path = folder + "/" QSK_LIVE_MODULE;
    if (access(path.c_str(), F_OK) != 0) {
        const std::string installed = folder + "/" QSK_LIVE_INSTALLED "/" QSK_LIVE_MODULE;
        if (access(installed.c_str(), F_OK) != 0) {
            load_error =
                "no " QSK_LIVE_MODULE " in " + folder + " or " + folder + "/" QSK_LIVE_INSTALLED;
            return nullptr;
        }
        path = installed;
    }
    // The synthesizer's OpenMP runtime reads this once, as the module loads: by
    // default it starts a worker a core that spins between voices, costing far
    // more CPU than the synthesis itself. One thread renders our few voices in
    // time; a user's own setting is kept.
    setenv("OMP_NUM_THREADS", "1", 0);
    // Never closed: its threads, exit handlers and MIDI sink live to the end.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *why = dlerror();
        load_error = why ? why : path + ": cannot be loaded";
        return nullptr;
    }
    auto entry = reinterpret_cast<const LiveCalls *(*)()>(dlsym(module, "qsk_live_calls"));
    const LiveCalls *calls = entry ? entry() : nullptr;
    if (!calls || calls->interface != kLiveInterface) {
        load_error = path + " belongs to another build of the kit";
        return nullptr;
    }
    loaded = calls;
    return loaded;
}

const LiveCalls *live_calls_or_say(const Options &options, const char *wanted) {
    const LiveCalls *calls = live_calls();
    if (!calls)
        std::fprintf(stderr, _("%s: %s needs the window and sound module: %s\n"),
                     program_name(options).c_str(), wanted, load_error.c_str());
    return calls;
}

// A window needs a display: DISPLAY or WAYLAND_DISPLAY names one, or the
// user chose SDL's video driver (SDL_VIDEODRIVER) himself.
bool display_named() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char *value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<Host> make_window_host(const Options &options) {
    if (!display_named()) {
        std::fprintf(stderr, "%s: %s\n", program_name(options).c_str(), kNoDisplay);
        return nullptr;
    }
    const LiveCalls *calls = live_calls_or_say(options, "the window");
    return calls ? calls->open_window_host(options) : nullptr;
}

std::unique_ptr<LiveSound> start_live_sound(const Options &options) {
    if (options.headless || options.no_sound) return nullptr;
    const LiveCalls *calls = live_calls_or_say(options, "sound");
    return calls ? calls->open_live_sound(options) : nullptr;
}

std::unique_ptr<WavCapture> start_wav_capture(const Options &options) {
    if (options.wav.empty()) return nullptr;
    const LiveCalls *calls = live_calls_or_say(options, "--wav");
    return calls ? calls->open_wav_capture(options) : nullptr;
}

std::unique_ptr<Speaker> start_speech(const Options &options,
                                      std::function<void(bool speaking)> speaking) {
    const LiveCalls *calls = live_calls_or_say(options, "reading aloud");
    if (!calls) return nullptr;
    std::string error;
    std::unique_ptr<Speaker> speaker = calls->open_speaker(std::move(speaking), error);
    if (!speaker)
        std::fprintf(stderr, _("%s: no reading aloud: %s\n"), program_name(options).c_str(),
                     error.c_str());
    return speaker;
}

WindowStats window_stats() {
    return loaded ? loaded->last_window_stats() : WindowStats{};
}

} // namespace pc::front
