// The MIDI byte log: every MIDI OUT byte with its moment in microseconds.

#include <cinttypes>

#include "front/headless/midilog.h"

namespace pc::front {

bool MidiLog::open(const std::string &path, std::string &error) {
    return out_.open(path, error);
}

void MidiLog::byte(uint64_t time, uint8_t value) {
    if (!out_.stream()) return;
    std::fprintf(out_.stream(), "%" PRIu64 " %02x\n", whole_microseconds(time), value);
}

bool MidiLog::close(std::string &error) {
    if (!out_.stream()) return true;
    return out_.commit(error);
}

} // namespace pc::front
