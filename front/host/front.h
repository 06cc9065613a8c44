// What surrounds the running program: the platform options, the headless
// front (scripted keys, snapshots, logs) and the window front (SDL2 window,
// keys, live sound through FluidSynth), and the offline WAV render.
//
// main() (front/start/main.cpp) parses the options, resets the machine, picks a
// front, connects the sound sinks, changes folder (-C), calls dos_main and
// ends the run with finish().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc::front {

struct Options {
    bool headless = false;
    bool keys_given = false;
    std::string keys;        // --keys LIST
    std::string snap_dir;    // --snap DIR
    double max_time = -1;    // --max-time SECONDS (virtual); < 0: none
    std::string wav;         // --wav FILE
    std::string midi_log;    // --midi-log FILE
    std::string text_log;    // --text-log FILE
    std::string reader_data; // --reader-data DIR: the reader's data kept there
    bool speak = false;      // --speak: read aloud (else the reader's settings decide)
    bool speak_given = false;
    bool copy_text = false;  // --copy-text: each page's text on the clipboard
    std::string soundfont;   // --soundfont FILE ("" = the default GM soundfont)
    bool no_sound = false;   // --no-sound
    Config machine;          // --adapter, --mpu, --heap
    int scale = 2;           // --scale N
    bool fullscreen = false; // --fullscreen
    bool scale_given = false, fullscreen_given = false; // else the reader's settings decide
    std::string dir;                                    // -C DIR
    std::string title;                                  // "program argument" for the window title
    bool report_heap = false; // --fail-alloc: far-heap allocations on stderr at exit
};

// What a run that needs a window says, before anything else, when there is
// no display (SDL would draw off screen, and the program would wait at its
// first prompt for a key nobody can give).
inline constexpr const char *kNoDisplay = "no display: set DISPLAY, or use --headless";

// The window, the live sound and the WAV render below come from the window
// and sound module (live.h), loaded on the first call that needs it.

// Window front (SDL2). Returns null, after one line on stderr, when no window
// can be opened: kNoDisplay at once when no display is named.
std::unique_ptr<Host> make_window_host(const Options &options);

// Live sound: FluidSynth through SDL audio, fed from the MIDI OUT sink. One
// line on stderr and silence when no audio device opens. Null when disabled.
class LiveSound {
  public:
    virtual ~LiveSound() = default;
    virtual void stop() = 0; // all notes off, device closed
    // The synthesizer's output gain from now on (FluidSynth's, 0.2 by default).
    virtual void set_gain(double gain) = 0;
    // While the reader hurries, virtual time runs far ahead of the wall
    // clock: notes are passed over (the channels' settings still follow the
    // music) and what sounds is stopped, so no burst of notes plays.
    virtual void set_hurry(bool hurrying) = 0;
};
std::unique_ptr<LiveSound> start_live_sound(const Options &options);

// Offline render: collects every MIDI OUT byte with its time stamp and, at
// the end of the run, renders them sample-exact to a WAV file.
class WavCapture {
  public:
    virtual ~WavCapture() = default;
    virtual bool write(std::string &error) = 0; // render and write the file
    // The gain from virtual time `time` on, as the reader set the volume.
    virtual void set_gain(uint64_t time, double gain) = 0;
};
std::unique_ptr<WavCapture> start_wav_capture(const Options &options);

// Reading aloud in the window (speech-dispatcher, from the window and sound
// module). Null, after one line on stderr, when there is no speech service.
class Speaker;
std::unique_ptr<Speaker> start_speech(const Options &options,
                                      std::function<void(bool speaking)> speaking);

// The running program's name, for messages: the first word of the title.
inline std::string program_name(const Options &options) {
    const std::string &t = options.title;
    return t.empty() ? std::string("pc") : t.substr(0, t.find(' '));
}

// The default soundfont: Debian's TimGM6mb, else FluidR3_GM when present.
std::string default_soundfont();

} // namespace pc::front
