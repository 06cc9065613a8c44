#include "front/reader/settings.h"
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

namespace pc::front {
namespace {

constexpr double kMinPause = 0.25, kMaxPause = 8;
constexpr std::uintmax_t kMaxFileSize = 64 * 1024; // a settings file is a few lines

std::string trim(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool whole_number(const std::string &s, long lo, long hi, long &out) {
    if (s.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// One "name = value" line into `s`; false when the value is not valid. Names
// this version does not know are passed over, for files of later versions.
bool apply(const std::string &name, const std::string &value, Settings &s) {
    long n = 0;
    if (name == "volume") {
        if (!whole_number(value, 0, 100, n)) return false;
        s.volume = static_cast<int>((n + 5) / 10 * 10);
    } else if (name == "mute") {
        if (!whole_number(value, 0, 1, n)) return false;
        s.mute = n != 0;
    } else if (name == "auto-pause") {
        char *end = nullptr;
        errno = 0;
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v < kMinPause ||
            v > kMaxPause)
            return false;
        s.auto_pause = v;
    } else if (name == "scale") {
        if (!whole_number(value, 1, 8, n)) return false;
        s.scale = static_cast<int>(n);
    } else if (name == "fullscreen") {
        if (!whole_number(value, 0, 1, n)) return false;
        s.fullscreen = n != 0;
    } else if (name == "speak") {
        if (!whole_number(value, 0, 1, n)) return false;
        s.speak = n != 0;
    } else if (name == "text-view") {
        if (!whole_number(value, kTextViewOff, kTextViewLarge, n)) return false;
        s.text_view = static_cast<int>(n);
    } else if (name == "text-delay") {
        if (!whole_number(value, 25, 400, n)) return false;
        s.text_delay = static_cast<int>(n);
    } else if (name == "skip-all") {
        if (!whole_number(value, 0, 1, n)) return false;
        s.skip_all = n != 0;
    }
    return true;
}

// The settings in the order a new file lists them, each with its value as
// the file writes it.
struct Field {
    const char *name;
    std::string (*text)(const Settings &);
};
std::string number_text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
const Field kFields[] = {
    {"volume", [](const Settings &s) { return std::to_string(s.volume); }},
    {"mute", [](const Settings &s) { return std::string(s.mute ? "1" : "0"); }},
    {"auto-pause", [](const Settings &s) { return number_text(s.auto_pause); }},
    {"scale", [](const Settings &s) { return std::to_string(s.scale); }},
    {"fullscreen", [](const Settings &s) { return std::string(s.fullscreen ? "1" : "0"); }},
    {"speak", [](const Settings &s) { return std::string(s.speak ? "1" : "0"); }},
    {"text-view", [](const Settings &s) { return std::to_string(s.text_view); }},
    {"text-delay", [](const Settings &s) { return std::to_string(s.text_delay); }},
    {"skip-all", [](const Settings &s) { return std::string(s.skip_all ? "1" : "0"); }},
};

const char kHeader[] = "# Quonfield Story Kit: the reader's settings, written by the window\n";

// The file's text, read without waiting (a FIFO or a device is no settings
// file, nor is anything else but a regular file of a few lines). `exists`
// is false, with no error, when there is no file. The reason never quotes
// the file: it may be anything a link points to.
bool read_text(const std::string &path, std::string &text, bool &exists, std::string &error) {
    exists = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        exists = true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    exists = true;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize) {
        close(fd);
        error = path + _(": not a settings file");
        return false;
    }
    text.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxFileSize) {
            close(fd);
            error = path + _(": not a settings file");
            return false;
        }
    }
    close(fd);
    return true;
}

// The lines of `text`, without their newlines.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One line's name and value; false for a blank line or a comment.
bool setting_line(const std::string &line, std::string &name, std::string &value) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') return false;
    const size_t eq = text.find('=');
    name = eq == std::string::npos ? text : trim(text.substr(0, eq));
    value = eq == std::string::npos ? "" : trim(text.substr(eq + 1));
    if (eq == std::string::npos) name.clear();
    return true;
}

