// Live sound: the MIDI OUT bytes of the running program, gathered into
// messages, played by FluidSynth into an SDL audio device. The audio callback
// owns the synthesizer; the program's thread only queues messages.
#include "front/sound/sound.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

#include "front/host/front.h"
#include "front/sound/midi.h"
#include "front/sound/synth.h"
#include "pc/dos.h"

namespace pc::front {

void LiveRenderer::byte(uint64_t time, uint8_t b) {
    MidiEvent event;
    if (!parser_.feed(time, b, event)) return;
    if (skipping_ && (event.status & 0xF0) == 0x90 && event.data2 != 0) return;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(event));
    resting_.store(false, std::memory_order_relaxed);
}

bool LiveRenderer::resting() {
    std::lock_guard lock(mutex_);
    return pending_.empty() && resting_.load(std::memory_order_relaxed);
}

void LiveRenderer::set_gain(double gain) {
    std::lock_guard lock(mutex_);
    gain_ = gain;
}

void LiveRenderer::set_skipping(bool skipping) {
    skipping_ = skipping;
    if (!skipping) return;
    std::lock_guard lock(mutex_);
    silence_ = true;
}

namespace {
// A second of silence: longer than any reverb or release tail is heard.
constexpr uint64_t kIdleFrames = kSampleRate;
} // namespace

void LiveRenderer::fill(int16_t *out, int frames) {
    {
        std::lock_guard lock(mutex_);
        taken_.swap(pending_);
        if (gain_ >= 0) synth_->set_gain(gain_);
        gain_ = -1;
        if (silence_) {
            synth_->all_sounds_off();
            std::erase_if(due_, [](const auto &d) {
                return (d.second.status & 0xF0) == 0x90 && d.second.data2 != 0;
            });
        }
        silence_ = false;
    }
    for (MidiEvent &e : taken_)
        due_.emplace_back(schedule_.place(e.time, frames_done_), std::move(e));
    taken_.clear();

    if (due_.empty() && silent_frames_ >= kIdleFrames) {
        std::fill(out, out + 2 * static_cast<size_t>(frames), int16_t{0});
        frames_done_ += static_cast<uint64_t>(frames);
        resting_.store(true, std::memory_order_relaxed);
        return;
    }
    resting_.store(false, std::memory_order_relaxed);
    const int16_t *const first = out;
    uint64_t pos = frames_done_;
    const uint64_t end = pos + static_cast<uint64_t>(frames);
    while (pos < end) {
        while (!due_.empty() && due_.front().first <= pos) {
            synth_->apply(due_.front().second);
            due_.pop_front();
        }
        const uint64_t until = due_.empty() ? end : std::min(end, due_.front().first);
        synth_->render(out, static_cast<int>(until - pos));
        out += 2 * (until - pos);
        pos = until;
    }
    frames_done_ = end;
    const bool silent = std::all_of(first, first + 2 * static_cast<size_t>(frames),
                                    [](int16_t v) { return v == 0; });
    silent_frames_ = silent ? silent_frames_ + static_cast<uint64_t>(frames) : 0;
}

std::string default_soundfont() {
    static const char *const candidates[] = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    std::error_code ec;
    for (const char *path : candidates)
        if (std::filesystem::is_regular_file(path, ec)) return path;
    return candidates[0];
}

namespace {

// About 23 ms a buffer: half the wake-ups of 12 ms buffers (the audio thread
// at a prompt under a song: 1.2 % of a core against 1.8 %); background music
// does not need the shorter delay.
constexpr int kDeviceFrames = 1024;

// How often, in virtual time, the program's thread looks whether the
// synthesizer rests.
constexpr double kRestLook = 0.5;

void audio_callback(void *user, Uint8 *stream, int len);

// While the synthesizer rests (a second of silence, nothing due) the device
// is closed: an open one wakes its thread for every buffer, silence or not,
// which is most of what a still prompt costs. The next message opens it
// again; the schedule lines the clocks up afresh then.
struct LiveState {
    explicit LiveState(std::unique_ptr<Synth> synth, uint64_t margin)
        : renderer(std::move(synth), margin, kSampleRate / 2) {}
    LiveRenderer renderer;
    SDL_AudioSpec want{};
    SDL_AudioDeviceID device = 0; // 0 while resting
    std::atomic<bool> open{false};

    bool open_device() {
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) return false;
        SDL_PauseAudioDevice(device, 0);
        return true;
    }
    // The program's thread.
    void rest_if_idle() {
        if (!open.load() || device == 0 || !renderer.resting()) return;
        SDL_CloseAudioDevice(device); // waits for a callback under way
        device = 0;
    }
    void wake() {
        if (device != 0 || !open.load()) return;
        renderer.wake();
        if (!open_device()) open = false; // gone meanwhile: silence from now on
    }
};

void audio_callback(void *user, Uint8 *stream, int len) {
    static_cast<LiveState *>(user)->renderer.fill(reinterpret_cast<int16_t *>(stream), len / 4);
}

// Looks every kRestLook of virtual time, inside the skips of a prompt too,
// without ending them.
void look_for_rest(const std::weak_ptr<LiveState> &weak) {
    const auto state = weak.lock();
    if (!state || !state->open.load()) return;
    state->rest_if_idle();
    pc::schedule(
        pc::now() + pc::seconds_to_counts(kRestLook), [weak] { look_for_rest(weak); }, false);
}

class LiveSoundImpl final : public LiveSound {
  public:
    explicit LiveSoundImpl(std::shared_ptr<LiveState> state) : state_(std::move(state)) {}
    ~LiveSoundImpl() override { stop(); }
    void stop() override {
        if (!state_->open.exchange(false)) return;
        if (state_->device != 0) SDL_CloseAudioDevice(state_->device); // waits for a callback
        state_->renderer.synth().all_sounds_off();
        // The audio subsystem stays up, as the window's video does.
    }
    void set_gain(double gain) override { state_->renderer.set_gain(gain); }
    void set_hurry(bool hurrying) override { state_->renderer.set_skipping(hurrying); }

  private:
    std::shared_ptr<LiveState> state_;
};

} // namespace

std::unique_ptr<LiveSound> open_live_sound(const Options &options) {
    const std::string name = program_name(options);
    std::string error;
    auto synth = Synth::open(options.soundfont.empty() ? default_soundfont() : options.soundfont,
                             error, true, true);
    if (!synth) {
        std::fprintf(stderr, pc::translated("%s: %s; playing on without sound\n"), name.c_str(),
                     error.c_str());
        return nullptr;
    }
    // Two buffers of margin: a message may arrive up to a buffer late.
    auto state = std::make_shared<LiveState>(std::move(synth), 2 * uint64_t{kDeviceFrames});
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, pc::translated("%s: no sound device (%s); playing on without sound\n"),
                     name.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec &want = state->want;
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = audio_callback;
    want.userdata = state.get();
    if (!state->open_device()) {
        std::fprintf(stderr, pc::translated("%s: no sound device (%s); playing on without sound\n"),
                     name.c_str(), SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    state->open = true;
    pc::add_midi_sink([state](uint64_t time, uint8_t b) {
        if (!state->open.load(std::memory_order_relaxed)) return;
        state->wake();
        state->renderer.byte(time, b);
    });
    look_for_rest(state);
    return std::make_unique<LiveSoundImpl>(std::move(state));
}

} // namespace pc::front
