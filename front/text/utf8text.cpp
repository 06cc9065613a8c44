// The shown text in UTF-8: ASCII as it stands, each two-byte Johab character
// converted alone, so one bad pair costs one replacement character and the
// rest of the line still reads.

#include "front/text/utf8text.h"

#include "front/text/johab_char.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

std::string johab_to_utf8(const std::string &johab) {
    std::string out;
    size_t i = 0;
    while (i < johab.size()) {
        const unsigned char c = static_cast<unsigned char>(johab[i]);
        if (c < 0x80) {
            // Tab is the one control byte kept; the others vanish without a replacement character.
            if (c >= 0x20 || c == '\t') out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte at the end of the line is paired with 0; i then passes the size and the loop
        // ends.
        const auto trail = static_cast<uint8_t>(i + 1 < johab.size() ? johab[i + 1] : 0);
        if (!johab_char_to_utf8(c, trail, out)) out += kReplacement;
        i += 2;
    }
    return out;
}

// Lines stay one to one, even when empty, so `current` still indexes the same entry.
Utf8Text to_utf8(const ShownText &text) {
    Utf8Text t;
    t.kind = text.kind;
    t.current = text.current;
    for (const std::string &line : text.lines)
        t.lines.push_back(johab_to_utf8(line));
    return t;
}

const char *shown_kind_name(int kind) {
    switch (kind) {
    case SHOWN_PAGE:
        return "page";
    case SHOWN_LIST:
        return "list";
    case SHOWN_SELECTION:
        return "select";
    case SHOWN_NOTICE:
        return "notice";
    case SHOWN_CAPTION:
        return "caption";
    default:
        return "text";
    }
}

// A list {A, B, C} with current 1 gives B, A, C, a line each. With current out of range a list is
// read in its own order and a selection gives an empty string, for which Narrator::say only stops
// the speech.
std::string spoken_text(const Utf8Text &text) {
    const bool list = text.kind == SHOWN_LIST || text.kind == SHOWN_SELECTION;
    const bool selected =
        list && text.current >= 0 && static_cast<size_t>(text.current) < text.lines.size();
    if (text.kind == SHOWN_SELECTION) return selected ? text.lines[text.current] : std::string();
    std::string said;
    // Skips empty lines and puts the newline between entries, so none leads or trails.
    auto add = [&said](const std::string &line) {
        if (line.empty()) return;
        if (!said.empty()) said += '\n';
        said += line;
    };
    if (selected) add(text.lines[text.current]);
    // The selected entry is left out by index, not by its text, so another entry with the same
    // words is still read.
    for (size_t i = 0; i < text.lines.size(); ++i)
        if (!selected || static_cast<int>(i) != text.current) add(text.lines[i]);
    return said;
}

} // namespace pc::front
