// The text log: one heading line an event (time in seconds, the kind and, for
// a list, the selected entry), then its lines, each after "| ".

#include <cinttypes>

#include "front/headless/midilog.h"
#include "front/text/textlog.h"
#include "front/text/utf8text.h"
#include "pc/dos.h"

namespace pc::front {

bool TextLog::open(const std::string &path, std::string &error) {
    return out_.open(path, error);
}

void TextLog::shown(uint64_t time, const ShownText &text) {
    FILE *f = out_.stream();
    if (!f) return;
    const Utf8Text t = to_utf8(text);
    const uint64_t us = whole_microseconds(time);
    std::fprintf(f, "%" PRIu64 ".%06" PRIu64 " %s", us / 1000000, us % 1000000,
                 shown_kind_name(t.kind));
    if (t.kind == SHOWN_LIST || t.kind == SHOWN_SELECTION) std::fprintf(f, " %d", t.current);
    std::fputc('\n', f);
    if (t.kind == SHOWN_SELECTION) {
        if (t.current >= 0 && static_cast<size_t>(t.current) < t.lines.size())
            std::fprintf(f, "| %s\n", t.lines[t.current].c_str());
        return;
    }
    for (const std::string &line : t.lines)
        std::fprintf(f, "| %s\n", line.c_str());
}

bool TextLog::close(std::string &error) {
    if (!out_.stream()) return true;
    return out_.commit(error);
}

} // namespace pc::front
