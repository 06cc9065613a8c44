#include "front/reader/reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "front/host/snapshot.h"
#include "front/reader/bioskeys.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

constexpr auto kFlash = std::chrono::seconds(2); // a changed volume stays in the corner
// Bytes of text that add one auto pause to a page's wait: about a line and
// a half of Korean read in the time an empty page waits.
constexpr double kBytesAPause = 30;

std::string percent(int v) {
    return std::to_string(v) + "%";
}
std::string seconds(double s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%g초", s);
    return buf;
}

} // namespace

Reader &reader() {
    static Reader r;
    return r;
}

void Reader::reset(const Settings &settings, bool keep_history) {
    const auto on_gain_kept = std::move(on_gain);
    const auto on_hurry_kept = std::move(on_hurry);
    const auto on_settings_kept = std::move(on_settings);
    const auto on_fullscreen_kept = std::move(on_fullscreen);
    *this = Reader{};
    settings_ = settings;
    keep_history_ = keep_history;
    set_keeps_states(keep_history);
    pc::set_text_delay(settings.text_delay);
    on_gain = on_gain_kept;
    on_hurry = on_hurry_kept;
    on_settings = on_settings_kept;
    on_fullscreen = on_fullscreen_kept;
}

// A new wait told: its screen goes into the history, its pause starts.
void Reader::note_prompt() {
    const PromptHint &h = prompt_hint();
    if (h.kind == PROMPT_NONE || h.serial == seen_serial_) return;
    seen_serial_ = h.serial;
    since_ = pc::now();
    target_ = -1;
    choose_ = false;
    // Read before this visit? The same page told again (the reader's menu
    // closed over it) keeps what its first telling found.
    if (h.kind == PROMPT_PAGE && (h.place == 0 || h.place != last_place_)) {
        page_read_ = h.place == 0 || marks_.read(h.place);
        marks_.mark(h.place);
    }
    last_place_ = h.kind == PROMPT_PAGE ? h.place : 0;
    // The same picture twice in a row is kept once: looking back always shows
    // a change, and going back to it goes back to the later of the two.
    std::vector<uint8_t> state = take_prompt_state(h.serial);
    if (!keep_history_) return;
    if (history_.size() == 0 || pc::screen_generation() != history_generation_) {
        history_.add(snapshot_screen(), std::move(state));
        history_generation_ = pc::screen_generation();
        cached_back_ = 0;
    } else if (!state.empty()) {
        history_.set_newest_state(std::move(state));
    }
}

// Enter on an earlier prompt's screen: the story goes back to that prompt,
// if the program handed its state. The screens after it are gone; the
// prompt itself comes back when the story waits there again.
bool Reader::go_back_to_view() {
    const std::vector<uint8_t> &state = history_.state_at(static_cast<size_t>(back_));
    if (state.empty()) return false;
    give_back_state(state);
    history_.drop_newest(static_cast<size_t>(back_) + 1);
    history_generation_ = UINT64_MAX;
    back_ = 0;
    cached_back_ = 0;
    since_ = pc::now();
    push_key(kWordResume);
    return true;
}

bool Reader::at_prompt() {
    note_prompt();
    const PromptHint &h = prompt_hint();
    if (h.kind == PROMPT_NONE || back_ > 0) return false;
    if (h.kind == PROMPT_LIST && target_ >= 0) {
        // One step at a time: the menu moves its selection and tells it again.
        if (h.current != target_) {
            push_key(h.current < target_ ? kWordDown : kWordUp);
            return true;
        }
        target_ = -1;
        if (!choose_) return false;
        choose_ = false;
        push_key(kWordEnter);
        return true;
    }
    // Hurry passes the pages read before (all of them with skip-all) and
    // stops at the first one unread: F3's hurry ends there, a held one waits.
    if (h.kind == PROMPT_PAGE && hurrying() && !settings_.skip_all && !page_read_ && toggled_) {
        const bool was = hurrying();
        toggled_ = false;
        hurry_changed(was);
    }
    const bool hurry_passes = hurrying() && (settings_.skip_all || page_read_);
    if (h.kind == PROMPT_PAGE && (hurry_passes || (auto_ && pc::now() >= due()))) {
        push_key(kWordEnter);
        return true;
    }
    return false;
}

