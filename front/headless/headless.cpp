// The headless front: scripted keys by name, given at prompts or at their
// virtual times, with a snapshot before each key given at a prompt.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "front/headless/headless.h"
#include "front/reader/bioskeys.h"
#include "front/reader/reader.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

// Turns a text list of key and control names into script entries and feeds them to the reader as
// the program asks for input. parse_keys builds the entries, using key_word for keys and a table
// for controls, and HeadlessHost passes them to its KeyScript. KeyScript walks the list once with
// next_: mode changes act as soon as they are reached, timed entries are scheduled one at a time,
// and the rest wait for a prompt that has no time limit. A host without a script answers each
// prompt with Enter instead.
struct NamedKey {
    const char *name;
    uint16_t word;
};

// Each word has the scan code in its high byte and the character in its low byte: ENTER is scan
// 0x1C with 0x0D. Keys without a character have 0 there, and their gray twins 0xE0, as in UP
// 0x4800 and GUP 0x48E0. Names must be in capitals, because key_word compares them with the
// capitalised input.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", 0x1C0D}, {"ESC", 0x011B},   {"SPACE", 0x3920}, {"TAB", 0x0F09},    {"BKSP", 0x0E08},
    {"UP", 0x4800},    {"DOWN", 0x5000},  {"LEFT", 0x4B00},  {"RIGHT", 0x4D00},  {"HOME", 0x4700},
    {"END", 0x4F00},   {"PGUP", 0x4900},  {"PGDN", 0x5100},  {"INS", 0x5200},    {"DEL", 0x5300},
    {"GUP", 0x48E0},   {"GDOWN", 0x50E0}, {"GLEFT", 0x4BE0}, {"GRIGHT", 0x4DE0}, {"GHOME", 0x47E0},
    {"GEND", 0x4FE0},  {"GPGUP", 0x49E0}, {"GPGDN", 0x51E0}, {"GINS", 0x52E0},   {"GDEL", 0x53E0},
};

// Scan codes of the US layout by character; the shifted character shares
// its key's code.
struct CharKey {
    char plain, shifted;
    uint8_t scan;
};
// Space has no row, since parse_keys splits its list at white space; it is given as SPACE.
constexpr CharKey kCharKeys[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
};

// Takes a capital letter and returns -1 for anything else. The range test is needed because the
// shifted column also holds signs such as '!', which would otherwise pass in CTRL-!.
int letter_scan(char upper) {
    for (const auto &k : kCharKeys)
        if (k.shifted == upper && upper >= 'A' && upper <= 'Z') return k.scan;
    return -1;
}