// The settings of `text` into `read`; false with the line at fault in
// `error`, named by its number and, for a setting of this version, by the
// setting's name (the names are ours; the rest of the line is not quoted).
bool parse(const std::string &path, const std::string &text, Settings &read, std::string &error) {
    const std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name, value;
        if (!setting_line(lines[i], name, value)) continue;
        const std::string where = path + ":" + std::to_string(i + 1) + ": ";
        if (name.empty()) {
            error = where + _("not a \"name = value\" line");
            return false;
        }
        if (!apply(name, value, read)) {
            for (const Field &f : kFields)
                if (name == f.name)
                    error = where + _("the value of ") + f.name + _(" is out of range");
            return false;
        }
    }
    return true;
}

// The folder of the settings, locked against the other windows' writes for
// as long as the descriptor stays open; -1 with `error` set.
int lock_folder(const std::filesystem::path &folder, std::string &error) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = _("cannot open ") + folder.string() + ": " + std::strerror(errno);
        return -1;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error = _("cannot lock ") + folder.string() + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Writes `text` to a new file beside `path`, made exclusively under a name
// nobody can foresee (never through a link planted there), and renames it
// over `path`.
bool replace_file(const std::string &path, const std::string &text, std::string &error) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = _("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int err = done == text.size() ? 0 : errno != 0 ? errno : EIO;
    if (close(fd) != 0 || err != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = err != 0 ? err : errno;
        unlink(temp.c_str());
        error = _("cannot write ") + path + ": " + std::strerror(why);
        return false;
    }
    return true;
}

// The file's text with the settings of `changed` set to their values in `s`:
// a line of such a setting takes the new value, every other line (comments,
// names of later versions) stays as it was, and a setting the file lacks is
// added at its end.
std::string merged(const std::string &old, const Settings &s, const bool *changed) {
    std::string out;
    bool written[std::size(kFields)] = {};
    for (const std::string &line : lines_of(old)) {
        std::string name, value;
        size_t k = std::size(kFields);
        if (setting_line(line, name, value))
            for (size_t f = 0; f < std::size(kFields); ++f)
                if (changed[f] && name == kFields[f].name) k = f;
        if (k == std::size(kFields)) {
            out += line + "\n";
            continue;
        }
        out += std::string(kFields[k].name) + " = " + kFields[k].text(s) + "\n";
        written[k] = true;
    }
    for (size_t f = 0; f < std::size(kFields); ++f)
        if (changed[f] && !written[f])
            out += std::string(kFields[f].name) + " = " + kFields[f].text(s) + "\n";
    return out;
}

bool save_fields(const std::string &path, const Settings &s, const bool *changed,
                 std::string &error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    fs::create_directories(folder, ec);
    if (ec) {
        error = _("cannot make ") + folder.string() + ": " + ec.message();
        return false;
    }
    const int lock = lock_folder(folder, error);
    if (lock < 0) return false;
    // Under the lock: what the file holds now, another window's changes too.
    std::string old;
    bool exists = false;
    Settings read;
    bool ok = read_text(path, old, exists, error) && parse(path, old, read, error);
    if (!ok && exists) error += _(" (the settings are not written over it; mend or remove it)");
    if (ok) {
        bool all[std::size(kFields)];
        std::fill(std::begin(all), std::end(all), true);
        ok = replace_file(path, merged(exists ? old : kHeader, s, exists ? changed : all), error);
    }
    close(lock);
    return ok;
}

} // namespace

std::string settings_path() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.config";
    }
    return base + "/quonfield-story-kit/settings";
}

bool load_settings(const std::string &path, Settings &settings, std::string &error) {
    settings = Settings{};
    std::string text;
    bool exists = false;
    if (!read_text(path, text, exists, error)) return false;
    if (!exists) return true;
    Settings read;
    if (!parse(path, text, read, error)) return false;
    settings = read;
    return true;
}

bool save_settings(const std::string &path, const Settings &s, std::string &error) {
    bool all[std::size(kFields)];
    std::fill(std::begin(all), std::end(all), true);
    return save_fields(path, s, all, error);
}

bool save_settings(const std::string &path, const Settings &was, const Settings &now,
                   std::string &error) {
    bool changed[std::size(kFields)];
    for (size_t f = 0; f < std::size(kFields); ++f)
        changed[f] = kFields[f].text(was) != kFields[f].text(now);
    return save_fields(path, now, changed, error);
}

} // namespace pc::front
