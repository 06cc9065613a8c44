// What is read aloud of each text shown: a page, a notice or a caption whole;
// a list with its selected entry first; a moved selection as its entry alone.
// A new page or selection cuts off what is being said.

#include "front/text/narrator.h"

#include "pc/dos.h"

namespace pc::front {

void Narrator::set_speaker(std::unique_ptr<Speaker> speaker) {
    if (speaker_) speaker_->stop();
    speaker_ = std::move(speaker);
}

void Narrator::set_on(bool on) {
    on_ = on;
    if (on && !speaker_ && opener_) {
        speaker_ = opener_();
        opener_ = nullptr; // tried once: without a service one line on stderr is enough
    }
    if (!on && speaker_) speaker_->stop();
}

void Narrator::shown(const ShownText &text) {
    Utf8Text t = to_utf8(text);
    const std::string said = spoken_text(t);
    // A selection is remembered with its list, so that "again" reads the
    // whole menu, the new selection first.
    if (t.kind == SHOWN_SELECTION) {
        t.kind = SHOWN_LIST;
        last_ = spoken_text(t);
    } else {
        last_ = said;
    }
    say(said);
}

void Narrator::again() {
    say(last_);
}

void Narrator::say(const std::string &utf8) {
    if (!on_ || !speaker_) return;
    speaker_->stop();
    if (!utf8.empty()) speaker_->say(utf8);
}

Narrator &narrator() {
    static Narrator n;
    return n;
}

} // namespace pc::front
