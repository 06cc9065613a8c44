// The reader's own settings, kept per user between runs of the window:
// $XDG_CONFIG_HOME/quonfield-story-kit/settings (~/.config when the variable
// is not set), written on the first change, one "name = value" a line.
#pragma once

#include <string>

namespace pc::front {

struct Settings {
    int volume = 100;      // music volume in percent, 0-100 in steps of 10
    bool mute = false;     // music silenced
    double auto_pause = 1; // seconds an empty page waits when pages turn by themselves
    int scale = 2;         // window size: screen pixels a machine pixel, 1-8
    bool fullscreen = false;
    bool operator==(const Settings &) const = default;
};

// The file's path, or "" when neither XDG_CONFIG_HOME nor HOME tells a folder.
std::string settings_path();

// Reads the file at `path` into `settings`. A missing file leaves the
// defaults and is no error; a damaged one (a line not understood, a value out
// of range) leaves the defaults too, returns false and says why in `error`.
bool load_settings(const std::string &path, Settings &settings, std::string &error);

// Writes the settings (its folder made if missing) through a temporary file
// renamed into place; false with the reason in `error`.
bool save_settings(const std::string &path, const Settings &settings, std::string &error);

} // namespace pc::front
