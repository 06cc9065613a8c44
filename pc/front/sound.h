// Live sound: where on the audio stream a time-stamped MIDI message plays.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pc/front/front.h"
#include "pc/front/midi.h"
#include "pc/front/synth.h"

namespace pc::front {

// Messages arrive from the running program stamped with virtual time, which
// follows the wall clock; the audio device consumes frames at its own steady
// pace. The first message fixes how the two clocks line up, `margin` frames
// after the block being rendered when it arrives, so that later messages,
// arriving a little early or late, keep their spacing exactly. A message more
// than `margin` late, or more than `max_early` frames early (the clocks have
// drifted apart, or the program stalled), lines them up afresh.
class LiveSchedule {
  public:
    LiveSchedule(uint64_t margin, uint64_t max_early) : margin_(margin), max_early_(max_early) {}

    // The stream frame at which a message stamped `time` plays, given that
    // frame `now` is the first one not yet rendered. Never before `now`.
    uint64_t place(uint64_t time, uint64_t now);

  private:
    uint64_t margin_, max_early_;
    bool anchored_ = false;
    uint64_t anchor_time_ = 0;  // timer counts
    uint64_t anchor_frame_ = 0; // where anchor_time_ plays
    uint64_t last_ = 0;         // the frame given to the message before
};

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
    Synth &synth() { return *synth_; }

  private:
    std::unique_ptr<Synth> synth_;
    MidiParser parser_; // the program's thread

    std::mutex mutex_; // hands messages from the program's thread to the audio thread
    std::vector<MidiEvent> pending_;

    // The audio thread's own.
    LiveSchedule schedule_;
    std::vector<MidiEvent> taken_;
    std::deque<std::pair<uint64_t, MidiEvent>> due_; // stream frame, message
    uint64_t frames_done_ = 0;
    // Frames of exact silence in a row: once past kIdleFrames with nothing
    // due, the synthesizer (which would only render more silence, reverb
    // included) rests until the next message.
    uint64_t silent_frames_ = 0;
};

} // namespace pc::front
