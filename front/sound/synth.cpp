/*
 * Turns MIDI messages into stereo sound through FluidSynth, either live or into a WAV file. A
 * synth is opened on a soundfont, then messages are applied and frames rendered in turn: a message
 * affects only frames rendered after it, so the caller sets its timing by how much it renders
 * first. The offline path does this for a whole list of messages, hands the frames to a sink and
 * goes on until the sound has died away. The WAV writer is such a sink, encoding into memory
 * before the output file is opened.
 */
#include "front/sound/synth.h"

#include "front/host/output.h"
#include "pc/dos.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace pc::front {
namespace {

// FluidSynth's warnings (a preset missing on some channel and the like) would
// fill the terminal during play; errors still reach stderr.
void quiet_fluidsynth_log() {
    static std::once_flag once;
    // The log handlers belong to the whole process, not to one synth, so setting them once serves
    // every later open.
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// Full scale 1.0 becomes 32767 and -1.0 becomes -32767. Louder sums are clipped: 1.5 scales to
// about 49150 and ends at 32767. The clamp must come before the cast, because converting a float
// outside the range of int16_t is undefined.
int16_t to_s16(float x) {
    const float scaled = std::nearbyint(x * 32767.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

// Returns null with the reason in `error` on failure. The half-built object is held by the
// unique_ptr from the start, so each early return frees through the destructor whatever was made
// so far.
std::unique_ptr<Synth> Synth::open(const std::string &soundfont, std::string &error, bool effects,
                                   bool load_on_use) {
    quiet_fluidsynth_log();
    std::error_code ec;
    // With the error code passed, a path that cannot be examined gives false instead of an
    // exception, and is reported as not found too.
    if (!std::filesystem::is_regular_file(soundfont, ec)) {
        error = pc::translated("soundfont ") + soundfont + pc::translated(" not found");
        return nullptr;
    }
    std::unique_ptr<Synth> s(new Synth);
    s->settings_ = new_fluid_settings();
    if (!s->settings_) {
        error = pc::translated("cannot start the synthesizer");
        return nullptr;
    }
    // FluidSynth takes these settings when the synth is created, so all of them have to be in
    // place before new_fluid_synth below. The rate is the one write_wav puts in its header; if
    // they differed, the file would play at the wrong pitch and speed.
    fluid_settings_setnum(s->settings_, "synth.sample-rate", kSampleRate);
    // Only one thread ever drives a synth; its API lock would be wasted.
    fluid_settings_setint(s->settings_, "synth.threadsafe-api", 0);
    // A story's songs use a few of the 128 instruments: most of the soundfont
    // need never take memory.
    if (load_on_use) {
        fluid_settings_setint(s->settings_, "synth.dynamic-sample-loading", 1);
        // Half the default 256 voices, each with its own buffers: far more
        // than a story's background music sounds at once.
        fluid_settings_setint(s->settings_, "synth.polyphony", 128);
    }
    if (!effects) {
        fluid_settings_setint(s->settings_, "synth.reverb.active", 0);
        fluid_settings_setint(s->settings_, "synth.chorus.active", 0);
    }
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) {
        error = pc::translated("cannot start the synthesizer");
        return nullptr;
    }
    // The 1 has the channels' presets assigned again, so that they find their instruments in the
    // font just loaded.
    if (fluid_synth_sfload(s->synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
        error = pc::translated("cannot load soundfont ") + soundfont;
        return nullptr;
    }
    return s;
}

// The synth goes first, as it still refers to its settings. Either may be null after a failed
// open.
Synth::~Synth() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

// The low four bits of the status are the channel, the high four the kind of message.
void Synth::apply(const MidiEvent &e) {
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, ch, e.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth_, ch, e.data1, e.data2); // velocity 0 is a note-off
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth_, ch, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth_, ch, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth_, ch, e.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, ch, e.data1);
        break;
    case 0xE0:
        // Two 7-bit halves, low one first, make a 14-bit value: data 0x00, 0x40 gives 64 << 7 =
        // 8192, the wheel at rest.
        fluid_synth_pitch_bend(synth_, ch, e.data1 | (e.data2 << 7));
        break;
    case 0xF0:
        if (e.status == 0xF0 && !e.sysex.empty())
            fluid_synth_sysex(synth_, reinterpret_cast<const char *>(e.sysex.data()),
                              static_cast<int>(e.sysex.size()), nullptr, nullptr, nullptr, 0);
        break;
    default:
        break;
    }
}

void Synth::all_sounds_off() {
    fluid_synth_all_sounds_off(synth_, -1);
}

void Synth::set_gain(double gain) {
    fluid_synth_set_gain(synth_, static_cast<float>(gain));
}

// Both channels go into the one buffer, left at 0, 2, 4 and right at 1, 3, 5, so `out` needs room
// for 2 * frames values.
void Synth::render(float *out, int frames) {
    fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
}

void Synth::render(int16_t *out, int frames) {
    // Through float and plain rounding rather than FluidSynth's dithered
    // 16-bit path, so silence is exactly zero and a render is repeatable.
    constexpr int kChunk = 512;
    // A fixed buffer on the stack keeps the audio thread from allocating; longer requests go in
    // pieces, 1200 frames as 512, 512 and 176.
    std::array<float, size_t{2} * kChunk> buf;
    while (frames > 0) {
        const int n = std::min(frames, kChunk);
        render(buf.data(), n);
        const auto samples = 2 * static_cast<size_t>(n);
        for (size_t i = 0; i < samples; ++i)
            out[i] = to_s16(buf[i]);
        out += samples;
        frames -= n;
    }
}

// Returns the number of frames given to `out`. Events and gains are expected in rising time order;
// an event whose frame has already been rendered is applied at the current position.
uint64_t render_events(Synth &synth, const std::vector<MidiEvent> &events, const FrameSink &out,
                       const RenderTail &tail, const std::vector<GainChange> &gains) {
    constexpr uint64_t kChunk = 4096;
    std::vector<int16_t> buf(2 * kChunk);
    uint64_t done = 0;
    auto render_to = [&](uint64_t until) {
        while (done < until) {
            const uint64_t n = std::min(until - done, kChunk);
            synth.render(buf.data(), static_cast<int>(n));
            out(buf.data(), n);
            done += n;
        }
    };
    // Gains told after the last message would only touch the dying tail.
    size_t next_gain = 0;
    // A gain stamped the same as a message takes effect before it, since the loop runs up to and
    // including `time`.
    auto gains_until = [&](uint64_t time) {
        for (; next_gain < gains.size() && gains[next_gain].time <= time; ++next_gain) {
            render_to(sample_at(gains[next_gain].time));
            synth.set_gain(gains[next_gain].gain);
        }
    };
    for (const MidiEvent &e : events) {
        gains_until(e.time);
        render_to(sample_at(e.time));
        synth.apply(e);
    }
    if (events.empty()) return 0;

    // The tail: on until the sound has died away.
    constexpr uint64_t kBlock = 64;
    // The tail's limit counts from here, the frame of the last message.
    const uint64_t last = done;
    uint64_t silent = 0;
    while (silent < tail.silence_frames && done - last < tail.max_tail_frames) {
        // The last block is cut to the limit: with max_tail_frames 100 the blocks are 64 and 36
        // frames.
        const uint64_t n = std::min(kBlock, last + tail.max_tail_frames - done);
        synth.render(buf.data(), static_cast<int>(n));
        out(buf.data(), n);
        done += n;
        const bool quiet = std::all_of(buf.begin(), buf.begin() + static_cast<long>(2 * n),
                                       [](int16_t s) { return s == 0; });
        // Only unbroken silence counts, so a single nonzero sample starts the count again. It
        // grows by whole blocks: silence_frames 100 is met after two quiet ones, 128 frames.
        silent = quiet ? silent + n : 0;
    }
    return done;
}

namespace {

// The WAV file is made in memory, where libsndfile can seek back to fill in
// the header's lengths whatever the file is written to at the end.
struct MemoryFile {
    std::vector<char> bytes;
    sf_count_t at = 0;
};
sf_count_t mem_length(void *f) {
    return static_cast<sf_count_t>(static_cast<MemoryFile *>(f)->bytes.size());
}
sf_count_t mem_seek(sf_count_t offset, int whence, void *f) {
    auto *m = static_cast<MemoryFile *>(f);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : mem_length(f);
    // A seek before the start fails and leaves the position alone; one past the end is allowed,
    // and a later write fills the gap with zeros.
    if (base + offset < 0) return -1;
    m->at = base + offset;
    return m->at;
}
sf_count_t mem_read(void *ptr, sf_count_t count, void *f) {
    auto *m = static_cast<MemoryFile *>(f);
    // A position past the end makes the difference negative, hence the floor of 0.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, mem_length(f) - m->at));
    if (n > 0) std::memcpy(ptr, m->bytes.data() + m->at, static_cast<size_t>(n));
    m->at += n;
    return n;
}
sf_count_t mem_write(const void *ptr, sf_count_t count, void *f) {
    auto *m = static_cast<MemoryFile *>(f);
    // Grows only when the write passes the end, so rewriting the header in place keeps the sound
    // data after it.
    if (m->at + count > mem_length(f)) m->bytes.resize(static_cast<size_t>(m->at + count));
    if (count > 0) std::memcpy(m->bytes.data() + m->at, ptr, static_cast<size_t>(count));
    m->at += count;
    return count;
}
sf_count_t mem_tell(void *f) {
    return static_cast<MemoryFile *>(f)->at;
}

} // namespace

bool write_wav(const std::string &path, Synth &synth, const std::vector<MidiEvent> &events,
               std::string &error, const RenderTail &tail, const std::vector<GainChange> &gains) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    MemoryFile wav;
    SNDFILE *file = sf_open_virtual(&io, SFM_WRITE, &info, &wav);
    if (!file) {
        error = pc::translated("cannot write ") + path + ": " + sf_strerror(nullptr);
        return false;
    }
    render_events(
        synth, events,
        [&](const int16_t *frames, size_t count) {
            // The count is in frames, a left and right pair each, as render_events gives it.
            sf_writef_short(file, frames, static_cast<sf_count_t>(count));
        },
        tail, gains);
    // Closing completes the header's lengths through the memory functions, so the bytes may be
    // copied out only after this.
    sf_close(file);

    OutputFile out;
    if (!out.open(path, error)) return false;
    if (!wav.bytes.empty()) std::fwrite(wav.bytes.data(), 1, wav.bytes.size(), out.stream());
    return out.commit(error);
}

} // namespace pc::front
