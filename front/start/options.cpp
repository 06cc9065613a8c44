// The platform options every graphical program takes before its own
// arguments. A small parser of our own: the options end at the first argument
// that is not one, so a program's arguments never collide with ours.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "front/headless/headless.h"
#include "front/start/options.h"

// dos_program_options: the program's own list, or the empty default of
// program_options.cpp. Only declared here: a compiler that saw the default's
// contents in this file could take them for the list the program gives.

namespace pc::front {
namespace {

enum class Opt {
    headless,
    keys,
    snap,
    max_time,
    wav,
    midi_log,
    soundfont,
    no_sound,
    adapter,
    mpu,
    heap,
    scale,
    fullscreen,
    dir,
    help,
    version,
    fail_alloc
};

struct OptionSpec {
    const char *name;
    Opt opt;
    bool takes_value;
    const char *value_name;
    const char *help;
    bool testing = false; // listed apart in --help, under "for testing"
};

constexpr OptionSpec kOptions[] = {
    {"--headless", Opt::headless, false, "", "no window; time runs as fast as the host can go"},
    {"--keys", Opt::keys, true, "LIST", "scripted keys (headless), e.g. \"ENTER DOWN @2.5 ESC\""},
    {"--snap", Opt::snap, true, "DIR",
     "DIR/0001.png ...: the screen at each key given at a prompt, and at the end"},
    {"--max-time", Opt::max_time, true, "SECONDS",
     "end the run after this much virtual time (status 4)"},
    {"--wav", Opt::wav, true, "FILE", "render the music offline into a WAV file"},
    {"--midi-log", Opt::midi_log, true, "FILE",
     "one line per MIDI OUT byte: microseconds and hex byte"},
    {"--soundfont", Opt::soundfont, true, "FILE", "General MIDI soundfont for the music"},
    {"--no-sound", Opt::no_sound, false, "", "no live sound"},
    {"--adapter", Opt::adapter, true, "KIND",
     "display adapter: vga ega ega64 egamono hercules none"},
    {"--mpu", Opt::mpu, true, "PORT", "MPU-401 base port: 330 320 none"},
    {"--heap", Opt::heap, true, "BYTES", "size of the far heap"},
    {"--scale", Opt::scale, true, "N", "window size: N screen pixels a machine pixel (1-8)"},
    {"--fullscreen", Opt::fullscreen, false, "", "start full screen"},
    {"-C", Opt::dir, true, "DIR", "run in that folder"},
    {"--help", Opt::help, false, "", "print the usage and these options"},
    {"--version", Opt::version, false, "", "print the version"},
    {"--fail-alloc", Opt::fail_alloc, true, "N",
     "make the Nth far-heap allocation fail (0: none); report the allocations at exit", true},
};

const OptionSpec *find(const std::string &name) {
    for (const auto &option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

bool parse_number(const std::string &s, double &out) {
    if (s.empty()) return false;
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_integer(const std::string &s, long long max, long long &out) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > max) return false;
    out = v;
    return true;
}

// Stores one option's value; false with `error` set when it is not valid.
bool apply(const OptionSpec &option, const std::string &value, Options &o, std::string &error) {
    auto bad = [&](const char *what) {
        error = std::string("bad value '") + value + "' for " + option.name + ": " + what;
        return false;
    };
    switch (option.opt) {
    case Opt::headless:
        o.headless = true;
        break;
    case Opt::no_sound:
        o.no_sound = true;
        break;
    case Opt::fullscreen:
        o.fullscreen = true;
        o.fullscreen_given = true;
        break;
    case Opt::keys:
        o.keys = value;
        o.keys_given = true;
        break;
    case Opt::snap:
        if (value.empty()) return bad("a folder name is needed");
        o.snap_dir = value;
        break;
    case Opt::max_time: {
        double v;
        if (!parse_number(value, v) || v < 0) return bad("seconds, 0 or more");
        o.max_time = v;
        break;
    }
    case Opt::wav:
        if (value.empty()) return bad("a file name is needed");
        o.wav = value;
        break;
    case Opt::midi_log:
        if (value.empty()) return bad("a file name is needed");
        o.midi_log = value;
        break;
    case Opt::soundfont:
        if (value.empty()) return bad("a file name is needed");
        o.soundfont = value;
        break;
    case Opt::adapter: {
        static const struct {
            const char *name;
            Adapter adapter;
        } kinds[] = {{"vga", Adapter::vga},           {"ega", Adapter::ega},
                     {"ega64", Adapter::ega64},       {"egamono", Adapter::egamono},
                     {"hercules", Adapter::hercules}, {"none", Adapter::none}};
        for (const auto &k : kinds)
            if (value == k.name) {
                o.machine.adapter = k.adapter;
                return true;
            }
        return bad("one of vga ega ega64 egamono hercules none");
    }
    case Opt::mpu:
        if (value == "330")
            o.machine.mpu_base = 0x330;
        else if (value == "320")
            o.machine.mpu_base = 0x320;
        else if (value == "none")
            o.machine.mpu_base = 0;
        else
            return bad("one of 330 320 none");
        break;
    case Opt::heap: {
        long long v;
        if (!parse_integer(value, 0x7FFFFFFFLL, v)) return bad("a number of bytes");
        o.machine.heap_limit = static_cast<long>(v);
        break;
    }
    case Opt::scale: {
        long long v;
        if (!parse_integer(value, 8, v) || v < 1) return bad("a whole number from 1 to 8");
        o.scale = static_cast<int>(v);
        o.scale_given = true;
        break;
    }
    case Opt::dir:
        if (value.empty()) return bad("a folder name is needed");
        o.dir = value;
        break;
    case Opt::fail_alloc: {
        long long v;
        if (!parse_integer(value, 0x7FFFFFFFLL, v)) return bad("a number, 0 or more");
        o.machine.heap_fail_at = static_cast<long>(v);
        o.report_heap = true;
        break;
    }
    case Opt::help:
    case Opt::version:
        break;
    }
    return true;
}

// An option of the program itself: the program's own arguments begin there.
bool program_option(const std::string &arg) {
    for (const char *const *o = dos_program_options; *o; ++o)
        if (arg == *o) return true;
    return false;
}

} // namespace

ParseResult parse_options(int argc, char **argv, Options &options) {
    ParseResult r;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break; // the program's own arguments begin
        if (program_option(arg)) break;
        std::string name = arg, value;
        bool inline_value = false;
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        } else if (arg.size() > 2 && arg.rfind("-C", 0) == 0) {
            name = "-C"; // -CDIR
            value = arg.substr(2);
            inline_value = true;
        }
        const OptionSpec *option = find(name);
        if (!option) {
            r.status = ParseStatus::error;
            r.error = "unknown option '" + arg + "'";
            return r;
        }
        if (option->takes_value && !inline_value) {
            if (i + 1 >= argc) {
                r.status = ParseStatus::error;
                r.error = std::string("option ") + option->name + " needs a value (" +
                          option->value_name + ")";
                return r;
            }
            value = argv[++i];
        } else if (!option->takes_value && inline_value) {
            r.status = ParseStatus::error;
            r.error = std::string("option ") + option->name + " takes no value";
            return r;
        }
        if (!apply(*option, value, options, r.error)) {
            r.status = ParseStatus::error;
            return r;
        }
        if (option->opt == Opt::help && r.status == ParseStatus::run) r.status = ParseStatus::help;
        if (option->opt == Opt::version && r.status == ParseStatus::run)
            r.status = ParseStatus::version;
    }
    r.first_arg = i;
    if (r.status == ParseStatus::run && options.keys_given) {
        std::vector<ScriptKey> keys;
        std::string error;
        if (!parse_keys(options.keys, keys, error)) {
            r.status = ParseStatus::error;
            r.error = "--keys: " + error;
        }
    }
    return r;
}

