// The MIDI byte log of --midi-log.
#pragma once

#include <cstdint>
#include <string>

#include "front/host/output.h"
#include "pc/machine.h"

namespace pc::front {

// Virtual time in whole microseconds, rounded down: the MIDI log's time
// stamps. Exact in 64 bits for years of time.
constexpr uint64_t whole_microseconds(uint64_t counts) {
    return counts / kTimerHz * 1000000 + counts % kTimerHz * 1000000 / kTimerHz;
}

// One line per MIDI OUT byte: the time in microseconds and the byte in two
// lower-case hex digits, "1234567 90".
class MidiLog {
  public:
    bool open(const std::string &path, std::string &error);
    void byte(uint64_t time, uint8_t value);
    bool close(std::string &error);

  private:
    OutputFile out_; // its stream is null while no log is open
};

} // namespace pc::front
