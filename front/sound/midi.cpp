#include "front/sound/midi.h"

namespace pc::front {
namespace {

// Data bytes after a status byte.
int data_length(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0: // program change
    case 0xD0: // channel pressure
        return 1;
    case 0xF0:
        switch (status) {
        case 0xF1: // time code quarter frame
        case 0xF3: // song select
            return 1;
        case 0xF2: // song position
            return 2;
        default:
            return 0;
        }
    default:
        return 2;
    }
}

} // namespace

bool MidiParser::feed(uint64_t time, uint8_t byte, MidiEvent &out) {
    if (byte >= 0xF8) return false; // real-time: no effect on anything around it

    if (byte == 0xF0) {
        in_sysex_ = true;
        sysex_overflow_ = false;
        sysex_.clear();
        status_ = 0;
        return false;
    }
    if (byte == 0xF7) {
        if (!in_sysex_) return false;
        in_sysex_ = false;
        if (sysex_overflow_) return false;
        out = MidiEvent{time, 0xF0, 0, 0, sysex_};
        return true;
    }
    if (byte & 0x80) {
        in_sysex_ = false; // an unterminated exclusive message is abandoned
        status_ = byte;
        needed_ = data_length(byte);
        have_ = 0;
        if (byte >= 0xF0 && needed_ == 0)
            status_ = 0; // tune request and undefined codes: nothing follows
        return false;
    }

    if (in_sysex_) {
        if (sysex_.size() < kMaxSysex)
            sysex_.push_back(byte);
        else
            sysex_overflow_ = true;
        return false;
    }
    if (status_ == 0) return false; // stray data byte
    data_[have_++] = byte;
    if (have_ < needed_) return false;
    have_ = 0;
    if (status_ >= 0xF0) {
        status_ = 0; // system common messages carry no running status
        return false;
    }
    out = MidiEvent{time, status_, data_[0], needed_ == 2 ? data_[1] : uint8_t{0}, {}};
    return true;
}

std::vector<MidiEvent> parse_midi(const std::vector<TimedByte> &bytes) {
    std::vector<MidiEvent> events;
    MidiParser parser;
    MidiEvent event;
    for (const TimedByte &b : bytes)
        if (parser.feed(b.time, b.byte, event)) events.push_back(std::move(event));
    return events;
}

} // namespace pc::front
