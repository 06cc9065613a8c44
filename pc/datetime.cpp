// The DOS date and time of day: the moment the machine was started (the
// host's local time in a window, a fixed moment headless) plus the virtual
// time since then.

#include <ctime>

#include "pc/internal.h"

namespace {

// Seconds since 1970 on the machine's own clock (local time, no zone).
time_t clock_seconds() {
    pc::detail::platform_call(0);
    return static_cast<time_t>(pc::config().clock_origin +
                               static_cast<long long>(pc::now() / pc::kTimerHz));
}

struct tm broken_down(time_t t) {
    struct tm tm {};
    gmtime_r(&t, &tm);
    return tm;
}

} // namespace

void dos_getdate(struct dosdate_t *date) {
    struct tm tm = broken_down(clock_seconds());
    date->day = static_cast<uint8_t>(tm.tm_mday);
    date->month = static_cast<uint8_t>(tm.tm_mon + 1);
    date->year = static_cast<uint16_t>(tm.tm_year + 1900);
    date->dayofweek = static_cast<uint8_t>(tm.tm_wday);
}

void dos_gettime(struct dostime_t *time) {
    struct tm tm = broken_down(clock_seconds());
    time->hour = static_cast<uint8_t>(tm.tm_hour);
    time->minute = static_cast<uint8_t>(tm.tm_min);
    time->second = static_cast<uint8_t>(tm.tm_sec);
    time->hsecond = static_cast<uint8_t>(pc::now() % pc::kTimerHz * 100 / pc::kTimerHz);
}
