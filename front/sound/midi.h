// MIDI OUT bytes, as they leave the interface, gathered into messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::front {

// One complete message. Channel messages keep their status and data bytes;
// a system exclusive message has status 0xF0 and its bytes between F0 and F7
// in `sysex`. `time` is the time stamp of the byte that completed it.
struct MidiEvent {
    uint64_t time = 0;
    uint8_t status = 0;
    uint8_t data1 = 0, data2 = 0;
    std::vector<uint8_t> sysex;

    bool operator==(const MidiEvent &) const = default;
};

// The receiving side of a MIDI cable: status and data bytes, running status,
// system exclusive up to F7 (another status byte abandons it), real-time
// bytes (F8-FF) passed over wherever they fall, system common messages
// consumed and dropped. Data bytes with no status before them are dropped.
class MidiParser {
  public:
    // Longest system exclusive message kept; a longer one is dropped whole.
    static constexpr size_t kMaxSysex = 4096;

    // Takes one byte; true when it completed a message, which is then in `out`.
    bool feed(uint64_t time, uint8_t byte, MidiEvent &out);

  private:
    uint8_t status_ = 0; // running status (channel message), or a system common one
    int needed_ = 0;     // data bytes the current message takes
    int have_ = 0;       // data bytes collected
    uint8_t data_[2] = {};
    bool in_sysex_ = false;
    bool sysex_overflow_ = false;
    std::vector<uint8_t> sysex_;
};

// A whole stream of time-stamped bytes gathered into messages.
struct TimedByte {
    uint64_t time;
    uint8_t byte;
};
std::vector<MidiEvent> parse_midi(const std::vector<TimedByte> &bytes);

} // namespace pc::front
