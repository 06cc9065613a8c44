// The reader's settings as the program's menu of them shows them: each a
// line in Johab as the player draws it, stepped one value on or back
// through the reader's own setters, so that a change is kept as one made
// with a key (Reader::on_settings).
#pragma once

#include <string>

#include "front/reader/reader.h"

namespace pc::front {

// The settings in the menu's order: the typing delay, the pause of pages
// that turn by themselves, what hurry passes, the volume, full screen.
enum { kSettingTextDelay, kSettingAutoPause, kSettingSkip, kSettingVolume, kSettingFullscreen };
constexpr int kSettingCount = kSettingFullscreen + 1;
// The columns of every line: the widest, "건너뛰기  읽은 것만".
constexpr size_t kSettingColumns = 19;

// Setting `i` as a menu line (ASCII and Johab), its name in a column of its
// own and then its value, blanks after it to kSettingColumns; "" for no
// such setting.
std::string setting_line(const Settings &settings, int i);
// Setting `i` one value on (`step` 1) or back (-1); with `wrap` past the last
// value to the first and before the first to the last, else it stays there.
void step_setting(Reader &reader, int i, int step, bool wrap);

} // namespace pc::front
