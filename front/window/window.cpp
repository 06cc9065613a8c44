// The window front: the emulated screen in an SDL window, SDL key events into
// the BIOS keyboard buffer, and virtual time paced to the wall clock.
//
// Pacing: virtual time t is due at wall time wall0 + (t - virt0). Whenever
// the machine is about to move time to t (an idle skip, a vertical retrace),
// wait_until sleeps until t is due, unless it is due within kAhead: so
// virtual time is at most kAhead in front of the wall clock, and a program
// that takes timer interrupts a thousand times a second wakes the process
// only every few of them. A program that falls far behind (the host was busy)
// is not hurried to catch up: the clocks are lined up afresh.
#include "front/window/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "front/host/front.h"
#include "front/host/snapshot.h"
#include "front/reader/indicator.h"
#include "front/reader/reader.h"
#include "front/reader/reader_host.h"
#include "front/sound/sound.h"
#include "front/text/glyphs.h"
#include "front/text/utf8text.h"
#include "front/window/keymap.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// 15 ms ahead: about 70 wake-ups a second under a song's timer (0.6 % of a
// core at a prompt, against 1.3 % at 5 ms), and well inside what the live
// sound's schedule takes as steady (messages up to two device buffers,
// 46 ms, off their spacing).
constexpr auto kAhead = std::chrono::milliseconds(15);
constexpr auto kMaxLag = std::chrono::milliseconds(100);
// At a prompt where nothing is heard or changes on the screen, the process
// sleeps this long at a time (until a key comes) and then lets the timer
// ticks and retraces it slept through pass at once: about 11 wake-ups a
// second instead of one a retrace. Under kMaxLag, so the clocks stay lined up.
constexpr auto kQuietSleep = std::chrono::milliseconds(90);
// A prompt is quiet once no MIDI byte went out and the screen stayed as it
// is for this long (a song's rests are shorter).
constexpr uint64_t kQuietAfter = 3 * kTimerHz;
// Without events on the X connection, SDL's own event queue (a quit signal)
// is still pumped every this many retraces.
constexpr int kPumpEvery = 30;
constexpr auto kMinSleep = std::chrono::microseconds(200); // less is not worth a wake-up
constexpr int kLogicalWidth = 640, kLogicalHeight = 480;   // the picture's shape, 4:3
constexpr uint64_t kNsPerSecond = 1'000'000'000;
// While hurrying, frames and window events are taken this often by the wall
// clock, not at every retrace of a virtual time that runs unpaced.
constexpr auto kHurryFrame = std::chrono::milliseconds(16);

WindowStats g_stats;

nanoseconds counts_to_ns(uint64_t counts) {
    return nanoseconds((counts / kTimerHz) * kNsPerSecond +
                       (counts % kTimerHz) * kNsPerSecond / kTimerHz);
}
uint64_t ns_to_counts(nanoseconds d) {
    const auto ns = static_cast<uint64_t>(d.count() > 0 ? d.count() : 0);
    return (ns / kNsPerSecond) * kTimerHz + (ns % kNsPerSecond) * kTimerHz / kNsPerSecond;
}
double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

using WindowPtr = std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)>;
using RendererPtr = std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)>;
using TexturePtr = std::unique_ptr<SDL_Texture, decltype(&SDL_DestroyTexture)>;