// Changes only a to z, independent of the locale; other bytes stay as they are.
std::string upper(const std::string &s) {
    std::string u = s;
    for (char &c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return u;
}

// takes_point means that two coordinates follow the name. DELAY is also followed by a number, but
// parse_keys handles that by its action.
struct NamedControl {
    const char *name;
    ScriptAction action;
    bool takes_point;
};
// Several names may share an action, as PAGEUP and WHEEL-UP do. PAGEUP is not the key PGUP: the
// first goes to the reader as a control, the second as a key word.
constexpr NamedControl kControls[] = {
    {"HURRY-ON", ScriptAction::hurry_on, false},    {"HURRY-OFF", ScriptAction::hurry_off, false},
    {"AUTO", ScriptAction::auto_toggle, false},     {"VOL-UP", ScriptAction::volume_up, false},
    {"VOL-DOWN", ScriptAction::volume_down, false}, {"MUTE", ScriptAction::mute, false},
    {"PAGEUP", ScriptAction::back, false},          {"WHEEL-UP", ScriptAction::back, false},
    {"PAGEDOWN", ScriptAction::forth, false},       {"WHEEL-DOWN", ScriptAction::forth, false},
    {"CLICK", ScriptAction::click, true},           {"MOVE", ScriptAction::point, true},
    {"RCLICK", ScriptAction::right_click, false},   {"CLOSE", ScriptAction::close, false},
    {"DELAY", ScriptAction::text_delay, false},     {"SKIP-ALL", ScriptAction::skip_all, false},
    {"SKIP-READ", ScriptAction::skip_read, false},
};

// Accepts one to five digits and nothing else, so a sign is refused and atoi can't overflow, 99999
// being the largest value. The screen's size isn't checked here, and `out` is left alone on
// failure.
bool pixel(const std::string &token, int &out) {
    if (token.empty() || token.size() > 5 ||
        token.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::atoi(token.c_str());
    return true;
}

} // namespace

// Decides which entries act without a prompt. An action not listed here waits for one, so a new
// mode has to be added to this list.
bool ScriptKey::sets_mode() const {
    switch (action) {
    case ScriptAction::hurry_on:
    case ScriptAction::hurry_off:
    case ScriptAction::auto_toggle:
    case ScriptAction::volume_up:
    case ScriptAction::volume_down:
    case ScriptAction::mute:
    case ScriptAction::skip_all:
    case ScriptAction::skip_read:
    case ScriptAction::text_delay:
        return true;
    default:
        return false;
    }
}

// N_ marks the text for translation, by the gettext custom, without translating it here. The names
// in it are matched with kControls by hand only.
const char *const kReaderControlsHelp =
    N_("  Ctrl (held), F3      hurry: typing, fades and waits fly by, the pages read\n"
       "                       before turn at once (every page with skip-all)\n"
       "  F2                   auto: pages turn after a pause that grows with their text\n"
       "  F10 / F11            that pause shorter / longer\n"
       "  Page Up, wheel up    look back at the screens of the last 100 pages and menus\n"
       "  Page Down, wheel dn  forward again; any other key returns to the story\n"
       "  Enter, click there   back to that page or menu, as it was then\n"
       "  left click           turns a page; chooses the menu entry under it\n"
       "  moving the pointer   selects the menu entry under it\n"
       "  right click          as ESC\n"
       "  closing the window   keeps where the story was (storyplay --continue)\n"
       "  F6 / F7 / F8         music mute / quieter / louder\n"
       "  F4 / F1              reading aloud on or off / the last page or menu again\n"
       "  Shift+F1             a page's text white on black, plain, large or off\n"
       "  Alt+Enter            full screen\n"
       "  F12                  a screenshot of the window\n"
       "The volume, mute, pause, scale and full screen are kept in\n"
       "$XDG_CONFIG_HOME/quonfield-story-kit/settings. Their names in --keys: HURRY-ON\n"
       "HURRY-OFF AUTO PAGEUP PAGEDOWN WHEEL-UP WHEEL-DOWN \"CLICK X Y\" \"MOVE X Y\"\n"
       "RCLICK VOL-UP VOL-DOWN MUTE SKIP-ALL SKIP-READ (X Y: screen pixels); hurry,\n"
       "auto, the volume and skip act when the script reaches them, the others are\n"
       "given at a prompt. CLOSE\n"
       "closes the program as its window's close button does.\n");

// The F, CTRL and ALT names have no table rows; key_word computes them.
const char *const kKeyNamesHelp =
    N_("  ENTER ESC SPACE TAB BKSP UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL F1-F10\n"
       "  GUP GDOWN GLEFT GRIGHT GHOME GEND GPGUP GPGDN GINS GDEL (gray keys)\n"
       "  CTRL-A..CTRL-Z  ALT-A..ALT-Z  a single character: a-z A-Z 0-9 punctuation\n");

// Leaves `word` untouched when it returns false. Single characters keep their case, while longer
// names are matched in any case.
bool key_word(const std::string &name, uint16_t &word) {
    if (name.size() == 1) {
        char c = name[0];
        for (const auto &k : kCharKeys) {
            if (c == k.plain || c == k.shifted) {
                // 'a' and 'A' share scan 0x1E and give 0x1E61 and 0x1E41.
                word = static_cast<uint16_t>(k.scan << 8 | static_cast<uint8_t>(c));
                return true;
            }
        }
        return false;
    }
    std::string u = upper(name);
    for (const auto &k : kNamedKeys)
        if (u == k.name) {
            word = k.word;
            return true;
        }
    if (u.size() >= 2 && u.size() <= 3 && u[0] == 'F') {
        int n = std::atoi(u.c_str() + 1);
        // Comparing the number written back with the text refuses forms such as F01 or F1X, which
        // atoi would take as 1.
        if (n >= 1 && n <= 10 && std::to_string(n) == u.substr(1)) {
            // F1 becomes 0x3B00 and F10 0x4400, with no character in the low byte.
            word = static_cast<uint16_t>((0x3A + n) << 8);
            return true;
        }
    }
    // The length test comes first, so u[5] exists; rfind from position 0 is a test for the prefix.
    if (u.size() == 6 && u.rfind("CTRL-", 0) == 0) {
        int scan = letter_scan(u[5]);
        if (scan < 0) return false;
        // The low byte is the control character, 1 for A to 26 for Z: CTRL-C gives 0x2E03.
        word = static_cast<uint16_t>(scan << 8 | (u[5] - 'A' + 1));
        return true;
    }
    if (u.size() == 5 && u.rfind("ALT-", 0) == 0) {
        int scan = letter_scan(u[4]);
        if (scan < 0) return false;
        // Alt leaves the character byte at 0, so ALT-X is 0x2D00.
        word = static_cast<uint16_t>(scan << 8);
        return true;
    }
    return false;
}

// Replaces the contents of `keys`. On failure `error` says why, and `keys` holds the entries read
// up to then, so it should be used only after true. In "@2.5 ENTER AUTO" the time belongs to ENTER
// alone.
bool parse_keys(const std::string &list, std::vector<ScriptKey> &keys, std::string &error) {
    keys.clear();
    std::istringstream in(list);
    std::string token;
    bool timed = false;
    uint64_t at = 0;
    std::string time_token;
    while (in >> token) {
        // A lone "@" isn't a time but the character key, hence the length test.
        if (token.size() > 1 && token[0] == '@') {
            if (timed) {
                error = "'" + time_token + _("' is not followed by a key");
                return false;
            }
            char *end = nullptr;
            errno = 0;
            double seconds = std::strtod(token.c_str() + 1, &end);
            // Text left after the number, a range error, infinities and NaN are all refused, and
            // the upper limit bounds what seconds_to_counts has to convert.
            if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
                seconds > 1e9) {
                error = _("bad time '") + token + "'";
                return false;
            }
            timed = true;
            at = seconds_to_counts(seconds);
            time_token = token;
            continue;
        }
        ScriptKey key;
        const std::string name = upper(token);
        const NamedControl *control = nullptr;
        // Controls are looked up before keys, so a name found in both tables would be the control.
        for (const auto &c : kControls)
            if (name == c.name) control = &c;
        if (control) {
            key.action = control->action;
            if (control->action == ScriptAction::text_delay) {
                std::string n;
                // The percentage is the next token and is kept in x: "DELAY 50" stores 50. Both
                // limits are allowed.
                if (!(in >> n) || !pixel(n, key.x) || key.x < 25 || key.x > 400) {
                    error = "'" + token + "' needs a percentage, 25 to 400";
                    return false;
                }
            }
            if (control->takes_point) {
                std::string x, y;
                if (!(in >> x >> y) || !pixel(x, key.x) || !pixel(y, key.y)) {
                    error = "'" + token + _("' needs two pixel coordinates");
                    return false;
                }
            }
        } else if (!key_word(token, key.word)) {
            error = _("unknown key '") + token + "'";
            return false;
        }
        key.timed = timed;
        // `at` may still hold the time of an earlier entry, so it means something only when
        // `timed` is set.
        key.at = at;
        keys.push_back(key);
        timed = false;
    }
    // A time at the end of the list has no key to belong to.
    if (timed) {
        error = "'" + time_token + _("' is not followed by a key");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- host

namespace {

// What the window would show: the earlier screen while looking back.
std::function<void()> snapshot_taker(Snapshots *snapshots) {
    // An empty function stands for no snapshots, and users test for it before calling. Otherwise
    // the lambda keeps the bare pointer, so the Snapshots object must outlive the host.
    if (!snapshots) return {};
    return [snapshots] { snapshots->take(reader().view()); };
}

} // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptKey> keys, bool scripted, Snapshots *snapshots)
    : HeadlessHost(std::move(keys), scripted, snapshot_taker(snapshots)) {}

// The callback is copied for the host and then moved into the script. Members are initialised in
// the order of their declaration, so at_prompt_key_ has to be declared before script_ or it would
// copy an emptied function.
HeadlessHost::HeadlessHost(std::vector<ScriptKey> keys, bool scripted,
                           std::function<void()> at_prompt_key)
    : scripted_(scripted), at_prompt_key_(at_prompt_key),
      script_(std::move(keys), std::move(at_prompt_key)) {}

// Without a script `due` plays no part: the callback runs and Enter is pushed at once, even where
// the page would turn by itself.
void HeadlessHost::wait_for_reader(uint64_t due) {
    if (scripted_) {
        script_.prompt(due);
        return;
    }
    if (at_prompt_key_) at_prompt_key_();
    push_key(kWordEnter);
}

// ---------------------------------------------------------------- script

KeyScript::KeyScript(std::vector<ScriptKey> keys, std::function<void()> at_prompt_key)
    : keys_(std::move(keys)), at_prompt_key_(std::move(at_prompt_key)) {}

// Modes at the head of the list act before the first prompt; only then can a timed entry be at the
// head and be scheduled.
void KeyScript::start() {
    apply_modes();
    arm();
}

// A timed key at the head of the script waits for its moment.
void KeyScript::arm() {
    // armed_ keeps a single event pending, since several methods call this. A later timed entry
    // isn't scheduled until those before it are used up. The event captures `this`, so the script
    // must still exist when it fires.
    if (armed_ || next_ >= keys_.size() || !keys_[next_].timed) return;
    armed_ = true;
    schedule(keys_[next_].at, [this] { give_timed(); });
}

void KeyScript::prompt_key() {
    // Calling an empty std::function would throw.
    if (at_prompt_key_) at_prompt_key_();
}

// Modes the script reaches take effect at once.
void KeyScript::apply_modes() {
    // Stops at the first timed entry or real key. After "ENTER AUTO VOL-UP ENTER" has given its
    // first ENTER, AUTO and VOL-UP follow at once and the second ENTER waits. next_ moves on
    // before give runs, so an entry isn't given twice if the call leads back here.
    while (next_ < keys_.size() && !keys_[next_].timed && keys_[next_].sets_mode())
        give(keys_[next_++]);
}

// Doesn't touch next_; the callers advance it. For text_delay, key.x is the percentage and not a
// coordinate.
void KeyScript::give(const ScriptKey &key) {
    Reader &r = reader();
    switch (key.action) {
    case ScriptAction::key:
        r.key(key.word);
        break;
    case ScriptAction::hurry_on:
        r.control(ReaderControl::hurry_on);
        break;
    case ScriptAction::hurry_off:
        r.control(ReaderControl::hurry_off);
        break;
    case ScriptAction::auto_toggle:
        r.control(ReaderControl::auto_advance);
        break;
    case ScriptAction::volume_up:
        r.control(ReaderControl::volume_up);
        break;
    case ScriptAction::volume_down:
        r.control(ReaderControl::volume_down);
        break;
    case ScriptAction::mute:
        r.control(ReaderControl::mute);
        break;
    case ScriptAction::back:
        r.control(ReaderControl::back);
        break;
    case ScriptAction::forth:
        r.control(ReaderControl::forth);
        break;
    case ScriptAction::click:
        r.click(key.x, key.y);
        break;
    case ScriptAction::point:
        r.point(key.x, key.y);
        break;
    case ScriptAction::right_click:
        r.right_click();
        break;
    case ScriptAction::skip_all:
        r.control(ReaderControl::skip_all);
        break;
    case ScriptAction::text_delay:
        r.set_text_delay(key.x);
        break;
    case ScriptAction::skip_read:
        r.control(ReaderControl::skip_read);
        break;
    case ScriptAction::close:
        close_run();
    }
}

void KeyScript::give_timed() {
    // Cleared first, or the arm() at the end would return without scheduling the next timed entry.
    armed_ = false;
    if (next_ >= keys_.size()) return;
    const ScriptKey &key = keys_[next_++];
    // The callback runs only if the entry arrives while prompt is waiting and isn't a mode change;
    // a timed key between prompts gets none.
    if (at_prompt_ && !key.sets_mode()) prompt_key();
    give(key);
    apply_modes();
    arm();
}

// A page that turns by itself is left to turn: the script's keys wait for a
// prompt the reader does not answer.
void KeyScript::prompt(uint64_t due) {
    // UINT64_MAX stands for a prompt with no time of its own to end.
    if (due == UINT64_MAX) {
        // The script is used up but an answer is needed, so the run ends with code 3. The next
        // line reads keys_[next_], so it depends on end_run not returning.
        if (next_ >= keys_.size()) end_run(3);
        if (!keys_[next_].timed) {
            prompt_key();
            give(keys_[next_++]);
            apply_modes();
            arm();
            return;
        }
    }
    // Reached when the page will turn by itself or a timed entry is next. The flag is set only
    // around the skip, so that give_timed can tell whether its key arrives at a prompt.
    at_prompt_ = true;
    skip_to_next_event(due);
    at_prompt_ = false;
}

} // namespace pc::front