double Reader::pause(int text) const {
    return settings_.auto_pause * (1 + std::max(text, 0) / kBytesAPause);
}

uint64_t Reader::due() const {
    const PromptHint &h = prompt_hint();
    if (!auto_ || back_ > 0 || h.kind != PROMPT_PAGE || h.serial != seen_serial_) return UINT64_MAX;
    return since_ + seconds_to_counts(pause(h.text));
}

bool Reader::key(uint16_t word) {
    if (back_ > 0 && (word & 0xFF) == '\r' && go_back_to_view()) return true;
    if (back_ > 0) {
        back_ = 0;
        since_ = pc::now(); // a page waits its whole pause again
        return false;
    }
    push_key(word);
    return true;
}

void Reader::hurry_changed(bool was) {
    if (hurrying() != was && on_hurry) on_hurry(hurrying());
}

void Reader::hurry(bool held) {
    const bool was = hurrying();
    held_ = held;
    if (!held) toggled_ = false; // letting go of hurry ends it, however it began
    hurry_changed(was);
}

void Reader::toggle_hurry() {
    const bool was = hurrying();
    toggled_ = !was;
    if (!toggled_) held_ = false;
    hurry_changed(was);
}

void Reader::toggle_auto() {
    auto_ = !auto_;
    since_ = pc::now();
}

void Reader::back() {
    note_prompt();
    if (prompt_hint().kind == PROMPT_NONE) return;
    if (static_cast<size_t>(back_) + 1 < history_.size()) ++back_;
}

void Reader::forth() {
    if (back_ == 0) return;
    if (--back_ == 0) since_ = pc::now();
}

int Reader::entry_at(int x, int y) const {
    const PromptHint &h = prompt_hint();
    if (h.kind != PROMPT_LIST || h.item_height <= 0 || x < h.left || x > h.right || y < h.item_top)
        return -1;
    const int i = (y - h.item_top) / h.item_height;
    return i < h.count ? i : -1;
}

void Reader::point(int x, int y) {
    if (back_ > 0) return;
    note_prompt();
    const int i = entry_at(x, y);
    if (i >= 0 && !choose_) target_ = i;
}

void Reader::click(int x, int y) {
    if (back_ > 0) {
        key(kWordEnter); // taken: back to the story
        return;
    }
    note_prompt();
    const PromptHint &h = prompt_hint();
    if (h.kind == PROMPT_PAGE) {
        push_key(kWordEnter);
    } else if (const int i = entry_at(x, y); i >= 0) {
        target_ = i;
        choose_ = true;
    }
}

void Reader::tap(int x, int y) {
    if (back_ == 0 && entry_at(x, y) >= 0)
        click(x, y);
    else
        key(kWordEnter);
}

void Reader::right_click() {
    key(kWordEsc);
}

double Reader::gain() const {
    if (settings_.mute) return 0;
    const double v = settings_.volume / 100.0;
    return kFullGain * v * v; // even steps to the ear
}

void Reader::changed(bool gain_too) {
    if (gain_too) {
        flash_ = settings_.mute ? "음소거" : "음량 " + percent(settings_.volume);
        if (on_gain) on_gain(gain());
    }
    flash_until_ = std::chrono::steady_clock::now() + kFlash;
    if (on_settings) on_settings(settings_);
}

void Reader::flash(const std::string &text) {
    flash_ = text;
    flash_until_ = std::chrono::steady_clock::now() + kFlash;
}

void Reader::volume_up() {
    set_volume(settings_.volume + 10);
}

void Reader::volume_down() {
    set_volume(settings_.volume - 10);
}

void Reader::toggle_mute() {
    settings_.mute = !settings_.mute;
    changed(true);
}

void Reader::toggle_speak() {
    settings_.speak = !settings_.speak;
    narrator().set_on(settings_.speak);
    flash_ = settings_.speak ? "소리 내어 읽기" : "소리 내어 읽기 끔";
    changed(false);
}

