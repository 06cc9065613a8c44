// The web page front: the program compiled to WebAssembly, its screen on the
// page's canvas, the page's keys and touches in the BIOS keyboard buffer, its
// MIDI OUT played by the page's synthesizer. It stands where the window front
// stands (make_window_host, start_live_sound), so main() and the system code
// are the same as on the desktop.
//
// The program never returns to the browser on its own: every wait (the idle
// call at a prompt, the skip of a waiting loop, a retrace of a busy program)
// ends in wait_until, which paces virtual time to the wall clock as the
// window does and yields to the browser while it waits (qsk_page_sleep, the
// program's stack kept by ASYNCIFY). The page (front/web/page.js)
// answers the calls below through Module.qsk.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "front/headless/headless.h"
#include "front/headless/midilog.h"
#include "front/host/front.h"
#include "front/host/snapshot.h"
#include "front/reader/bioskeys.h"
#include "front/reader/reader.h"
#include "front/reader/reader_host.h"
#include "front/sound/midi.h"
#include "front/sound/schedule.h"
#include "front/sound/synth.h"
#include "front/text/narrator.h"
#include "front/text/utf8text.h"
#include "pc/dos.h"
#include "pc/machine.h"

// ------------------------------------------------------------ the page's side
// clang-format off
EM_JS(int, qsk_page_fast, (), { return Module.qsk.fast ? 1 : 0; });
EM_JS(void, qsk_page_present, (const uint8_t *rgba, int width, int height), {
    Module.qsk.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// The next key press the page took: its USB usage, letter + 1 (0 for none)
// and modifier bits, as usage | letter << 8 | mods << 16; -1 when none.
EM_JS(int, qsk_page_next_key, (), { return Module.qsk.nextKey(); });
// The next thing the reader did with the pointer or the page's buttons: a
// pointer action (kind 1 moved, 2 clicked, 3 right click, 4 tapped) with its point in
// screen pixels as kind | x << 8 | y << 20, or 16 + a ReaderControl; -1 when
// none.
EM_JS(int, qsk_page_next_control, (), { return Module.qsk.nextControl(); });
// The music's level (1 at full volume) and whether the reader hurries (notes
// are then not played).
EM_JS(void, qsk_page_gain, (double level), { Module.qsk.music.setLevel(level); });
EM_JS(void, qsk_page_hurry, (int hurrying), { Module.qsk.music.setHurry(hurrying !== 0); });
// The reader's indicator (hurry, auto, looking back, the volume), a line of
// text a line; "" when nothing is on.
EM_JS(void, qsk_page_indicator, (const char *text), {
    Module.qsk.indicator(UTF8ToString(text));
});
// A scripted key is about to be given at a prompt.
EM_JS(void, qsk_page_prompt_key, (), { Module.qsk.promptKey(); });
// The program waits for the reader: its files are as it means them.
EM_JS(void, qsk_page_at_prompt, (), { Module.qsk.atPrompt(); });
EM_JS(double, qsk_page_audio_frame, (), { return Module.qsk.music.frame(); });
EM_JS(void, qsk_page_midi, (double frame, double time_us, int status, int data1, int data2,
                            const uint8_t *sysex, int length), {
    Module.qsk.music.add(frame, time_us, status, data1, data2,
                         HEAPU8.slice(sysex, sysex + length));
});
EM_JS(void, qsk_page_music_stop, (), { Module.qsk.music.stop(); });
// A text the program showed (SHOWN_PAGE ...), for the page's live region and
// list box and its own reading aloud: its lines (UTF-8, one a line), the
// selected entry of a list, and what is said of it.
EM_JS(void, qsk_page_shown, (int kind, int current, const char *lines, const char *spoken), {
    Module.qsk.shown(kind, current, UTF8ToString(lines), UTF8ToString(spoken));
});
// What the program waits at, for the touches: PROMPT_NONE, PAGE or LIST, or
// -1 for a program that never tells (every touch is then a key).
EM_JS(void, qsk_page_wait_kind, (int kind), { Module.qsk.waitKind = kind; });
// Back to the browser for `ms`; with `stop_on_key`, a key or touch of the
// reader ends the sleep at once. 1 when it did.
EM_ASYNC_JS(int, qsk_page_sleep, (double ms, int stop_on_key), {
    return await Module.qsk.sleep(ms, stop_on_key !== 0);
});
// clang-format on

namespace pc::front {
namespace {

// Virtual time runs at most this far ahead of the wall clock (as in the window).
constexpr double kAheadMs = 15;
// At a prompt whose screen stays as it is, up to this far: the page is woken
// about four times a second instead of at every few timer ticks of a song
// (its messages only come earlier to the audio's queue, which holds them to
// their frames, up to half a second ahead). A key or touch ends the sleep at
// once; the frame that answers it is shown as soon as it is drawn (yield
// presents before sleeping), the following ones are paced again.
constexpr double kPromptAheadMs = 250;
// The screen stayed as it is for this long: the prompt is still.
constexpr uint64_t kStillAfter = kTimerHz / 2;
constexpr double kMaxLagMs = 100;
// A program busy for longer than this without a wait yields anyway, so the
// page paints and takes its events.
constexpr double kBusyMs = 30;

// The page's audio: a script processor of 8192 frames (its thread wakes
// five times a second), two of them of margin.
constexpr uint64_t kAudioBlock = 8192;

class WebHost final : public ReaderHost {
  public:
    explicit WebHost(const Options &options)
        : fast_(qsk_page_fast() != 0), virt0_(pc::now()), wall0_(emscripten_get_now()),
          last_yield_(wall0_) {
        if (options.keys_given) {
            std::vector<ScriptKey> keys;
            std::string error;
            parse_keys(options.keys, keys, error); // checked with the options
            script_ = std::make_unique<KeyScript>(std::move(keys), [this] {
                present();
                qsk_page_prompt_key();
                fresh_prompt_ = true;
            });
        }
    }

    void start() {
        if (script_) script_->start();
    }

    void wait_until(uint64_t t) override {
        if (pc::run_ending()) return; // on the way out: no pacing
        const double now = emscripten_get_now();
        if (fast_) {
            if (now - last_yield_ >= kBusyMs) yield(0);
            return;
        }
        const double due = wall_of(t);
        if (due + kMaxLagMs < now) {
            virt0_ = t;
            wall0_ = now;
        } else if (due > now + (still_ ? kPromptAheadMs : kAheadMs)) {
            yield(due - now, still_ || waiting_);
        } else if (now - last_yield_ >= kBusyMs) {
            yield(0);
        }
    }

    void retrace() override {
        if (screen_changed()) present();
        if (emscripten_get_now() - last_yield_ >= kBusyMs) wait_until(pc::now());
    }

  protected:
    void prompt_begins() override {
        if (fresh_prompt_) {
            fresh_prompt_ = false;
            qsk_page_at_prompt();
        }
    }

    void wait_for_reader(uint64_t due) override {
        if (script_) {
            script_->prompt(due);
            return;
        }
        take_keys();
        if (pc::keys_waiting() > 0) return;
        if (pc::now() - last_change_ >= kStillAfter && !screen_changed()) still_ = true;
        waiting_ = true;
        // Keys are looked at again from the next retrace.
        pc::skip_to_next_event(std::min(pc::next_retrace(), due));
        waiting_ = false;
    }

  private:
    // What the canvas shows is no longer what it should: the program drew,
    // or the reader looks back at another screen.
    bool screen_changed() const {
        return pc::screen_changed_since(shown_generation_) ||
               reader().looking_back() != shown_back_;
    }

    double wall_of(uint64_t t) const {
        return t <= virt0_ ? wall0_ : wall0_ + counts_to_seconds(t - virt0_) * 1000.0;
    }

    // Back to the browser for `ms` (it paints, runs the audio, takes events),
    // then the keys that came meanwhile go into the buffer.
    void yield(double ms, bool stop_on_key = false) {
        if (shown_generation_ != pc::screen_generation() || reader().looking_back() != shown_back_)
            present();
        const pc::PromptHint &hint = pc::prompt_hint();
        qsk_page_wait_kind(hint.serial == 0 ? -1 : hint.kind);
        qsk_page_sleep(std::max(0.0, ms), stop_on_key ? 1 : 0);
        last_yield_ = emscripten_get_now();
        take_keys();
    }

    void take_keys() {
        take_controls();
        for (int key = qsk_page_next_key(); key >= 0; key = qsk_page_next_key()) {
            const auto usage = static_cast<uint16_t>(key & 0xFF);
            const int letter = ((key >> 8) & 0xFF) - 1;
            const auto mods = static_cast<uint16_t>((key >> 16) & 0xFFFF);
            pc::set_shift_state(pc_shift_flags(mods, false));
            if (script_) continue; // a scripted run takes no keys from the reader
            const uint16_t word = pc_key_word(usage, letter, mods);
            // Through the reader: while it looks back, a key is the way back.
            if (word != 0 && reader().key(word)) {
                fresh_prompt_ = true;
                still_ = false;
            }
        }
    }

    // The pointer and the page's buttons, through the reader as the window's
    // mouse and keys go. A program that never told a prompt gets none.
    void take_controls() {
        for (int c = qsk_page_next_control(); c >= 0; c = qsk_page_next_control()) {
            if (script_ || pc::prompt_hint().serial == 0) continue;
            const int kind = c & 0xFF, x = (c >> 8) & 0xFFF, y = (c >> 20) & 0x7FF;
            if (kind == 1)
                reader().point(x, y);
            else if (kind == 2)
                reader().click(x, y);
            else if (kind == 3)
                reader().right_click();
            else if (kind == 4)
                reader().tap(x, y);
            else if (kind >= 16)
                reader().control(static_cast<ReaderControl>(kind - 16));
            // A button of the pointer answers the prompt as a key would.
            if (kind == 2 || kind == 3 || kind == 4) fresh_prompt_ = true;
            still_ = false;
        }
        const std::string shown = reader().indicator();
        if (shown != indicator_) {
            indicator_ = shown;
            qsk_page_indicator(indicator_.c_str());
        }
    }

    // The screen onto the canvas, as the reader sees it (an earlier one while
    // looking back); text mode shows black, as the snapshots do.
    void present() {
        if (shown_generation_ != pc::screen_generation()) {
            last_change_ = pc::now();
            still_ = false;
        }
        shown_generation_ = pc::screen_generation();
        shown_back_ = reader().looking_back();
        const Screen s = reader().view();
        rgba_.resize(static_cast<size_t>(s.width) * s.height * 4);
        for (size_t i = 0, j = 0; i < s.rgb.size(); i += 3, j += 4) {
            rgba_[j] = s.rgb[i];
            rgba_[j + 1] = s.rgb[i + 1];
            rgba_[j + 2] = s.rgb[i + 2];
            rgba_[j + 3] = 255;
        }
        qsk_page_present(rgba_.data(), s.width, s.height);
    }

    bool fast_;
    std::unique_ptr<KeyScript> script_;
    uint64_t virt0_;
    double wall0_;
    double last_yield_;
    bool fresh_prompt_ = true;
    bool waiting_ = false; // in the skip of a prompt
    // At a prompt whose screen stays as it is, until a key comes or the
    // screen changes (the program's polls between its prompts included).
    bool still_ = false;
    uint64_t last_change_ = 0; // virtual time the screen last changed
    uint64_t shown_generation_ = UINT64_MAX;
    int shown_back_ = 0;
    std::vector<uint8_t> rgba_;
    std::string indicator_;
};

// MIDI OUT gathered into messages and placed on the page's audio stream, as
// the window's live sound places them on its device's.
// A message may come as far ahead of the frame being rendered as the margin,
// a block and the time the program runs ahead at a still prompt together
// (0.8 s): the schedule takes it up to a second early before it lines the
// clocks up afresh, which would move the song's notes.
struct WebMusic {
    MidiParser parser;
    LiveSchedule schedule{2 * kAudioBlock, kSampleRate};
    bool open = true;

    void byte(uint64_t time, uint8_t b) {
        MidiEvent e;
        if (!open || !parser.feed(time, b, e)) return;
        const auto now = static_cast<uint64_t>(qsk_page_audio_frame());
        const uint64_t frame = schedule.place(e.time, now);
        // Time stamped as the MIDI log stamps it.
        const uint64_t us = whole_microseconds(e.time);
        qsk_page_midi(static_cast<double>(frame), static_cast<double>(us), e.status, e.data1,
                      e.data2, e.sysex.data(), static_cast<int>(e.sysex.size()));
    }
};

class WebSound final : public LiveSound {
  public:
    explicit WebSound(std::shared_ptr<WebMusic> music) : music_(std::move(music)) {}
    void stop() override {
        if (!music_->open) return;
        music_->open = false;
        qsk_page_music_stop();
    }
    // The reader's volume on the page's gain, its hurry on the synthesizer's
    // notes, as the window's sound does.
    void set_gain(double gain) override { qsk_page_gain(gain / kFullGain); }
    void set_hurry(bool hurrying) override { qsk_page_hurry(hurrying ? 1 : 0); }

  private:
    std::shared_ptr<WebMusic> music_;
};

} // namespace

std::unique_ptr<Host> make_window_host(const Options &options) {
    pc::add_text_sink([](uint64_t, const pc::ShownText &text) {
        const Utf8Text t = to_utf8(text);
        std::string lines;
        for (const std::string &line : t.lines)
            lines += line + "\n";
        qsk_page_shown(t.kind, t.current, lines.c_str(), spoken_text(t).c_str());
    });
    auto host = std::make_unique<WebHost>(options);
    host->start(); // timed keys are scheduled on the machine, not on the host
    return host;
}

std::unique_ptr<LiveSound> start_live_sound(const Options &options) {
    if (options.no_sound) return nullptr;
    auto music = std::make_shared<WebMusic>();
    pc::add_midi_sink([music](uint64_t time, uint8_t b) { music->byte(time, b); });
    return std::make_unique<WebSound>(std::move(music));
}

// The page reads aloud itself (qsk_page_shown gives it what to say), with the
// browser's own speech.
std::unique_ptr<Speaker> start_speech(const Options &, std::function<void(bool)>) {
    return nullptr;
}

std::unique_ptr<WavCapture> start_wav_capture(const Options &options) {
    std::fprintf(stderr, _("%s: --wav is not available in the web page\n"),
                 program_name(options).c_str());
    return nullptr;
}

bool write_png(const std::string &path, const Screen &, std::string &error) {
    error = "cannot write '" + path + "': the web page writes no PNG files";
    return false;
}

} // namespace pc::front
