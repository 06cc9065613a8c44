// Johab to UTF-8 through glibc's iconv, which knows the Johab character set
// (Hangul syllables, jamo, the symbols and hanja of its two-byte range).

#include <iconv.h>

#include <cerrno>

#include "front/text/utf8text.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

// One converter for the whole run; iconv keeps no state between two calls
// for a stateless encoding once reset.
iconv_t johab_converter() {
    static iconv_t cd = iconv_open("UTF-8", "JOHAB");
    return cd;
}

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

std::string johab_to_utf8(const std::string &johab) {
    std::string out;
    iconv_t cd = johab_converter();
    size_t i = 0;
    while (i < johab.size()) {
        const unsigned char c = static_cast<unsigned char>(johab[i]);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t') out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A two-byte character: converted alone, so one bad pair costs one
        // replacement and the rest of the line still reads.
        char in[2] = {johab[i], i + 1 < johab.size() ? johab[i + 1] : '\0'};
        char buf[8];
        char *inp = in, *outp = buf;
        size_t inleft = 2, outleft = sizeof buf;
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (cd != reinterpret_cast<iconv_t>(-1) &&
            iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && inleft == 0)
            out.append(buf, static_cast<size_t>(outp - buf));
        else
            out += kReplacement;
        i += 2;
    }
    return out;
}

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

std::string spoken_text(const Utf8Text &text) {
    const bool list = text.kind == SHOWN_LIST || text.kind == SHOWN_SELECTION;
    const bool selected =
        list && text.current >= 0 && static_cast<size_t>(text.current) < text.lines.size();
    if (text.kind == SHOWN_SELECTION) return selected ? text.lines[text.current] : std::string();
    std::string said;
    auto add = [&said](const std::string &line) {
        if (line.empty()) return;
        if (!said.empty()) said += '\n';
        said += line;
    };
    if (selected) add(text.lines[text.current]);
    for (size_t i = 0; i < text.lines.size(); ++i)
        if (!selected || static_cast<int>(i) != text.current) add(text.lines[i]);
    return said;
}

} // namespace pc::front
