// Live sound: the synthesizer fed by the running program, rendered on the audio device.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "front/host/front.h"
#include "front/sound/midi.h"
#include "front/sound/schedule.h"
#include "front/sound/synth.h"

namespace pc::front {

// The synthesizer fed from the program's thread and rendered on the audio
// device's: byte() gathers MIDI OUT bytes into messages and queues them;
// fill() places the queued messages on the stream and renders the next
// frames, each message applied at its own frame.
class LiveRenderer {
  public:
    LiveRenderer(std::unique_ptr<Synth> synth, uint64_t margin, uint64_t max_early)
        : synth_(std::move(synth)), schedule_(margin, max_early) {}

    void byte(uint64_t time, uint8_t b); // the program's thread
    void fill(int16_t *out, int frames); // the audio thread: interleaved stereo
    // The program's thread: the output gain, and whether notes are passed
    // over (while the reader hurries; what sounds is stopped when it starts).
    void set_gain(double gain);
    void set_skipping(bool skipping);
    Synth &synth() { return *synth_; }
    // Any thread: the synthesizer rests (a second of silence and nothing
    // due), so the device may be closed until the next message.
    bool resting();
    // The program's thread, the device opened again: not resting until the
    // audio thread finds it so anew.
    void wake() { resting_.store(false, std::memory_order_relaxed); }

  private:
    std::unique_ptr<Synth> synth_;
    MidiParser parser_; // the program's thread

    bool skipping_ = false; // the program's thread

    std::mutex mutex_; // hands messages from the program's thread to the audio thread
    std::vector<MidiEvent> pending_;
    double gain_ = -1;     // to be applied; below 0: none
    bool silence_ = false; // all sounds off before the next messages

    // The audio thread's own.
    LiveSchedule schedule_;
    std::vector<MidiEvent> taken_;
    std::deque<std::pair<uint64_t, MidiEvent>> due_; // stream frame, message
    uint64_t frames_done_ = 0;
    // Frames of exact silence in a row: once past kIdleFrames with nothing
    // due, the synthesizer (which would only render more silence, reverb
    // included) rests until the next message.
    uint64_t silent_frames_ = 0;
    std::atomic<bool> resting_{false};
};

// The module's side (live.h): live sound and the WAV render.
std::unique_ptr<LiveSound> open_live_sound(const Options &options);
std::unique_ptr<WavCapture> open_wav_capture(const Options &options);

} // namespace pc::front
