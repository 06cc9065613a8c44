// What a reader controls around the story, the same in every front: hurrying
// through text, pages that turn by themselves, looking back at the screens of
// earlier prompts, the pointer on pages and list menus, the music's volume.
// It acts only at the waits the program tells of (dos_prompt, read through
// pc::prompt_hint): a page or a list menu. The story sees the keys it knows
// (Enter, ESC, Up, Down) and nothing else from here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "front/reader/history.h"
#include "front/reader/readmarks.h"
#include "front/reader/settings.h"
#include "front/text/narrator.h"
#include "pc/machine.h"

namespace pc::front {

// FluidSynth's own gain, the level of the music at full volume.
constexpr double kFullGain = 0.2;

// The reader's controls, as any front offers them (the window's keys, the
// names in --keys, the page's buttons): Reader::control acts on each.
enum class ReaderControl {
    none,
    hurry,     // on until toggled again or the hurry key let go
    hurry_on,  // held
    hurry_off, // let go
    auto_advance,
    pause_shorter,
    pause_longer,
    back,  // an earlier prompt's screen
    forth, // a later one, at the last back to the story
    mute,
    volume_down,
    volume_up,
    speak,       // reading aloud on or off
    speak_again, // the last page or menu read again
    text_view,   // the window's text view: off, plain, large, off ...
    skip_all,    // hurry passes every page
    skip_read,   // hurry passes the pages read before only
    skip_toggle  // the one or the other
};

class Reader {
  public:
    // A fresh reader for a run. The screens of earlier prompts are kept only
    // with `keep_history` (a run that never looks back need not pay for them).
    void reset(const Settings &settings, bool keep_history);
    // Where the pages read are kept across runs ("" for this run only).
    void keep_read_pages(const std::string &path) { marks_.open(path); }

    // ------------------------------------------------ at the prompts
    // A host's prompt() calls this first. True when it answered the prompt
    // (a key is in the buffer now); the host then returns at once.
    bool at_prompt();
    // While at_prompt answers nothing: the virtual time at which it will (a
    // page turning by itself), UINT64_MAX for none.
    uint64_t due() const;
    // A pointer action waits for the next at_prompt to carry it out.
    bool pending() const { return target_ >= 0; }

    // ------------------------------------------- the reader's input
    // A key for the program: into the buffer, or, while looking back, taken
    // as the way back to the story (Enter on a screen whose prompt has a
    // state: the story goes back to that prompt). False when it was taken.
    bool key(uint16_t word);
    void hurry(bool held); // Ctrl pressed or released
    void toggle_hurry();
    void toggle_auto();
    void back();  // an earlier prompt's screen (Page Up, wheel up)
    void forth(); // a later one, at the last back to the story (Page Down)
    // The pointer, in screen pixels of the emulated picture.
    void point(int x, int y); // moved: over a list entry selects it
    void click(int x, int y); // a page: Enter; a list entry: chosen
    void tap(int x, int y);   // a touch: a list entry chosen, anywhere else Enter
    void right_click();       // ESC
    void volume_up();
    void volume_down();
    void toggle_mute();
    void pause_shorter();
    void pause_longer();
    void toggle_speak();    // reading aloud on or off
    void cycle_text_view(); // off, plain, large
    void set_skip_all(bool all);
    // A few words in the corner for a moment (the watch of --watch).
    void flash(const std::string &text);
    void set_text_delay(int percent); // the typing delay, 25-400 % of the story's
    void set_auto_pause(double seconds);
    void set_volume(int percent); // 0-100, the music no longer muted
    // The window's full screen: switched by on_fullscreen where a window
    // is, else only kept.
    void set_fullscreen(bool on);
    // One of the controls above by its name; none does nothing.
    void control(ReaderControl c);
    // The window's size and mode, kept with the settings.
    void window_changed(int scale, bool fullscreen);

    // ---------------------------------------------- what is shown
    bool hurrying() const { return held_ || toggled_; }
    bool auto_advance() const { return auto_; }
    int looking_back() const { return back_; } // prompts back; 0 at the story
    // What the window shows: the screen as snapshot_screen() has it, or the
    // earlier prompt's while looking back.
    Screen view() const;
    // The corner indicator, one line of text a line; "" when nothing is on.
    std::string indicator() const;
    double gain() const;
    const Settings &settings() const { return settings_; }
    // Seconds a page with `text` bytes waits before it turns by itself.
    double pause(int text) const;

    // Told on changes (set by whoever plays the music, keeps the settings).
    std::function<void(double gain)> on_gain;
    std::function<void(bool hurrying)> on_hurry;
    std::function<void(const Settings &)> on_settings;
    std::function<void(bool fullscreen)> on_fullscreen; // a window that switches

  private:
    void note_prompt();
    bool go_back_to_view();
    void hurry_changed(bool was);
    void changed(bool gain_too);
    int entry_at(int x, int y) const;

    Settings settings_;
    bool keep_history_ = false;
    ScreenHistory history_;
    ReadMarks marks_;
    bool page_read_ = false; // the page waiting now was read in an earlier visit
    uint32_t last_place_ = 0;
    uint64_t history_generation_ = UINT64_MAX;
    uint64_t seen_serial_ = 0;
    uint64_t since_ = 0; // when the current page began to wait
    bool held_ = false, toggled_ = false, auto_ = false;
    int back_ = 0;
    int target_ = -1; // the list entry the pointer asked for
    bool choose_ = false;
    std::chrono::steady_clock::time_point flash_until_{};
    std::string flash_;
    mutable int cached_back_ = 0;
    mutable Screen cached_;
};

// The run's one reader.
Reader &reader();

} // namespace pc::front
