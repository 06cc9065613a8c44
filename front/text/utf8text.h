// The text the program shows (pc::ShownText, Johab as drawn), turned into
// UTF-8 for whatever tells it to a reader: a log, speech, the clipboard, a
// web page's live region.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc::front {

// Johab and ASCII bytes as the player draws them, in UTF-8. A byte pair that
// is no Johab character becomes U+FFFD, so a reader hears that something is
// there; control bytes are dropped.
std::string johab_to_utf8(const std::string &johab);

struct Utf8Text {
    int kind = 0; // SHOWN_PAGE ... of pc/dos.h
    int current = 0;
    std::vector<std::string> lines;
};
Utf8Text to_utf8(const ShownText &text);

// The kind's word in logs and for speech: "page", "list", "select",
// "notice", "caption".
const char *shown_kind_name(int kind);

// What a reader hears of it: a page's or notice's lines; for a list all the
// entries with the selected one first; for a selection its entry alone.
std::string spoken_text(const Utf8Text &text);

} // namespace pc::front
