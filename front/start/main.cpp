// main() of every graphical program: the platform options, a fresh machine,
// the front (headless or window), the sound sinks, then the program's own
// dos_main. Whatever way the run ends (dos_main returns, the program calls
// exit, the machine ends the run), the end-of-run work happens in one exit
// handler registered before dos_main, so it runs after the program's own.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "front/headless/headless.h"
#include "front/headless/midilog.h"
#include "front/reader/datahome.h"
#include "front/reader/reader.h"
#include "front/reader/settings.h"
#include "front/reader/settingslist.h"
#include "front/start/options.h"
#include "front/text/narrator.h"
#include "front/text/textlog.h"
#include "pc/dos.h"
#ifndef __EMSCRIPTEN__
#include "front/watch/watch.h"
#endif

namespace {

using namespace pc::front;

// The music while speech is heard: lowered to a third of its level.
constexpr double kGainUnderSpeech = 1.0 / 3;

// Everything the end of the run needs. Objects here are constructed before
// main runs, so they outlive the exit handler.
struct Run {
    Options options;
    std::unique_ptr<pc::Host> host;
    Snapshots snapshots;
    MidiLog midi_log;
    TextLog text_log;
    std::unique_ptr<LiveSound> live_sound;
    std::unique_ptr<WavCapture> wav;
};
Run run;

void finish() {
    pc::note_run_ending();
    if (run.live_sound) run.live_sound->stop();
    if (run.snapshots.active()) run.snapshots.take(final_screen());
    std::string error;
    // A file an option asked for that could not be written fails the run.
    bool unwritten = false;
    if (!run.midi_log.close(error)) {
        std::fprintf(stderr, _("pc: --midi-log: %s\n"), error.c_str());
        unwritten = true;
    }
    if (!run.text_log.close(error)) {
        std::fprintf(stderr, _("pc: --text-log: %s\n"), error.c_str());
        unwritten = true;
    }
    if (run.wav && !run.wav->write(error)) {
        std::fprintf(stderr, _("pc: --wav: %s\n"), error.c_str());
        unwritten = true;
    }
    if (run.options.report_heap)
        std::fprintf(stderr, _("pc: far heap: %ld allocations, %ld bytes in use at exit\n"),
                     pc::heap_allocations(), pc::heap_in_use());
    // A program must leave the timer as it found it, whatever way it ends.
    if (*vector_entry(8) != &pc::bios_timer_handler)
        std::fputs(_("pc: timer vector 8 left installed at exit\n"), stderr);
    if (pc::timer_divisor() != 65536)
        std::fprintf(stderr, _("pc: timer left at divisor %u at exit\n"), pc::timer_divisor());
    std::fflush(stdout);
    std::fflush(stderr);
    // The exit status cannot change on the way out but by ending here.
    if (unwritten) _exit(1);
}

[[noreturn]] void fail(int status, const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", dos_program.name, message.c_str());
    std::exit(status);
}

// A path given relative to where the program was started, made absolute
// before -C changes the folder.
void absolute(std::string &path) {
    if (path.empty() || path[0] == '/') return;
    std::vector<char> buf(4096);
    if (getcwd(buf.data(), buf.size())) path = std::string(buf.data()) + "/" + path;
}

// The host's local time as seconds since 1970 without a zone.
long long local_clock_now() {
    time_t t = std::time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    return static_cast<long long>(t) + tm.tm_gmtoff;
}

// The music's gain as the reader set it, and whether speech is lowering it:
// speech is told from the speech service's own thread.
std::atomic<double> music_gain{kFullGain};
std::atomic<bool> speaking{false};

void apply_gain() {
    const double gain = music_gain * (speaking ? kGainUnderSpeech : 1.0);
    if (run.live_sound) run.live_sound->set_gain(gain);
}

// Reading aloud in the window: every text shown goes to the narrator, which
// opens the speech service the first time it is turned on.
void start_reading_aloud(const Options &o, bool on) {
    Narrator &n = narrator();
    n.set_opener([&o] {
        return start_speech(o, [](bool now_speaking) {
            speaking = now_speaking;
            apply_gain();
        });
    });
    n.set_on(on);
    pc::add_text_sink([](uint64_t, const pc::ShownText &text) { narrator().shown(text); });
}

} // namespace

int main(int argc, char **argv) {
    dos_messages_start();
    dos_guard_files();
    Options &o = run.options;
    ParseResult parsed = parse_options(argc, argv, o);
    switch (parsed.status) {
    case ParseStatus::error:
        std::fprintf(stderr, _("%s: %s\nusage: %s [platform options] %s\nTry '%s --help'.\n"),
                     dos_program.name, parsed.error.c_str(), dos_program.name, dos_program.usage,
                     dos_program.name);
        return 2;
    case ParseStatus::help:
        std::fputs(help_text(dos_program).c_str(), stdout);
        return 0;
    case ParseStatus::version:
        std::fputs(version_text(dos_program).c_str(), stdout);
        return 0;
    case ParseStatus::run:
        break;
    }
    static std::vector<std::string> own_args; // what the program's argv points into
    own_args = parsed.args;
    std::vector<char *> args;
    args.push_back(const_cast<char *>(dos_program.name));
    for (std::string &a : own_args)
        args.push_back(a.data());
    args.push_back(nullptr);
    o.title = dos_program.name;
    if (args.size() > 2) o.title += std::string(" ") + args[1];

    // A window shows the reader's own clock; headless the date stays fixed,
    // so that a run is the same on any day.
    if (!o.headless) o.machine.clock_origin = local_clock_now();
    pc::reset(o.machine);
    // The last graphics screen is kept only for the end-of-run snapshot.
    keep_last_graphics_screen(!o.snap_dir.empty());
    if (o.max_time >= 0) pc::set_time_limit(pc::seconds_to_counts(o.max_time));

    std::string error;
    // Files of the options are named relative to where the program was started.
    absolute(o.snap_dir);
    absolute(o.midi_log);
    absolute(o.text_log);
    absolute(o.wav);
    absolute(o.soundfont);
    absolute(o.reader_data);
    if (!o.reader_data.empty()) set_data_home(o.reader_data);
    if (!o.snap_dir.empty() && !run.snapshots.open(o.snap_dir, error)) fail(2, "--snap: " + error);
    if (!o.midi_log.empty()) {
        if (!run.midi_log.open(o.midi_log, error)) fail(2, "--midi-log: " + error);
        pc::add_midi_sink([](uint64_t t, uint8_t b) { run.midi_log.byte(t, b); });
    }
    if (!o.text_log.empty()) {
        if (!run.text_log.open(o.text_log, error)) fail(2, "--text-log: " + error);
        pc::add_text_sink(
            [](uint64_t t, const pc::ShownText &text) { run.text_log.shown(t, text); });
    }
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0)
        fail(2, "-C " + o.dir + ": " + std::strerror(errno));