void Reader::cycle_text_view() {
    settings_.text_view = (settings_.text_view + 1) % (kTextViewLarge + 1);
    static const char *const kNames[] = {"글 보기 끔", "글 보기 보통", "글 보기 크게"};
    flash_ = kNames[settings_.text_view];
    changed(false);
}

void Reader::pause_shorter() {
    set_auto_pause(step_value(kAutoPauses, settings_.auto_pause, -1, false));
}

void Reader::pause_longer() {
    set_auto_pause(step_value(kAutoPauses, settings_.auto_pause, 1, false));
}

void Reader::control(ReaderControl c) {
    switch (c) {
    case ReaderControl::none:
        break;
    case ReaderControl::hurry:
        toggle_hurry();
        break;
    case ReaderControl::hurry_on:
        hurry(true);
        break;
    case ReaderControl::hurry_off:
        hurry(false);
        break;
    case ReaderControl::auto_advance:
        toggle_auto();
        break;
    case ReaderControl::pause_shorter:
        pause_shorter();
        break;
    case ReaderControl::pause_longer:
        pause_longer();
        break;
    case ReaderControl::back:
        back();
        break;
    case ReaderControl::forth:
        forth();
        break;
    case ReaderControl::mute:
        toggle_mute();
        break;
    case ReaderControl::volume_down:
        volume_down();
        break;
    case ReaderControl::volume_up:
        volume_up();
        break;
    case ReaderControl::speak:
        toggle_speak();
        break;
    case ReaderControl::speak_again:
        narrator().again();
        break;
    case ReaderControl::text_view:
        cycle_text_view();
        break;
    case ReaderControl::skip_all:
        set_skip_all(true);
        break;
    case ReaderControl::skip_read:
        set_skip_all(false);
        break;
    case ReaderControl::skip_toggle:
        set_skip_all(!settings_.skip_all);
        break;
    }
}

void Reader::set_text_delay(int scale) {
    settings_.text_delay = std::clamp(scale, 25, 400);
    pc::set_text_delay(settings_.text_delay);
    flash_ = "글자 간격 " + percent(settings_.text_delay);
    changed(false);
}

void Reader::set_auto_pause(double p) {
    settings_.auto_pause = std::clamp(p, kAutoPauses.front(), kAutoPauses.back());
    flash_ = "쉼 " + seconds(settings_.auto_pause);
    changed(false);
}

void Reader::set_volume(int v) {
    settings_.volume = std::clamp(v, 0, 100);
    settings_.mute = false;
    changed(true);
}

void Reader::set_fullscreen(bool on) {
    // The window switches and tells its new mode through window_changed.
    if (on_fullscreen)
        on_fullscreen(on);
    else
        window_changed(settings_.scale, on);
    flash_ = on ? "전체 화면" : "전체 화면 끔";
    flash_until_ = std::chrono::steady_clock::now() + kFlash;
}

void Reader::set_skip_all(bool all) {
    settings_.skip_all = all;
    flash_ = all ? "모두 건너뛰기" : "읽은 것만 건너뛰기";
    changed(false);
}

void Reader::window_changed(int scale, bool fullscreen) {
    if (scale == settings_.scale && fullscreen == settings_.fullscreen) return;
    settings_.scale = scale;
    settings_.fullscreen = fullscreen;
    if (on_settings) on_settings(settings_);
}

Screen Reader::view() const {
    if (back_ == 0) return snapshot_screen();
    if (cached_back_ != back_) {
        cached_ = history_.at(static_cast<size_t>(back_));
        cached_back_ = back_;
    }
    return cached_;
}

std::string Reader::indicator() const {
    std::string s;
    auto line = [&s](const std::string &l) { s += (s.empty() ? "" : "\n") + l; };
    // In Korean, as the story speaks: back, hurry, automatic.
    if (back_ > 0) line("뒤로 " + std::to_string(back_));
    if (hurrying()) line("서두르기");
    if (auto_) line("자동");
    if (!flash_.empty() && std::chrono::steady_clock::now() < flash_until_) line(flash_);
    return s;
}

} // namespace pc::front
