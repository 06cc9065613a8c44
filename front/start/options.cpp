// The platform options every graphical program takes, anywhere among its own
// arguments, as GNU programs take options: before and after the story's name,
// until "--". A small parser of our own, which hands the program its own
// options (with their values) and then its operands.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/headless/headless.h"
#include "front/start/options.h"

// dos_program_options: the program's own list, or the empty default of
// program_options.cpp. Only declared here: a compiler that saw the default's
// contents in this file could take them for the list the program gives.

namespace pc::front {
namespace {

// What an option does, apart from its spelling: --help and -h share one value. apply() has a case
// for each value and no default, so a compiler can warn when a new one is left out there.
enum class Opt {
    headless,
    keys,
    snap,
    max_time,
    wav,
    midi_log,
    text_log,
    speak,
    copy_text,
    reader_data,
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

// One row serves both the parser, through find(), and help_text(), so an option is spelled and
// described in one place.
struct OptionSpec {
    const char *name;
    Opt opt;
    bool takes_value;
    // Shown in --help and in the message for a missing value; empty when the option takes none.
    const char *value_name;
    // Marked for translation in the table and translated when printed. An empty text keeps the row
    // out of --help, as for -h.
    const char *help;
    bool testing = false; // listed apart in --help, under "for testing"
};

// --help lists the rows in this order. A program option of the same name hides a row, because
// parse_options() looks in the program's list first.
constexpr OptionSpec kOptions[] = {
    {"--headless", Opt::headless, false, "", N_("no window; time runs as fast as the host can go")},
    {"--keys", Opt::keys, true, "LIST",
     N_("scripted keys (headless), e.g. \"ENTER DOWN @2.5 ESC\"")},
    {"--snap", Opt::snap, true, "DIR",
     N_("DIR/0001.png ...: the screen at each key given at a prompt, and at the end")},
    {"--max-time", Opt::max_time, true, "SECONDS",
     N_("end the run after this much virtual time (status 4)")},
    {"--wav", Opt::wav, true, "FILE", N_("render the music offline into a WAV file")},
    {"--midi-log", Opt::midi_log, true, "FILE",
     N_("one line per MIDI OUT byte: microseconds and hex byte")},
    {"--text-log", Opt::text_log, true, "FILE",
     N_("each text shown (pages, menus, notices) with its virtual time, in UTF-8")},
    {"--speak", Opt::speak, false, "",
     N_("read the text aloud (window; F4 turns it on and off, F1 reads again)")},
    {"--copy-text", Opt::copy_text, false, "",
     N_("put each page's text on the clipboard (window)")},
    {"--reader-data", Opt::reader_data, true, "DIR",
     N_("keep the pages read (headless too) and a read-only story's files in DIR")},
    {"--soundfont", Opt::soundfont, true, "FILE", N_("General MIDI soundfont for the music")},
    {"--no-sound", Opt::no_sound, false, "", N_("no live sound")},
    {"--adapter", Opt::adapter, true, "KIND",
     N_("display adapter: vga ega ega64 egamono hercules none")},
    {"--mpu", Opt::mpu, true, "PORT", N_("MPU-401 base port: 330 320 none")},
    {"--heap", Opt::heap, true, "BYTES", N_("size of the far heap")},
    {"--scale", Opt::scale, true, "N", N_("window size: N screen pixels a machine pixel (1-8)")},
    {"--fullscreen", Opt::fullscreen, false, "", N_("start full screen")},
    {"-C", Opt::dir, true, "DIR", N_("run in that folder")},
    {"--help", Opt::help, false, "", N_("print the usage and these options (also -h)")},
    {"-h", Opt::help, false, "", ""},
    {"--version", Opt::version, false, "", N_("print the version")},
    {"--fail-alloc", Opt::fail_alloc, true, "N",
     N_("make the Nth far-heap allocation fail (0: none); report the allocations at exit"), true},
};

// The longest time a run may be limited to, as scripted keys may be timed.
constexpr double kMaxSeconds = 1e9;

// Matches the whole name, dashes included, with no abbreviations; the caller has already cut off
// any "=VALUE". The result points into the constant table, so it stays valid.
const OptionSpec *find(const std::string &name) {
    for (const auto &option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// The whole string must be one finite number: "2.5" and "1e3" pass, "5s" stops at the s and fails,
// "inf" fails the finite check. An empty string is refused first, since strtod would leave end at
// its terminator and give 0. `out` is left alone on failure.
bool parse_number(const std::string &s, double &out) {
    if (s.empty()) return false;
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // refuse a good number.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A decimal whole number from 0 to max. Requiring a digit first rules out the blanks and signs
// that strtoll would accept, and base 10 makes "010" ten, not eight. A number too big for long
// long is caught through errno, and `out` changes only on success.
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
    // Returns false so that a case can end with "return bad(...)". For --scale 9 the message
    // reads: bad value '9' for --scale: a whole number from 1 to 8.
    auto bad = [&](const char *what) {
        error = _("bad value '") + value + _("' for ") + option.name + ": " + _(what);
        return false;
    };
    // Each case overwrites what was stored before, so the last of several equal options wins. An
    // option without a value arrives with an empty string and ignores it.
    switch (option.opt) {
    case Opt::headless:
        o.headless = true;
        break;
    case Opt::no_sound:
        o.no_sound = true;
        break;
    case Opt::fullscreen:
        o.fullscreen = true;
        // Lets main() tell an option on the command line from the default, so that the reader's
        // saved setting applies only when nothing was given.
        o.fullscreen_given = true;
        break;
    case Opt::keys:
        o.keys = value;
        // Marks even an empty list as given. The keys themselves are checked at the end of
        // parse_options().
        o.keys_given = true;
        break;
    case Opt::snap:
        if (value.empty()) return bad(N_("a folder name is needed"));
        o.snap_dir = value;
        break;
    case Opt::max_time: {
        double v;
        // Beyond this virtual time cannot count it (nor a person wait for it).
        if (!parse_number(value, v) || v < 0 || v > kMaxSeconds)
            return bad(N_("seconds, from 0 to 1000000000"));
        // Zero is a real limit here: main() sets a time limit for any value that is not negative.
        o.max_time = v;
        break;
    }
    case Opt::wav:
        if (value.empty()) return bad(N_("a file name is needed"));
        o.wav = value;
        break;
    case Opt::midi_log:
        if (value.empty()) return bad(N_("a file name is needed"));
        o.midi_log = value;
        break;
    case Opt::text_log:
        if (value.empty()) return bad(N_("a file name is needed"));
        o.text_log = value;
        break;
    case Opt::speak:
        o.speak = true;
        // Tells main() to put this choice over the saved setting when it opens a window.
        o.speak_given = true;
        break;
    case Opt::copy_text:
        o.copy_text = true;
        break;
    case Opt::reader_data:
        if (value.empty()) return bad("a folder name is needed");
        o.reader_data = value;
        break;
    case Opt::soundfont:
        if (value.empty()) return bad(N_("a file name is needed"));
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
        // A match returns from inside the loop, so coming here means no name fitted. A new adapter
        // needs its name in this message and in the help row too.
        return bad(N_("one of vga ega ega64 egamono hercules none"));
    }
    // Compared as text, so "0x330" is refused though it names the same port; "none" is stored as
    // base 0.
    case Opt::mpu:
        if (value == "330")
            o.machine.mpu_base = 0x330;
        else if (value == "320")
            o.machine.mpu_base = 0x320;
        else if (value == "none")
            o.machine.mpu_base = 0;
        else
            return bad(N_("one of 330 320 none"));
        break;
    case Opt::heap: {
        long long v;
        // The maximum fits a 32-bit long, so the cast below loses nothing on a platform where long
        // is that small.
        if (!parse_integer(value, 0x7FFFFFFFLL, v)) return bad(N_("a number of bytes"));
        o.machine.heap_limit = static_cast<long>(v);
        break;
    }
    case Opt::scale: {
        long long v;
        // parse_integer() lets 0 through, so the lower bound is tested here.
        if (!parse_integer(value, 8, v) || v < 1) return bad(N_("a whole number from 1 to 8"));
        o.scale = static_cast<int>(v);
        o.scale_given = true;
        break;
    }
    case Opt::dir:
        if (value.empty()) return bad(N_("a folder name is needed"));
        o.dir = value;
        break;
    case Opt::fail_alloc: {
        long long v;
        if (!parse_integer(value, 0x7FFFFFFFLL, v)) return bad(N_("a number, 0 or more"));
        o.machine.heap_fail_at = static_cast<long>(v);
        // Set for 0 as well, so finish() prints the allocation count, from which an N can be
        // chosen for a later run.
        o.report_heap = true;
        break;
    }
    // Nothing to store: parse_options() turns these two into the result's status.
    case Opt::help:
    case Opt::version:
        break;
    }
    return true;
}

// An option of the program itself, as the program's list gives it: its name,
// and the name of its value after a blank when it takes one ("--load N").
// Null when `name` is none of them.
const char *program_option(const std::string &name) {
    for (const char *const *o = dos_program_options; *o; ++o) {
        // For "--load N" the blank is at offset 6, so six characters are compared; without a blank
        // the whole entry is the name. The length test keeps "--lo" from matching. The entry is
        // returned whole because the caller reads the value's name from it.
        const char *blank = std::strchr(*o, ' ');
        const size_t len = blank ? static_cast<size_t>(blank - *o) : std::strlen(*o);
        if (name.size() == len && name.compare(0, len, *o, len) == 0) return *o;
    }
    return nullptr;
}

} // namespace

// One pass from left to right: platform options go straight into `options`, the program's own into
// `own`, the rest into `operands`. If the program declares "--load N", the arguments "tale
// --headless --load 3 -- -y" give the args "--load 3 -- tale -y". The first error ends the pass,
// and options stored before it stay stored.
ParseResult parse_options(int argc, char **argv, Options &options) {
    ParseResult r;
    auto refuse = [&r](std::string why) {
        r.status = ParseStatus::error;
        r.error = std::move(why);
        return r;
    };
    std::vector<std::string> own, operands;
    bool ended = false; // "--" was given
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A negative number is an operand: no option begins with a digit.
        if (ended || arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
            // An empty argument and a lone "-" come here too, and after "--" so does everything, a
            // second "--" included.
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            ended = true;
            continue;
        }
        std::string name = arg, value;
        bool inline_value = false;
        // Only the first "=" splits, so "--wav=a=b.wav" names the file "a=b.wav". "--wav=" counts
        // as a value given, an empty one, which apply() then refuses.
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        } else if (arg.size() > 2 && arg.rfind("-C", 0) == 0) {
            // The length test above leaves a bare "-C" to take its folder from the next argument.
            name = "-C"; // -CDIR
            value = arg.substr(2);
            inline_value = true;
        }
        if (const char *declared = program_option(name)) {
            // The program reads its own options, and reads them first. The
            // declaration names the value after a blank when there is one.
            const char *value_name = std::strchr(declared, ' ');
            // value_name still points at the blank, hence the + 1 where the message prints it.
            const bool own_value = value_name != nullptr;
            if (own_value && !inline_value && i + 1 >= argc)
                return refuse(_("option ") + name + _(" needs a value (") + (value_name + 1) + ")");
            if (!own_value && inline_value)
                return refuse(_("option ") + name + _(" takes no value"));
            own.push_back(name);
            // "--load=3" and "--load 3" both reach the program as two arguments, so it has one
            // form to read.
            if (own_value) own.push_back(inline_value ? value : argv[++i]);
            continue;
        }
        const OptionSpec *option = find(name);
        if (!option) return refuse(_("unknown option '") + arg + "'");
        if (option->takes_value && !inline_value) {
            if (i + 1 >= argc)
                return refuse(_("option ") + std::string(option->name) + _(" needs a value (") +
                              option->value_name + ")");
            // The next argument is taken whatever it looks like: "--wav --headless" names a file
            // "--headless". The increment keeps the loop from reading it again as an option.
            value = argv[++i];
        } else if (!option->takes_value && inline_value) {
            return refuse(_("option ") + std::string(option->name) + _(" takes no value"));
        }
        if (!apply(*option, value, options, r.error)) {
            r.status = ParseStatus::error;
            return r;
        }
        // The first of --help and --version decides, but parsing goes on, so a bad option after it
        // still makes the result an error.
        if (option->opt == Opt::help && r.status == ParseStatus::run) r.status = ParseStatus::help;
        if (option->opt == Opt::version && r.status == ParseStatus::run)
            r.status = ParseStatus::version;
    }
    r.args = own;
    // A program with options of its own is told where they end, so that an
    // operand after "--" is never taken for one of them.
    if (ended && *dos_program_options != nullptr) r.args.push_back("--");
    // Operands follow the options whatever order they were typed in, each group keeping its own
    // order.
    r.args.insert(r.args.end(), operands.begin(), operands.end());
    // Parsed only to report a mistake before the machine starts; the keys are dropped, and main()
    // parses the same text again without checking the result. This waits until the loop is over,
    // so only the last --keys counts, and --help or --version skips it.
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

// The platform part comes from kOptions, so a new row shows up here by itself. The exit statuses
// are plain text and must be kept in step by hand.
std::string help_text(const dos_program_info &program) {
    std::string s;
    s +=
        _("usage: ") + std::string(program.name) + _(" [platform options] ") + program.usage + "\n";
    s += std::string(_(program.summary)) +
         _("\n\nplatform options (before or after the program's own; \"--\" ends all options):\n");
    // Called twice, to print the ordinary rows and the testing rows under separate headings.
    auto list = [&s](bool testing) {
        for (const auto &option : kOptions) {
            if (option.testing != testing || option.help[0] == '\0') continue;
            std::string left = std::string("  ") + option.name;
            if (option.takes_value) left += std::string(" ") + option.value_name;
            // The help starts at column 24: "  --wav FILE" has 12 characters and gets 12 blanks. A
            // longer left part gets two blanks instead, since resize would cut it short.
            if (left.size() < 24)
                left.resize(24, ' ');
            else
                left += "  ";
            s += left + _(option.help) + "\n";
        }
    };
    list(false);
    s += _("\nscripted keys (--keys), separated by spaces; \"@T\" gives the key after it at\n"
           "virtual time T seconds, any other key is given at the next prompt:\n");
    s += _(kKeyNamesHelp);
    s += _("\nin the window, at a story's pages and menus:\n");
    s += _(kReaderControlsHelp);
    s += _("\nfor testing:\n");
    list(true);
    s += _("\nexit status: 0 normal end, 1 the program's fatal errors, 2 a bad option or\n"
           "argument, 3 scripted keys used up, 4 --max-time reached.\n");
    return s;
}

// Ends with its own newline, because the callers print it with fputs, which adds none.
std::string version_text(const dos_program_info &program) {
    return std::string(program.name) + " (Quonfield Story Kit) " + QSK_VERSION + "\n";
}

} // namespace pc::front
