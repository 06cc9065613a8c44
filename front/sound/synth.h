// The General MIDI synthesizer behind the MIDI OUT port (FluidSynth), and the
// offline render of a time-stamped byte stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front/sound/midi.h"
#include "pc/machine.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace pc::front {

constexpr int kSampleRate = 44100;

// The output sample at which a time stamp (timer counts) falls.
constexpr uint64_t sample_at(uint64_t time) {
    return time * kSampleRate / kTimerHz;
}

// One synthesizer with one soundfont loaded; stereo output at kSampleRate.
// Not thread-safe: one thread renders and applies events.
class Synth {
  public:
    // Null, with the reason in `error`, when the soundfont does not load.
    // Without `effects` there is no reverb or chorus: a dry signal. With
    // `load_on_use`, an instrument's samples are read from the soundfont when a
    // channel first selects it rather than all at the start, and 128 voices
    // are kept rather than 256 (live play: less memory and a quicker start;
    // the offline render keeps the whole font, so its output stays what it
    // always was).
    static std::unique_ptr<Synth> open(const std::string &soundfont, std::string &error,
                                       bool effects = true, bool load_on_use = false);
    ~Synth();
    Synth(const Synth &) = delete;
    Synth &operator=(const Synth &) = delete;

    void apply(const MidiEvent &event);
    void all_sounds_off();
    void set_gain(double gain); // output level; FluidSynth's default is 0.2
    // `frames` stereo frames, interleaved left/right.
    void render(float *out, int frames);
    void render(int16_t *out, int frames);

  private:
    Synth() = default;
    _fluid_hashtable_t *settings_ = nullptr;
    _fluid_synth_t *synth_ = nullptr;
};

// Offline render from time 0: each event applied at its own sample (the
// synthesizer acts on it at its next 64-sample block), then on past the last
// event until the output has been silent for `silence_frames`, at most
// `max_tail_frames` frames. `out` receives interleaved 16-bit stereo frames.
struct RenderTail {
    uint64_t silence_frames = kSampleRate / 10;
    uint64_t max_tail_frames = 5 * kSampleRate;
};
// `gains`: the output gain from each time stamp on, in time order.
struct GainChange {
    uint64_t time = 0;
    double gain = 0;
};
using FrameSink = std::function<void(const int16_t *frames, size_t count)>;
uint64_t render_events(Synth &synth, const std::vector<MidiEvent> &events, const FrameSink &out,
                       const RenderTail &tail = {}, const std::vector<GainChange> &gains = {});

// Renders and writes a 16-bit stereo WAV file (through a temporary file, so a
// failed render leaves no half-written file). False with the reason in `error`.
bool write_wav(const std::string &path, Synth &synth, const std::vector<MidiEvent> &events,
               std::string &error, const RenderTail &tail = {},
               const std::vector<GainChange> &gains = {});

} // namespace pc::front
