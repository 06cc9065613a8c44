// The text the program tells it has put on the screen (dos_shown), handed to
// whatever in the front tells it to a reader. Like dos_prompt it is no device
// and no port: it costs no time, and the program sees nothing of it.
#include <utility>

#include "pc/dos.h"
#include "pc/internal.h"
#include "pc/machine.h"

namespace pc {
namespace {
std::vector<TextSink> text_sinks;
} // namespace

void add_text_sink(TextSink sink) {
    text_sinks.push_back(std::move(sink));
}

namespace detail {
void shown_reset() {
    text_sinks.clear();
}
} // namespace detail

} // namespace pc

void dos_shown(const dos_shown_t *shown) {
    if (!shown || pc::text_sinks.empty()) return;
    pc::ShownText text;
    text.kind = shown->kind;
    text.current = shown->current;
    for (int i = 0; i < shown->count; ++i)
        text.lines.emplace_back(shown->lines[i] ? shown->lines[i] : "");
    const uint64_t time = pc::now();
    for (const pc::TextSink &sink : pc::text_sinks)
        sink(time, text);
}