// Where the picture goes in an output of w x h: as large as fits at 4:3,
// centred, black around it.
SDL_Rect picture_rect(int w, int h) {
    SDL_Rect r{0, 0, w, h};
    if (static_cast<int64_t>(w) * kLogicalHeight > static_cast<int64_t>(h) * kLogicalWidth)
        r.w = h * kLogicalWidth / kLogicalHeight;
    else
        r.h = w * kLogicalHeight / kLogicalWidth;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// SDL itself stays up when the window goes: the host goes only as the
// process ends, and shutting SDL down would unload the X and GL libraries it
// loaded, leaving their leftovers unnamed for the leak checker.
class WindowHost final : public ReaderHost {
  public:
    WindowHost(const Options &options, WindowPtr window, RendererPtr renderer)
        : name_(program_name(options)), window_(std::move(window)), renderer_(std::move(renderer)),
          fullscreen_(options.fullscreen),
          opened_width_(kLogicalWidth * std::max(options.scale, 1)), virt0_(pc::now()),
          wall0_(Clock::now()) {
        g_stats = {};
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11) {
            display_ = info.info.x11.display;
            display_fd_ = ConnectionNumber(display_);
        }
        pc::add_midi_sink([this](uint64_t t, uint8_t) { last_midi_ = t; });
        // The last page's text, for the text view over the picture and, with
        // --copy-text, on the clipboard for a reader's own synthesizer or
        // magnifier.
        pc::add_text_sink([this, copy = options.copy_text](uint64_t, const ShownText &text) {
            if (text.kind != SHOWN_PAGE) return;
            page_lines_ = to_utf8(text).lines;
            ++page_generation_;
            if (!copy) return;
            std::string page;
            for (const std::string &line : page_lines_)
                page += line + "\n";
            SDL_SetClipboardText(page.c_str());
        });
        // Full screen chosen in the reader's settings: as Alt+Enter.
        reader().on_fullscreen = [this](bool on) { set_fullscreen(on); };
    }
    ~WindowHost() override {
        // The run may be ending because the display went away (the display
        // library exits then): tearing the window down would wait forever
        // for the server's answer.
        if (display_lost()) {
            (void)texture_.release();
            (void)renderer_.release();
            (void)window_.release();
        }
    }
    WindowHost(const WindowHost &) = delete;
    WindowHost &operator=(const WindowHost &) = delete;

    void wait_until(uint64_t t) override {
        if (closed_ || pc::run_ending()) return; // on the way out: no pacing
        const Clock::time_point due = wall_of(t), now = Clock::now();
        // Hurrying runs unpaced, but a prompt the reader has to answer (a
        // menu) still waits in step with the wall clock, its polls for a key
        // too. The clocks stay lined up for the end of the hurry.
        if (reader().hurrying() && !(waiting_ && g_stats.keys == waiting_keys_)) {
            virt0_ = t;
            wall0_ = now;
            return;
        }
        if (due + kMaxLag < now) {
            virt0_ = t;
            wall0_ = now;
        } else if (due > now + kAhead) {
            sleep_until(due, false);
        }
    }

    void retrace() override {
        if (closed_) return;
        if (reader().hurrying()) {
            const Clock::time_point now = Clock::now();
            if (now < last_hurried_frame_ + kHurryFrame) return;
            last_hurried_frame_ = now;
        }
        if (events_may_wait()) poll_events();
        if (!show_if_changed() && reader().indicator() != shown_indicator_) draw();
    }

  protected:
    void prompt_begins() override { waiting_ = false; }

    // A reader is there to answer the program's last words; a closed window
    // ends the run at once.
    bool answer_exit_prompt() override {
        if (closed_) pc::end_run(0);
        return false;
    }

    void wait_for_reader(uint64_t reader_due) override {
        // Until a key comes, the program waits for the reader, hurrying or not.
        waiting_ = true;
        waiting_keys_ = g_stats.keys;
        // The program has drawn what the reader is to see: shown now, not at
        // the next retrace (a page or picture comes up a frame or two sooner).
        show_if_changed();
        // Window events are taken while sleeping and at each retrace: pumping
        // them here too, at every timer interrupt, would cost more than all
        // the rest of the waiting.
        if (quiet()) {
            // A page turning by itself turns on time.
            Clock::time_point until = Clock::now() + kQuietSleep;
            if (reader_due != UINT64_MAX) until = std::min(until, wall_of(reader_due));
            if (sleep_until(until, true)) {
                pc::skip_to_next_event(virtual_of(Clock::now()));
                return;
            }
            // Nothing to show or to hear meanwhile: the ticks and retraces
            // slept through pass now, up to the wall clock.
            const uint64_t target = virtual_of(Clock::now());
            while (pc::now() < target && pc::keys_waiting() == 0 && !closed_)
                pc::skip_to_next_event(target);
            return;
        }
        const uint64_t next = std::min({pc::next_irq0(), pc::next_retrace(), reader_due});
        const Clock::time_point due = wall_of(next);
        if (due > Clock::now() + kAhead && sleep_until(due, true)) {
            // A key came first: time moves on to the moment it came.
            pc::skip_to_next_event(virtual_of(Clock::now()));
            return;
        }
        pc::skip_to_next_event(next); // events are looked at again from there
    }

  private:
    // Presents the screen if it changed since it was last shown.
    bool show_if_changed() {
        if (!redraw_ && !pc::screen_changed_since(shown_generation_) &&
            reader().looking_back() == shown_back_)
            return false;
        present();
        last_change_ = pc::now();
        return true;
    }

    bool quiet() const {
        const uint64_t t = pc::now();
        return !redraw_ && t - std::max(last_midi_, last_change_) >= kQuietAfter &&
               !pc::screen_changed_since(shown_generation_);
    }

    // Whether SDL may have window events to hand out: on X only when the
    // display library holds some already or the connection has something to
    // read (and now and then, for SDL's own).
    bool events_may_wait() {
        if (display_fd_ < 0 || display_lost_ || QLength(display_) > 0 ||
            ++retraces_unpumped_ >= kPumpEvery) {
            retraces_unpumped_ = 0;
            return true;
        }
        pollfd fd{display_fd_, POLLIN, 0};
        if (poll(&fd, 1, 0) == 0) return false;
        retraces_unpumped_ = 0;
        return true;
    }

    bool display_lost() {
        if (display_fd_ < 0) return false;
        pollfd fd{display_fd_, 0, 0};
        if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)))
            display_lost_ = true;
        return display_lost_;
    }

    Clock::time_point wall_of(uint64_t t) const {
        return t <= virt0_ ? wall0_ : wall0_ + counts_to_ns(t - virt0_);
    }
    uint64_t virtual_of(Clock::time_point w) const { return virt0_ + ns_to_counts(w - wall0_); }

    // Sleeps until `when`, handling window events meanwhile. With
    // `stop_on_key`, returns true as soon as a key was put in the buffer.
    // On X the sleep is a poll of the display connection: SDL's own wait
    // pumps the connection over and over on each wake-up, which would cost
    // more than everything else a waiting program does. Events SDL makes
    // itself (a quit signal) are taken at the next retrace.
    bool sleep_until(Clock::time_point when, bool stop_on_key) {
        const uint64_t keys_before = g_stats.keys;
        woken_ = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<nanoseconds>(when - Clock::now());
            if (left < kMinSleep) return false;
            if (display_fd_ >= 0 && !display_lost_) {
                pollfd fd{display_fd_, POLLIN, 0};
                const timespec timeout{static_cast<time_t>(left.count() / kNsPerSecond),
                                       static_cast<long>(left.count() % kNsPerSecond)};
                if (ppoll(&fd, 1, &timeout, nullptr) > 0) {
                    // A broken connection: SDL's event pump lets the display
                    // library end the run; no spinning on it meanwhile.
                    if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) display_lost_ = true;
                    poll_events();
                }
            } else {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left);
                SDL_Event ev;
                if (ms.count() == 0) return false;
                if (SDL_WaitEventTimeout(&ev, static_cast<int>(ms.count()))) {
                    handle(ev);
                    poll_events();
                }
            }
            if (closed_) return false;
            if (stop_on_key && (g_stats.keys != keys_before || woken_)) return true;
        }
    }

    void poll_events() {
        SDL_Event ev;
        while (!closed_ && SDL_PollEvent(&ev))
            handle(ev);
    }

    void handle(const SDL_Event &ev) {
        switch (ev.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                close();
            } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
                draw();
            } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                draw();
                size_changed(ev.window.data1);
            } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                reader().hurry(false); // Ctrl may be let go elsewhere
                woke();
            }
            break;
        case SDL_KEYDOWN:
            key_down(ev.key.keysym);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController *pad = SDL_GameControllerOpen(ev.cdevice.which))
                pads_.push_back(pad); // closed with the subsystem at exit
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            pad_button_event(ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_KEYUP:
            if (ev.key.keysym.sym == SDLK_LCTRL || ev.key.keysym.sym == SDLK_RCTRL) {
                reader().hurry((ev.key.keysym.mod & KMOD_CTRL) != 0);
                woke();
            }
            pc::set_shift_state(bios_shift_flags(ev.key.keysym.mod, insert_));
            break;
        case SDL_MOUSEMOTION: {
            int x = 0, y = 0;
            if (picture_point(ev.motion.x, ev.motion.y, x, y)) {
                reader().point(x, y);
                if (reader().pending()) woke();
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            int x = 0, y = 0;
            if (ev.button.button == SDL_BUTTON_RIGHT) {
                reader().right_click();
            } else if (ev.button.button == SDL_BUTTON_LEFT &&
                       picture_point(ev.button.x, ev.button.y, x, y)) {
                reader().click(x, y);
            }
            reader_input();
            break;
        }
        case SDL_MOUSEWHEEL:
            if (ev.wheel.y > 0)
                reader().back();
            else if (ev.wheel.y < 0)
                reader().forth();
            woke();
            break;
        default:
            break;
        }
    }

    void key_down(const SDL_Keysym &k) {
        switch (host_key(k.sym, k.mod)) {
        case HostKey::screenshot:
            screenshot();
            return;
        case HostKey::toggle_fullscreen:
            set_fullscreen(!fullscreen_);
            return;
        case HostKey::none:
            break;
        }
        if (reader_control(reader_key(k.sym, k.mod))) return;
        if (k.sym == SDLK_LCTRL || k.sym == SDLK_RCTRL) {
            reader().hurry(true);
            woke();
        }
        const uint16_t word = bios_key_word(k.sym, k.scancode, k.mod);
        if ((word >> 8) == 0x52 && (word & 0xFF) != 0x30)
            insert_ = !insert_; // Ins (gray or keypad, not the keypad's 0) toggles insert mode
        pc::set_shift_state(bios_shift_flags(k.mod, insert_));
        if (word == 0) return;
        if (!reader().key(word)) { // taken: the way back from looking at earlier pages
            woke();
            return;
        }
        ++g_stats.keys;
        if (!key_waiting_for_frame_) {
            key_waiting_for_frame_ = true;
            key_time_ = Clock::now();
        }
    }

    void set_fullscreen(bool on) {
        fullscreen_ = on;
        SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        reader().window_changed(reader().settings().scale, fullscreen_);
        draw();
    }

    // A game controller's button: a key for the program, a control of the
    // reader's, or hurry while the button is held.
    void pad_button_event(uint8_t button, bool down) {
        const PadPress p = pad_button(button);
        if (p.hurry) {
            reader().hurry(down);
            woke();
            return;
        }
        if (!down) return;
        if (reader_control(p.control)) return;
        if (p.word == 0) return;
        if (!reader().key(p.word)) {
            woke();
            return;
        }
        ++g_stats.keys;
    }

    // A reader's control key; false for any other key.
    bool reader_control(ReaderKey key) {
        // A program that has never told a prompt (the image tools, a story
        // still at its logo) gets these keys as the PC's own.
        if (pc::prompt_hint().serial == 0 || key == ReaderKey::none) return false;
        reader().control(key);
        woke();
        return true;
    }

    // After a pointer button: the prompt looks again at what the reader did.
    void reader_input() {
        if (pc::keys_waiting() > 0) ++g_stats.keys;
        woke();
    }

    // Something for the prompt to act on, or to show: the sleep ends.
    void woke() {
        woken_ = true;
        redraw_ = true;
    }

    // A point of the window in pixels of the emulated picture; false outside it.
    bool picture_point(int wx, int wy, int &x, int &y) const {
        int w = 0, h = 0, ww = 0, wh = 0;
        if (texture_w_ <= 0 || texture_h_ <= 0 ||
            SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0)
            return false;
        SDL_GetWindowSize(window_.get(), &ww, &wh);
        if (ww <= 0 || wh <= 0) return false;
        const SDL_Rect r = picture_rect(w, h);
        // Window points to output pixels (they differ on a high-density display).
        const int64_t ox = static_cast<int64_t>(wx) * w / ww,
                      oy = static_cast<int64_t>(wy) * h / wh;
        if (ox < r.x || oy < r.y || ox >= r.x + r.w || oy >= r.y + r.h || r.w <= 0 || r.h <= 0)
            return false;
        x = static_cast<int>((ox - r.x) * texture_w_ / r.w);
        y = static_cast<int>((oy - r.y) * texture_h_ / r.h);
        return true;
    }

    // A window resized by the reader: its size, in whole steps, is kept.
    void size_changed(int width) {
        // The size it opened at (--scale, or the setting) is no change.
        if (fullscreen_ || width <= 0 || width == opened_width_) return;
        const int scale = std::clamp((width + kLogicalWidth / 2) / kLogicalWidth, 1, 8);
        reader().window_changed(scale, false);
    }

    void close() {
        closed_ = true;
        // The program keeps where the reader was, then its exit handlers stop
        // the music and restore the timer.
        pc::close_run();
    }

    // A new picture from the adapter, then onto the window.
    void present() {
        shown_generation_ = pc::screen_generation();
        shown_back_ = reader().looking_back();
        const Screen s = shown_back_ > 0 ? reader().view() : pc::render_screen();
        if (s.width <= 0 || s.height <= 0) {
            texture_.reset(); // text mode: black
        } else {
            if (!texture_ || s.width != texture_w_ || s.height != texture_h_) {
                texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB24,
                                                 SDL_TEXTUREACCESS_STREAMING, s.width, s.height));
                if (texture_) SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
                texture_w_ = s.width;
                texture_h_ = s.height;
            }
            if (texture_) SDL_UpdateTexture(texture_.get(), nullptr, s.rgb.data(), s.width * 3);
        }
        draw();
    }

    // The picture on the whole output; the 640x350 mode is stretched to 4:3
    // as a monitor shows it.
    void render_picture() {
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
        int w = 0, h = 0;
        if (!texture_ || SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0) return;
        const SDL_Rect to = picture_rect(w, h);
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &to);
    }

    // The reader's indicator in the top right corner, over the picture:
    // light dots on a dark plate, a few output pixels a dot.
    void render_indicator() {
        shown_indicator_ = reader().indicator();
        if (shown_indicator_.empty()) return;
        // Korean words in Unifont's glyphs, a line 16 dots high; the small
        // font's capitals for anything else.
        const bool korean = std::any_of(shown_indicator_.begin(), shown_indicator_.end(),
                                        [](char c) { return (c & 0x80) != 0; });
        std::vector<std::string> lines(1);
        for (char c : shown_indicator_) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        const Dots dots =
            korean ? text_dots(lines, kLogicalWidth) : indicator_dots(shown_indicator_);
        int w = 0, h = 0;
        if (dots.width <= 0 || SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0) return;
        const SDL_Rect pic = picture_rect(w, h);
        const int dot = korean ? std::max(1, pic.h / 480) : std::max(2, pic.h / 240),
                  margin = 2 * std::max(2, pic.h / 240);
        const SDL_Rect plate{pic.x + pic.w - dots.width * dot - 3 * margin, pic.y + margin,
                             dots.width * dot + 2 * margin, dots.height * dot + 2 * margin};
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 160);
        SDL_RenderFillRect(renderer_.get(), &plate);
        SDL_SetRenderDrawColor(renderer_.get(), 255, 255, 160, 255);
        std::vector<SDL_Rect> lit;
        for (int y = 0; y < dots.height; ++y)
            for (int x = 0; x < dots.width; ++x)
                if (dots.lit[static_cast<size_t>(y) * dots.width + x])
                    lit.push_back(
                        {plate.x + margin + x * dot, plate.y + margin + y * dot, dot, dot});
        SDL_RenderFillRects(renderer_.get(), lit.data(), static_cast<int>(lit.size()));
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
    }

    // The text view (Settings::text_view): while a page waits, its text white
    // on black over the picture, in the story's own size over the message
    // rows (plain) or twice as large over the lower part (large), in
    // Unifont's glyphs; never into the picture itself.
    void render_text_view() {
        const int mode = reader().settings().text_view;
        const pc::PromptHint &hint = pc::prompt_hint();
        if (mode == kTextViewOff || hint.kind != PROMPT_PAGE || reader().looking_back() > 0 ||
            page_lines_.empty())
            return;
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0) return;
        const SDL_Rect pic = picture_rect(w, h);
        const int size = mode == kTextViewLarge ? 2 : 1; // picture pixels a dot
        const int margin = 8;
        if (!text_texture_ || text_texture_generation_ != page_generation_ ||
            text_texture_mode_ != mode) {
            const Dots dots = text_dots(page_lines_, kLogicalWidth / size - 2 * margin);
            std::vector<uint8_t> rgba(static_cast<size_t>(dots.width) * dots.height * 4, 0);
            for (size_t i = 0; i < dots.lit.size(); ++i)
                if (dots.lit[i]) std::fill_n(rgba.begin() + static_cast<long>(i * 4), 4, 255);
            text_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ABGR8888,
                                                  SDL_TEXTUREACCESS_STATIC, std::max(dots.width, 1),
                                                  std::max(dots.height, 1)));
            if (!text_texture_) return;
            SDL_UpdateTexture(text_texture_.get(), nullptr, rgba.data(), dots.width * 4);
            SDL_SetTextureBlendMode(text_texture_.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(text_texture_.get(), SDL_ScaleModeNearest);
            text_w_ = dots.width;
            text_h_ = dots.height;
            text_texture_generation_ = page_generation_;
            text_texture_mode_ = mode;
        }
        // Picture pixels to output pixels; the plate reaches from the text's
        // top (at least the message rows' top) to the picture's bottom.
        const double px = static_cast<double>(pic.w) / kLogicalWidth;
        const double py = static_cast<double>(pic.h) / kLogicalHeight;
        const int text_rows = text_h_ * size + 2 * margin;
        const int top_rows = std::max(text_rows, mode == kTextViewLarge ? kLogicalHeight / 2 : 91);
        const SDL_Rect plate{pic.x, pic.y + pic.h - static_cast<int>(top_rows * py), pic.w,
                             static_cast<int>(top_rows * py)};
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderFillRect(renderer_.get(), &plate);
        const SDL_Rect to{
            pic.x + static_cast<int>(margin * size * px), plate.y + static_cast<int>(margin * py),
            static_cast<int>(text_w_ * size * px), static_cast<int>(text_h_ * size * py)};
        SDL_RenderCopy(renderer_.get(), text_texture_.get(), nullptr, &to);
    }

    void draw() {
        redraw_ = false;
        render_picture();
        render_text_view();
        render_indicator();
        SDL_RenderPresent(renderer_.get());
        ++g_stats.frames;
        if (key_waiting_for_frame_) {
            key_waiting_for_frame_ = false;
            const double ms = ms_between(key_time_, Clock::now());
            ++g_stats.key_frames;
            g_stats.key_to_frame_total_ms += ms;
            g_stats.key_to_frame_max_ms = std::max(g_stats.key_to_frame_max_ms, ms);
        }
    }

    // What the window shows, as a PNG in the current folder.
    void screenshot() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0 || w <= 0 || h <= 0) return;
        Screen shot;
        shot.width = w;
        shot.height = h;
        shot.rgb.resize(static_cast<size_t>(w) * h * 3);
        render_picture();
        const bool read = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB24,
                                               shot.rgb.data(), w * 3) == 0;
        SDL_RenderPresent(renderer_.get());
        std::string path, error;
        int made = 0;
        if (!read) error = SDL_GetError();
        // The first free name, taken by creating the file: a name that is a
        // link, even one that points nowhere, is passed over.
        for (int n = 1; n <= 9999 && read && made == 0; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "screenshot-%04d.png", n);
            path = name;
            made = create_png(path, shot, error);
        }
        if (read && made == 0) error = "no free file name";
        if (made > 0)
            std::fprintf(stderr, pc::translated("%s: screenshot saved as %s\n"), name_.c_str(),
                         path.c_str());
        else
            std::fprintf(stderr, pc::translated("%s: screenshot not saved: %s\n"), name_.c_str(),
                         error.c_str());
    }

    std::string name_;
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr texture_{nullptr, SDL_DestroyTexture};
    int texture_w_ = 0, texture_h_ = 0;
    Display *display_ = nullptr; // the X connection, when there is one
    int display_fd_ = -1;
    bool display_lost_ = false;
    bool fullscreen_;
    int opened_width_;
    bool closed_ = false;
    bool redraw_ = true; // the first retrace shows the screen, whatever it is
    bool insert_ = false;
    bool woken_ = false;   // the reader did something while the prompt slept
    bool waiting_ = false; // at a prompt the reader answers, since waiting_keys_
    uint64_t waiting_keys_ = 0;
    uint64_t shown_generation_ = 0;
    uint64_t last_midi_ = 0;   // virtual time of the last MIDI OUT byte
    uint64_t last_change_ = 0; // virtual time of the last new picture shown
    int retraces_unpumped_ = 0;
    int shown_back_ = 0;
    std::string shown_indicator_;
    std::vector<std::string> page_lines_; // the last page's text, UTF-8
    uint64_t page_generation_ = 0;
    TexturePtr text_texture_{nullptr, SDL_DestroyTexture};
    uint64_t text_texture_generation_ = 0;
    int text_texture_mode_ = 0, text_w_ = 0, text_h_ = 0;
    Clock::time_point last_hurried_frame_{};
    bool key_waiting_for_frame_ = false;
    std::vector<SDL_GameController *> pads_; // the game controllers plugged in
    Clock::time_point key_time_;
    uint64_t virt0_;
    Clock::time_point wall0_;
};

} // namespace

