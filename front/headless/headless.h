// The headless side of the fronts: option parsing, scripted keys, PNG
// snapshots and the MIDI byte log. main() puts them together.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front/host/front.h"
#include "front/host/output.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace pc::front {

// ------------------------------------------------------------- options
// Platform options come first; they stop at the first argument that is not
// one (or after "--"). Values follow as the next argument or after '='.
enum class ParseStatus { run, help, version, error };
struct ParseResult {
    ParseStatus status = ParseStatus::run;
    int first_arg = 1; // argv index of the program's own first argument
    std::string error; // for ParseStatus::error, one line without the program name
};
ParseResult parse_options(int argc, char **argv, Options &options);
std::string help_text(const dos_program_info &program);
std::string version_text(const dos_program_info &program);

// -------------------------------------------------------- scripted keys
// "ENTER DOWN @2.5 ESC": a key name gives a BIOS key word; "@T" makes the
// key after it a timed key, given at virtual time T seconds. The reader's
// controls have names too ("HURRY-ON", "PAGEUP", "CLICK 40 40" ...); those
// that set a mode (hurry, auto-advance, volume) act as soon as the script
// reaches them, the others are given at a prompt as keys are.
enum class ScriptAction {
    key,
    hurry_on,
    hurry_off,
    auto_toggle,
    volume_up,
    volume_down,
    mute,
    back,
    forth,
    click,
    point,
    right_click
};
struct ScriptKey {
    bool timed = false;
    uint64_t at = 0; // timer counts
    uint16_t word = 0;
    ScriptAction action = ScriptAction::key;
    int x = 0, y = 0; // click, point: screen pixels
    bool sets_mode() const;
};
bool key_word(const std::string &name, uint16_t &word);
bool parse_keys(const std::string &list, std::vector<ScriptKey> &keys, std::string &error);
// The key names, as listed by --help.
extern const char *const kKeyNamesHelp;
// The reader's controls in the window and their names in --keys, for --help.
extern const char *const kReaderControlsHelp;

// ------------------------------------------------------------ snapshots
bool write_png(const std::string &path, const Screen &screen, std::string &error);
// What a snapshot shows now: the screen, or a black 640x480 picture when the
// adapter shows text.
Screen snapshot_screen();
// At the end of the run: as snapshot_screen, but the last graphics screen
// when the program has gone back to text mode.
Screen final_screen();
// Whether final_screen may need that screen: keeping it costs a render at
// every mode change, so main() turns it on only for --snap.
void keep_last_graphics_screen(bool on);
// What every front's Host::mode_changing does: keeps the graphics screen the
// mode change is about to end.
void note_mode_changing();

// DIR/0001.png, DIR/0002.png ...; the folder is made if missing.
class Snapshots {
  public:
    bool open(const std::string &dir, std::string &error);
    bool active() const { return !dir_.empty(); }
    void take(const Screen &screen); // a failure is told once on stderr
    int taken() const { return count_; }

  private:
    std::string dir_;
    int count_ = 0;
    bool warned_ = false;
};

// ------------------------------------------------------------- headless
// The scripted host: keys at prompts and at their times, snapshots before
// each key given at a prompt. With `scripted` false every prompt gets Enter;
// once a script is used up the next prompt ends the run with status 3.
// Call start() after set_host to arm a leading timed key. Another front can
// run the same script with its own `at_prompt_key`, called just before each
// key given at a prompt (where the headless front takes its snapshot).
class HeadlessHost final : public Host {
  public:
    HeadlessHost(std::vector<ScriptKey> keys, bool scripted, Snapshots *snapshots);
    HeadlessHost(std::vector<ScriptKey> keys, bool scripted, std::function<void()> at_prompt_key);
    void start();
    void prompt() override;
    void mode_changing() override { note_mode_changing(); }

  private:
    void arm();
    void give_timed();
    void give(const ScriptKey &key);
    void apply_modes();
    void snapshot();

    std::vector<ScriptKey> keys_;
    size_t next_ = 0;
    bool scripted_;
    bool armed_ = false;
    bool at_prompt_ = false;
    std::function<void()> at_prompt_key_; // may be empty
};

// ------------------------------------------------------------- MIDI log
// Virtual time in whole microseconds, rounded down: the MIDI log's time
// stamps. Exact in 64 bits for years of time.
constexpr uint64_t whole_microseconds(uint64_t counts) {
    return counts / kTimerHz * 1000000 + counts % kTimerHz * 1000000 / kTimerHz;
}

// One line per MIDI OUT byte: the time in microseconds and the byte in two
// lower-case hex digits, "1234567 90".
class MidiLog {
  public:
    bool open(const std::string &path, std::string &error);
    void byte(uint64_t time, uint8_t value);
    bool close(std::string &error);

  private:
    OutputFile out_; // its stream is null while no log is open
};

} // namespace pc::front
