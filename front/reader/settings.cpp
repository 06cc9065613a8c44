#include "front/reader/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    }
    return true;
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
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    if (!std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > kMaxFileSize || ec) {
        error = path + ": not a settings file";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    Settings read;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos ||
            !apply(trim(text.substr(0, eq)), trim(text.substr(eq + 1)), read)) {
            error = path + ":" + std::to_string(number) + ": '" + text + "' is not understood";
            return false;
        }
    }
    settings = read;
    return true;
}

bool save_settings(const std::string &path, const Settings &s, std::string &error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return false;
    }
    std::ostringstream text;
    text << "# Quonfield Story Kit: the reader's settings, written by the window\n"
         << "volume = " << s.volume << "\n"
         << "mute = " << (s.mute ? 1 : 0) << "\n"
         << "auto-pause = " << s.auto_pause << "\n"
         << "scale = " << s.scale << "\n"
         << "fullscreen = " << (s.fullscreen ? 1 : 0) << "\n";
    const std::string temp = path + ".part" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text.str();
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            error = "cannot write " + path;
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace pc::front