std::string help_text(const dos_program_info &program) {
    std::string s;
    s += std::string("usage: ") + program.name + " [platform options] " + program.usage + "\n";
    s += std::string(program.summary) +
         "\n\nplatform options (before the program's own arguments):\n";
    auto list = [&s](bool testing) {
        for (const auto &option : kOptions) {
            if (option.testing != testing) continue;
            std::string left = std::string("  ") + option.name;
            if (option.takes_value) left += std::string(" ") + option.value_name;
            if (left.size() < 24)
                left.resize(24, ' ');
            else
                left += "  ";
            s += left + option.help + "\n";
        }
    };
    list(false);
    s += "\nscripted keys (--keys), separated by spaces; \"@T\" gives the key after it at\n"
         "virtual time T seconds, any other key is given at the next prompt:\n";
    s += kKeyNamesHelp;
    s += "\nin the window, at a story's pages and menus:\n";
    s += kReaderControlsHelp;
    s += "\nfor testing:\n";
    list(true);
    s += "\nexit status: 0 normal end, 1 the program's fatal errors, 2 a bad option or\n"
         "argument, 3 scripted keys used up, 4 --max-time reached.\n";
    return s;
}

std::string program_name(const Options &options) {
    const std::string &t = options.title;
    return t.empty() ? std::string("pc") : t.substr(0, t.find(' '));
}

std::string version_text(const dos_program_info &program) {
    return std::string(program.name) + " (Quonfield Story Kit) " + QSK_VERSION + "\n";
}

} // namespace pc::front
