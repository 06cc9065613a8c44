// Scripted keys, given at prompts and at their times, and the headless front
// that runs them with a snapshot before each key given at a prompt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "front/host/snapshot.h"
#include "front/reader/reader_host.h"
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
    right_click,
    close,
    skip_all,
    skip_read,
    text_delay // DELAY N: the typing delay at N percent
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

// A script of keys run by a front: each key given to the reader at a prompt
// it did not answer, a timed key at its moment whatever the program does,
// the controls that set a mode as soon as the script reaches them. Once it
// is used up, the next prompt ends the run with status 3. `at_prompt_key`
// (may be empty) is called just before each key given at a prompt, where
// the headless front takes its snapshot.
class KeyScript {
  public:
    KeyScript(std::vector<ScriptKey> keys, std::function<void()> at_prompt_key);
    // After set_host: the modes at its head taken, a leading timed key armed.
    void start();
    // At a prompt the reader did not answer: the next key, or time let pass
    // up to `due` (the reader's) or to the next timed key.
    void prompt(uint64_t due);

  private:
    void arm();
    void give_timed();
    void give(const ScriptKey &key);
    void apply_modes();
    void prompt_key();

    std::vector<ScriptKey> keys_;
    size_t next_ = 0;
    bool armed_ = false;
    bool at_prompt_ = false;
    std::function<void()> at_prompt_key_;
};

// The headless front: a script of keys, or, with `scripted` false, Enter at
// every prompt; a snapshot before each key given at a prompt. Time runs as
// fast as the host goes. Call start() after set_host to arm a leading timed
// key. The second form calls `at_prompt_key` where the first takes the
// snapshot.
class HeadlessHost final : public ReaderHost {
  public:
    HeadlessHost(std::vector<ScriptKey> keys, bool scripted, Snapshots *snapshots);
    HeadlessHost(std::vector<ScriptKey> keys, bool scripted, std::function<void()> at_prompt_key);
    void start() { script_.start(); }

  protected:
    void wait_for_reader(uint64_t due) override;

  private:
    bool scripted_;
    std::function<void()> at_prompt_key_; // may be empty
    KeyScript script_;
};

} // namespace pc::front
