// The headless front: scripted keys, given at prompts and at their times,
// with a snapshot before each key given at a prompt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "front/host/snapshot.h"
#include "pc/machine.h"

namespace pc::front {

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

} // namespace pc::front
