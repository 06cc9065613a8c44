// The reader's own settings, kept per user between runs of the window:
// $XDG_CONFIG_HOME/quonfield-story-kit/settings (~/.config when the variable
// is not set), written on the first change, one "name = value" a line.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace pc::front {

// The window's text view of a page (white on black over the picture).
enum { kTextViewOff = 0, kTextViewPlain = 1, kTextViewLarge = 2 };

// The values a reader steps through: the typing delay's scale in percent,
// the pause of pages that turn by themselves in seconds.
inline constexpr std::array kTextDelays{25, 50, 75, 100, 150, 200, 300, 400};
inline constexpr std::array kAutoPauses{0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};

// The value after `now` in the rising `values` (`step` 1) or before it (-1);
// a value between two of them steps to the nearer one on that side. Past the
// last (or before the first) it stays there, or with `wrap` goes round.
template <typename T, size_t N>
T step_value(const std::array<T, N> &values, T now, int step, bool wrap) {
    if (step > 0) {
        for (T v : values)
            if (v > now) return v;
        return wrap ? values.front() : values.back();
    }
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (*it < now) return *it;
    return wrap ? values.back() : values.front();
}

struct Settings {
    int volume = 100;      // music volume in percent, 0-100 in steps of 10
    bool mute = false;     // music silenced
    double auto_pause = 1; // seconds an empty page waits when pages turn by themselves
    int scale = 2;         // window size: screen pixels a machine pixel, 1-8
    bool fullscreen = false;
    bool speak = false;    // read the text aloud
    int text_view = 0;     // the page's text over the picture: kTextViewOff, Plain or Large
    int text_delay = 100;  // the typing delay of a talking message, percent: 25-400
    bool skip_all = false; // hurry passes unread pages too, not only those read before
    bool operator==(const Settings &) const = default;
};

// The file's path, or "" when neither XDG_CONFIG_HOME nor HOME tells a folder.
std::string settings_path();

// Reads the file at `path` into `settings`. A missing file leaves the
// defaults and is no error; a damaged one (a line not understood, a value out
// of range) or anything but a regular file of a few lines leaves the defaults
// too, returns false and says why in `error`, naming the line but quoting
// nothing of it. It never waits on a FIFO or a device.
bool load_settings(const std::string &path, Settings &settings, std::string &error);

// Writes the settings that differ between `was` (what this run read, or last
// wrote) and `now` into the file, its folder made if missing. The folder is
// locked meanwhile, the file read again, and only those settings' lines
// change: what another window wrote meanwhile, comments and the names of a
// later version stay. The new text goes to a file made exclusively beside it
// (never through a link) and renamed into place. A file that is there but is
// no settings file is left as it is. False with the reason in `error`.
bool save_settings(const std::string &path, const Settings &was, const Settings &now,
                   std::string &error);
// The same with every setting written, as a first save does.
bool save_settings(const std::string &path, const Settings &settings, std::string &error);

} // namespace pc::front
