// The MIDI byte log: every MIDI OUT byte with its moment in microseconds.

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "pc/front/platform.h"

namespace pc::front {

MidiLog::~MidiLog() {
    if (file_) std::fclose(file_);
}

bool MidiLog::open(const std::string &path, std::string &error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

void MidiLog::byte(uint64_t time, uint8_t value) {
    if (!file_) return;
    // Whole microseconds, rounded down; exact in 64 bits for years of time.
    uint64_t us = time / kTimerHz * 1000000 + time % kTimerHz * 1000000 / kTimerHz;
    std::fprintf(file_, "%" PRIu64 " %02x\n", us, value);
}

bool MidiLog::close(std::string &error) {
    if (!file_) return true;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) error = "cannot write '" + path_ + "'";
    return ok;
}

} // namespace pc::front