#ifndef __EMSCRIPTEN__
    // storyplay --watch: the program asks once its story is settled (the web
    // page has no folder to watch).
    pc::set_watch_handler([](const char *story) { watch_story(story); });
#endif
    std::atexit(finish);
    if (dos_program.check_args) {
        const int status = dos_program.check_args(static_cast<int>(args.size()) - 1, args.data());
        if (status != 0) std::exit(status);
    }
    // The program's folder is settled now (the argument check may have
    // entered the story's own).
    if (dos_program.folder_state && dos_hold_folder() != 0) {
        if (errno == EWOULDBLOCK)
            fail(1, std::string("another ") + dos_program.name + " runs in this folder (" +
                        dos_program.folder_state + "); one run at a time");
        fail(1, std::string("cannot hold this folder: ") + std::strerror(errno));
    }
    // What it keeps there goes to the reader's own data when the folder is
    // read-only.
    if (dos_program.folder_state) keep_files_aside_if_read_only(dos_program.name);
    if (dos_program.check_folder) {
        const int status = dos_program.check_folder();
        if (status != 0) std::exit(status);
    }

    HeadlessHost *headless_host = nullptr;
    Reader &reader = pc::front::reader();
    if (o.headless) {
        std::vector<ScriptKey> keys;
        parse_keys(o.keys, keys, error); // checked with the options
        // A headless run is the same on every machine: no reader's settings.
        // Earlier screens are kept only for a script that looks back.
        bool looks_back = false;
        for (const ScriptKey &k : keys)
            looks_back = looks_back || k.action == ScriptAction::back;
        reader.reset(Settings{}, looks_back);
        // The pages read are kept only in a folder named for them, so that a
        // run does not depend on the runs before it.
        if (dos_program.folder_state && !o.reader_data.empty())
            reader.keep_read_pages(read_pages_path(dos_program.name));
        auto headless = std::make_unique<HeadlessHost>(
            std::move(keys), o.keys_given, run.snapshots.active() ? &run.snapshots : nullptr);
        headless_host = headless.get();
        run.host = std::move(headless);
        pc::set_host(run.host.get());
    } else {
        Settings settings;
        const std::string path = settings_path();
        if (!path.empty() && !load_settings(path, settings, error))
            std::fprintf(stderr, _("%s: settings ignored: %s\n"), dos_program.name, error.c_str());
        if (!o.scale_given) o.scale = settings.scale;
        if (!o.fullscreen_given) o.fullscreen = settings.fullscreen;
        if (o.speak_given) settings.speak = o.speak; // kept if the reader changes a setting

        reader.reset(settings, true);
        if (dos_program.folder_state) reader.keep_read_pages(read_pages_path(dos_program.name));
        reader.on_settings = [path, kept = settings](const Settings &changed) mutable {
            static bool told = false;
            std::string why;
            // Only what this window changed is written: another window's
            // changes since stay in the file.
            if (!path.empty() && save_settings(path, kept, changed, why)) {
                kept = changed;
            } else if (!path.empty() && !told) {
                told = true;
                std::fprintf(stderr, _("%s: settings not kept: %s\n"), dos_program.name,
                             why.c_str());
            }
        };
        run.host = make_window_host(o);
        if (!run.host) std::exit(1); // the reason is on stderr already
        pc::set_host(run.host.get());
        if (!o.no_sound) run.live_sound = start_live_sound(o);
        start_reading_aloud(o, settings.speak);
    }
    // The reader's settings, for the program's own menu of them; headless
    // a step holds for the run only.
    pc::set_settings_handler(
        {[] { return kSettingCount; },
         [](int i) { return setting_line(pc::front::reader().settings(), i); },
         [](int i, int step, bool wrap) { step_setting(pc::front::reader(), i, step, wrap); }});
    if (!o.wav.empty()) {
        run.wav = start_wav_capture(o);
        if (!run.wav) std::exit(1); // the reason is on stderr already
    }
    // The volume reaches whatever plays the music; the gain at full volume is
    // the synthesizer's own, so nothing is told until the volume differs.
    reader.on_gain = [](double gain) {
        music_gain = gain;
        apply_gain();
        if (run.wav) run.wav->set_gain(pc::now(), gain);
    };
    reader.on_hurry = [](bool hurrying) {
        if (run.live_sound) run.live_sound->set_hurry(hurrying);
    };
    if (reader.gain() != kFullGain) reader.on_gain(reader.gain());
    if (headless_host) headless_host->start();

    int status = dos_main(static_cast<int>(args.size()) - 1, args.data());
    pc::note_run_ending();
    std::exit(status);
}
