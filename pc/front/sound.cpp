// Live sound: the MIDI OUT bytes of the running program, gathered into
// messages, played by FluidSynth into an SDL audio device. The audio callback
// owns the synthesizer; the program's thread only queues messages.
#include "pc/front/sound.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

#include "pc/front/front.h"
#include "pc/front/midi.h"
#include "pc/front/synth.h"

namespace pc::front {

// With a margin of 1024, a first message placed when `now` is 5120 plays at 6144. One stamped 300
// frames later gets 6444, and keeps it as long as `now` has not passed that frame. Up to 1024
// frames late it is moved up to `now` but the anchor stays; beyond that the anchor is set anew.
uint64_t LiveSchedule::place(uint64_t time, uint64_t now) {
    uint64_t frame = 0;
    bool fits = false;
    // A stamp before the anchor would wrap round in the unsigned subtraction below, so it lines
    // the clocks up afresh instead.
    if (anchored_ && time >= anchor_time_) {
        frame = anchor_frame_ + sample_at(time - anchor_time_);
        // The margin is added to `frame`, not taken from `now`, which could go below zero near the
        // start of the stream.
        fits = frame + margin_ >= now && frame <= now + max_early_;
    }
    if (!fits) {
        anchored_ = true;
        anchor_time_ = time;
        anchor_frame_ = now + margin_;
        frame = anchor_frame_;
    }
    // Never before what is being rendered, never before an earlier message.
    frame = std::max({frame, now, last_});
    // A new anchor can fall before frames already given out; holding to last_ keeps the results in
    // rising order, which LiveState::fill needs because it looks only at the front of `due`.
    last_ = frame;
    return frame;
}

std::string default_soundfont() {
    static const char *const candidates[] = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    std::error_code ec;
    for (const char *path : candidates)
        if (std::filesystem::is_regular_file(path, ec)) return path;
    // With neither file present the caller still gets a path to try, and opening it reports the
    // failure.
    return candidates[0];
}

std::string program_name(const Options &options) {
    const std::string &t = options.title;
    // The title's first word; a title without a space is taken whole, since find then gives npos.
    return t.empty() ? std::string("pc") : t.substr(0, t.find(' '));
}

namespace {

constexpr int kDeviceFrames = 512; // about 12 ms a buffer

// Shared by the MIDI sink and LiveSoundImpl, so it lasts as long as either holds it. The mutex
// guards `pending` alone; the other plain fields each belong to one thread while the device runs.
struct LiveState {
    std::unique_ptr<Synth> synth;
    SDL_AudioDeviceID device = 0;
    std::atomic<bool> open{false};

    // The program's thread.
    MidiParser parser;

    // Handed from the program's thread to the audio callback.
    std::mutex mutex;
    std::vector<MidiEvent> pending;

    // The audio callback's own.
    LiveSchedule schedule{2 * uint64_t{kDeviceFrames}, kSampleRate / 2};
    std::vector<MidiEvent> taken;
    std::deque<std::pair<uint64_t, MidiEvent>> due; // stream frame, message
    uint64_t frames_done = 0;

    void byte(uint64_t time, uint8_t b) {
        MidiEvent event;
        // The parser is fed outside the lock, being the program thread's own. Most of the work is
        // done here, and the lock is taken only for a finished message.
        if (!open.load(std::memory_order_relaxed) || !parser.feed(time, b, event)) return;
        std::lock_guard lock(mutex);
        pending.push_back(std::move(event));
    }

    void fill(int16_t *out, int frames) {
        {
            std::lock_guard lock(mutex);
            // `taken` is empty here, so the swap empties `pending` in one short step and the
            // program's thread never waits for rendering.
            taken.swap(pending);
        }
        for (MidiEvent &e : taken)
            due.emplace_back(schedule.place(e.time, frames_done), std::move(e));
        taken.clear();

        uint64_t pos = frames_done;
        const uint64_t end = pos + static_cast<uint64_t>(frames);
        // The buffer is rendered in pieces cut at the due messages: for 512 frames from frame 1024
        // with a message at 1224, 200 frames are rendered, the message applied, then the other
        // 312.
        while (pos < end) {
            // Taking everything due at or before `pos` leaves the next message strictly later, so
            // each round renders at least one frame and the loop ends.
            while (!due.empty() && due.front().first <= pos) {
                synth->apply(due.front().second);
                due.pop_front();
            }
            const uint64_t until = due.empty() ? end : std::min(end, due.front().first);
            synth->render(out, static_cast<int>(until - pos));
            out += 2 * (until - pos);
            pos = until;
        }
        frames_done = end;
    }
};

void audio_callback(void *user, Uint8 *stream, int len) {
    // A stereo frame is two 16-bit samples, 4 bytes: 2048 bytes are 512 frames.
    static_cast<LiveState *>(user)->fill(reinterpret_cast<int16_t *>(stream), len / 4);
}

class LiveSoundImpl final : public LiveSound {
  public:
    explicit LiveSoundImpl(std::shared_ptr<LiveState> state) : state_(std::move(state)) {}
    ~LiveSoundImpl() override { stop(); }
    void stop() override {
        // The exchange lets only the first call through, so the destructor may follow an explicit
        // stop(). It also makes byte() drop what the program still sends.
        if (!state_->open.exchange(false)) return;
        SDL_CloseAudioDevice(state_->device); // waits for a callback under way
        // Only after the device is closed may this thread touch the synthesizer, which until then
        // is the callback's.
        state_->synth->all_sounds_off();
        // The audio subsystem stays up, as the window's video does.
    }

  private:
    std::shared_ptr<LiveState> state_;
};

} // namespace

std::unique_ptr<LiveSound> start_live_sound(const Options &options) {
    if (options.headless || options.no_sound) return nullptr;
    const std::string name = program_name(options);
    auto state = std::make_shared<LiveState>();
    std::string error;
    state->synth =
        Synth::open(options.soundfont.empty() ? default_soundfont() : options.soundfont, error);
    if (!state->synth) {
        std::fprintf(stderr, "%s: %s; playing on without sound\n", name.c_str(), error.c_str());
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "%s: no sound device (%s); playing on without sound\n", name.c_str(),
                     SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = audio_callback;
    want.userdata = state.get();
    // With no changes allowed, SDL converts to the device's own format, so fill() can count on
    // 16-bit stereo at kSampleRate. The device opens paused.
    state->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (state->device == 0) {
        std::fprintf(stderr, "%s: no sound device (%s); playing on without sound\n", name.c_str(),
                     SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The margin follows the buffer size the device reports, two buffers of it; half a second is
    // the most a message may be early. No lock is needed, as the callback has not started.
    state->schedule = LiveSchedule(2 * uint64_t{have.samples}, kSampleRate / 2);
    state->open = true;
    // The sink keeps its own share of the state, so a byte sent after the LiveSound is gone finds
    // `open` false and is dropped.
    pc::add_midi_sink([state](uint64_t time, uint8_t b) { state->byte(time, b); });
    SDL_PauseAudioDevice(state->device, 0);
    return std::make_unique<LiveSoundImpl>(std::move(state));
}

} // namespace pc::front
