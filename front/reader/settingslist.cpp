#include "front/reader/settingslist.h"

#include <array>
#include <cstdio>

namespace pc::front {
namespace {

// The names in Johab, each padded to the same ten columns: "글자 간격"
// (the typing delay), "자동 넘김" (pages turning by themselves), "건너뛰기"
// (skipping), "음량" (volume), "전체 화면" (full screen).
const char *const kNames[kSettingCount] = {
    "\x8b\x69\xb8\x61\x20\x88\x65\x89\x62 ", "\xb8\x61\x95\xb7\x20\x90\xf1\x8b\xb1 ",
    "\x88\xe5\x90\xe1\x9a\xe1\x8b\xa1  ", "\xb7\x71\x9c\xb7      ",
    "\xb8\xe5\xc1\x41\x20\xd1\xc1\xa1\x65 "};
// The values' words: "초" (seconds), "읽은 것만" (the pages read only),
// "모두" (all), "음소거" (muted), "끔" (off), "켬" (on).
const char kSeconds[] = "\xc1\xa1";
const char kReadOnly[] = "\xb7\xaa\xb7\x65\x20\x88\xf5\xa0\x65";
const char kAll[] = "\xa1\xa1\x96\x81";
const char kMuted[] = "\xb7\x71\xad\xa1\x88\xe1";
const char kOff[] = "\x8f\x71";
const char kOn[] = "\xc5\x71";

constexpr std::array kVolumes{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
constexpr std::array kTwo{0, 1};

std::string number(const char *format, double v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string value_line(const Settings &s, int i) {
    switch (i) {
    case kSettingTextDelay:
        return kNames[i] + number("%g%%", s.text_delay);
    case kSettingAutoPause:
        return kNames[i] + number("%g", s.auto_pause) + kSeconds;
    case kSettingSkip:
        return std::string(kNames[i]) + (s.skip_all ? kAll : kReadOnly);
    case kSettingVolume:
        return kNames[i] + (s.mute ? std::string(kMuted) : number("%g%%", s.volume));
    case kSettingFullscreen:
        return std::string(kNames[i]) + (s.fullscreen ? kOn : kOff);
    default:
        return "";
    }
}

} // namespace

std::string setting_line(const Settings &s, int i) {
    std::string line = value_line(s, i);
    // All as wide as the widest, so that the menu's box keeps its size as
    // the values change.
    if (!line.empty() && line.size() < kSettingColumns) line.resize(kSettingColumns, ' ');
    return line;
}

void step_setting(Reader &r, int i, int step, bool wrap) {
    const Settings &s = r.settings();
    switch (i) {
    case kSettingTextDelay:
        r.set_text_delay(step_value(kTextDelays, s.text_delay, step, wrap));
        break;
    case kSettingAutoPause:
        r.set_auto_pause(step_value(kAutoPauses, s.auto_pause, step, wrap));
        break;
    case kSettingSkip:
        r.set_skip_all(step_value(kTwo, s.skip_all ? 1 : 0, step, wrap) == 1);
        break;
    case kSettingVolume:
        r.set_volume(step_value(kVolumes, s.volume, step, wrap));
        break;
    case kSettingFullscreen:
        r.set_fullscreen(step_value(kTwo, s.fullscreen ? 1 : 0, step, wrap) == 1);
        break;
    default:
        break;
    }
}

} // namespace pc::front