WindowStats last_window_stats() {
    return g_stats;
}

std::unique_ptr<Host> open_window_host(const Options &options) {
    const std::string name = program_name(options);
    // Without a Wayland display, trying Wayland only prints its complaint.
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: %s (%s)\n", name.c_str(), kNoDisplay, SDL_GetError());
        return nullptr;
    }
    // A display named but not reached (no server there) leaves SDL with its
    // off-screen driver, which no one can see or type into.
    const char *driver = SDL_GetCurrentVideoDriver();
    const char *chosen = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!chosen || !*chosen) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), kNoDisplay);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Game controllers, when there are any: one that cannot start is no pad.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A 640x480 picture a few times a second needs no GPU: the software
    // renderer spares the GL driver's memory, threads and start-up time.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int scale = options.scale > 0 ? options.scale : 1;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string title = options.title.empty() ? name : options.title;
    WindowPtr window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      kLogicalWidth * scale, kLogicalHeight * scale, flags),
                     SDL_DestroyWindow);
    if (!window) {
        std::fprintf(stderr, pc::translated("%s: cannot open a window: %s\n"), name.c_str(),
                     SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, 0), SDL_DestroyRenderer);
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) {
        std::fprintf(stderr, pc::translated("%s: cannot draw in the window: %s\n"), name.c_str(),
                     SDL_GetError());
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Keys are read as keys: no input method composing text from them.
    SDL_StopTextInput();
    return std::make_unique<WindowHost>(options, std::move(window), std::move(renderer));
}

} // namespace pc::front
