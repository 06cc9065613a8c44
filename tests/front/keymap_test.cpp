// SDL key events to BIOS key words and shift flags, and game controller buttons.
#include "front/window/keymap.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

namespace {

using pc::front::bios_key_word;
using pc::front::bios_shift_flags;
using pc::front::host_key;
using pc::front::HostKey;

// One key press and the BIOS word expected for it. SDL names a key twice: sym by what the layout
// prints on it, scancode by its place on the keyboard. Most rows let the two agree; the rows where
// they differ settle which one decides.
struct KeyCase {
    const char *what;
    // For a letter the symbol wins: SDLK_a on the place of Q gives 0x1E61, with the scan code 0x1E
    // of A and not the 0x10 of Q. When the symbol is no letter, as a comma on the place of M, the
    // place decides and 0x326D is a plain m.
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mod;
    // Scan code in the high byte, character in the low one: 0x1E61 is 0x1E for the A key and 0x61
    // for 'a'. Only a whole word of 0 means no key. Ctrl+2 gives 0x0300, which has a zero
    // character and is still a key press.
    uint16_t word;
};

// Short names for the left-hand modifiers and the locks, to keep the rows on one line. The right
// Ctrl and Alt keys are written out where a row needs them, since either side has to count.
constexpr uint16_t NUM = KMOD_NUM, CAPS = KMOD_CAPS, LSH = KMOD_LSHIFT, RSH = KMOD_RSHIFT,
                   CTRL = KMOD_LCTRL, ALT = KMOD_LALT;

// Function keys count up from a base that depends on the modifier: F1 is 0x3B, so F5 is 0x3F and
// F10 is 0x44, while Shift starts at 0x54. Caps Lock and Shift cancel each other for letters, as
// Num Lock and Shift do on the keypad, so both the single and the combined states have rows.
const KeyCase kKeys[] = {
    // Letters: case from Shift and Caps Lock, Ctrl gives 1..26, Alt the scan code alone.
    {"a", SDLK_a, SDL_SCANCODE_A, 0, 0x1E61},
    {"Shift+a", SDLK_a, SDL_SCANCODE_A, LSH, 0x1E41},
    {"right Shift+m", SDLK_m, SDL_SCANCODE_M, RSH, 0x324D},
    {"Caps Lock a", SDLK_a, SDL_SCANCODE_A, CAPS, 0x1E41},
    {"Caps Lock Shift+a", SDLK_a, SDL_SCANCODE_A, CAPS | LSH, 0x1E61},
    {"q", SDLK_q, SDL_SCANCODE_Q, NUM, 0x1071},
    {"z", SDLK_z, SDL_SCANCODE_Z, 0, 0x2C7A},
    {"Ctrl+a", SDLK_a, SDL_SCANCODE_A, CTRL, 0x1E01},
    {"Ctrl+Shift+z", SDLK_z, SDL_SCANCODE_Z, CTRL | LSH, 0x2C1A},
    {"right Ctrl+c", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL, 0x2E03},
    {"Alt+a", SDLK_a, SDL_SCANCODE_A, ALT, 0x1E00},
    {"AltGr+x", SDLK_x, SDL_SCANCODE_X, KMOD_RALT, 0x2D00},
    {"Ctrl+Alt+a gives nothing", SDLK_a, SDL_SCANCODE_A, CTRL | ALT, 0},
    // A layout with letters elsewhere types what its keys show.
    {"a on the key where US has q", SDLK_a, SDL_SCANCODE_Q, 0, 0x1E61},
    {"letter key with a non-letter symbol", SDLK_COMMA, SDL_SCANCODE_M, 0, 0x326D},
    // Digits and punctuation, US layout.
    {"1", SDLK_1, SDL_SCANCODE_1, 0, 0x0231},
    {"Shift+1", SDLK_1, SDL_SCANCODE_1, LSH, 0x0221},
    {"Shift+2", SDLK_2, SDL_SCANCODE_2, LSH, 0x0340},
    {"0", SDLK_0, SDL_SCANCODE_0, 0, 0x0B30},
    {"Shift+9", SDLK_9, SDL_SCANCODE_9, RSH, 0x0A28},
    {"Alt+1", SDLK_1, SDL_SCANCODE_1, ALT, 0x7800},
    {"Ctrl+1 gives nothing", SDLK_1, SDL_SCANCODE_1, CTRL, 0},
    {"Ctrl+2 gives NUL", SDLK_2, SDL_SCANCODE_2, CTRL, 0x0300},
    {"-", SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 0x0C2D},
    {"Shift+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, LSH, 0x0D2B},
    {"[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 0x1A5B},
    {"Shift+]", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, LSH, 0x1B7D},
    {";", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 0x273B},
    {"Shift+;", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, LSH, 0x273A},
    {"'", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 0x2827},
    {"Shift+'", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, LSH, 0x2822},
    {"`", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 0x2960},
    {"backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 0x2B5C},
    {",", SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 0x332C},
    {"Shift+.", SDLK_PERIOD, SDL_SCANCODE_PERIOD, LSH, 0x343E},
    {"/", SDLK_SLASH, SDL_SCANCODE_SLASH, 0, 0x352F},
    {"Shift+/", SDLK_SLASH, SDL_SCANCODE_SLASH, LSH, 0x353F},
    // Control keys.
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0x1C0D},
    {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, CTRL, 0x1C0A},
    {"ESC", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0x011B},
    {"Shift+ESC", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, LSH, 0x011B},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 0x0F09},
    {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, LSH, 0x0F00},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 0x3920},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 0xE00D},
    // Function keys.
    {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, 0x3B00},
    {"F5", SDLK_F5, SDL_SCANCODE_F5, NUM, 0x3F00},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, 0x4400},
    {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, LSH, 0x5400},
    {"Ctrl+F2", SDLK_F2, SDL_SCANCODE_F2, CTRL, 0x5F00},
    {"Alt+F10", SDLK_F10, SDL_SCANCODE_F10, ALT, 0x7100},
    // Gray keys: 0xE0 in the low byte, Shift and Num Lock change nothing.
    {"gray Up", SDLK_UP, SDL_SCANCODE_UP, 0, 0x48E0},
    {"gray Up, Num Lock on", SDLK_UP, SDL_SCANCODE_UP, NUM, 0x48E0},
    {"gray Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 0x50E0},
    {"gray Left", SDLK_LEFT, SDL_SCANCODE_LEFT, LSH, 0x4BE0},
    {"gray Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 0x4DE0},
    {"gray Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, 0x47E0},
    {"gray End", SDLK_END, SDL_SCANCODE_END, 0, 0x4FE0},
    {"gray PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 0x49E0},
    {"gray PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 0x51E0},
    {"gray Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 0x52E0},
    {"gray Del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 0x53E0},
    {"Ctrl+gray Up", SDLK_UP, SDL_SCANCODE_UP, CTRL, 0x8DE0},
    {"Alt+gray Down", SDLK_DOWN, SDL_SCANCODE_DOWN, ALT, 0xA000},
    // Keypad: cursor keys without Num Lock, digits with it, Shift inverting.
    {"keypad Up", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, 0x4800},
    {"keypad Down", SDLK_KP_2, SDL_SCANCODE_KP_2, 0, 0x5000},
    {"keypad Left", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, 0x4B00},
    {"keypad Right", SDLK_KP_6, SDL_SCANCODE_KP_6, 0, 0x4D00},
    {"keypad Home", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, 0x4700},
    {"keypad End", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 0x4F00},
    {"keypad PgUp", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, 0x4900},
    {"keypad PgDn", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, 0x5100},
    {"keypad Ins", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 0x5200},
    {"keypad Del", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 0x5300},
    {"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, NUM, 0x4838},
    {"keypad 0, Num Lock on", SDLK_KP_0, SDL_SCANCODE_KP_0, NUM, 0x5230},
    {"keypad ., Num Lock on", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, NUM, 0x532E},
    {"Shift+keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, NUM | LSH, 0x4800},
    {"Shift+keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, LSH, 0x4838},
    {"Ctrl+keypad Left", SDLK_KP_4, SDL_SCANCODE_KP_4, CTRL, 0x7300},
    {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, NUM, 0x4A2D},
    {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 0x372A},
    {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 0xE02F},
    // Presses that put nothing in the buffer.
    {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, LSH, 0},
    {"Ctrl alone", SDLK_LCTRL, SDL_SCANCODE_LCTRL, CTRL, 0},
    {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, CAPS, 0},
    {"a key the PC lacks", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, 0, 0},
    {"unknown", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, 0},
};

TEST(KeyMap, SdlKeysGiveTheBiosKeyWords) {
    // EXPECT_EQ carries on after a mismatch, so one run reports each wrong row. The second call to
    // bios_key_word only builds the failure text and is evaluated only when the words differ.
    for (const KeyCase &k : kKeys)
        EXPECT_EQ(bios_key_word(k.sym, k.scancode, k.mod), k.word)
            << k.what << ": got 0x" << std::hex << bios_key_word(k.sym, k.scancode, k.mod)
            << ", want 0x" << k.word;
}

// Each modifier is tried alone to pin its bit, then several together to show that the bits add up.
// In the last row Num Lock 0x20, Caps Lock 0x40, Ctrl 0x04, right Shift 0x01 and insert 0x80 make
// 0xE5.
TEST(KeyMap, ShiftFlagsFollowTheBiosLayout) {
    struct {
        // The two Shift keys have a bit each, but left and right Ctrl share 0x04 and left and
        // right Alt share 0x08. Modifiers without a BIOS bit, such as KMOD_LGUI and KMOD_MODE,
        // must leave the result at 0.
        uint16_t mod;
        // Passed on its own because SDL's modifier mask has no bit for an insert state; it sets
        // bit 7.
        bool insert;
        uint8_t flags;
    } const cases[] = {
        {0, false, 0x00},
        {KMOD_RSHIFT, false, 0x01},
        {KMOD_LSHIFT, false, 0x02},
        {KMOD_LSHIFT | KMOD_RSHIFT, false, 0x03},
        {KMOD_LCTRL, false, 0x04},
        {KMOD_RCTRL, false, 0x04},
        {KMOD_LALT, false, 0x08},
        {KMOD_RALT, false, 0x08},
        {KMOD_SCROLL, false, 0x10},
        {KMOD_NUM, false, 0x20},
        {KMOD_CAPS, false, 0x40},
        {0, true, 0x80},
        {KMOD_LGUI | KMOD_MODE, false, 0x00},
        {KMOD_NUM | KMOD_CAPS | KMOD_LCTRL | KMOD_RSHIFT, true, 0xE5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bios_shift_flags(c.mod, c.insert), c.flags)
            << "mod 0x" << std::hex << c.mod << " insert " << c.insert;
}

TEST(KeyMap, HostKeysAreF12AndAltEnter) {
    EXPECT_EQ(host_key(SDLK_F12, 0), HostKey::screenshot);
    // A modifier held with F12 does not stop the screenshot.
    EXPECT_EQ(host_key(SDLK_F12, KMOD_LSHIFT), HostKey::screenshot);
    EXPECT_EQ(host_key(SDLK_RETURN, KMOD_LALT), HostKey::toggle_fullscreen);
    // Both Enter keys and both Alt keys count, so this row takes the other one of each.
    EXPECT_EQ(host_key(SDLK_KP_ENTER, KMOD_RALT), HostKey::toggle_fullscreen);
    // Plain Enter must stay with the program, where bios_key_word makes it 0x1C0D.
    EXPECT_EQ(host_key(SDLK_RETURN, 0), HostKey::none);
    // Ctrl+Enter has a BIOS word of its own, 0x1C0A, so only Alt may claim Enter for the host.
    EXPECT_EQ(host_key(SDLK_RETURN, KMOD_LCTRL), HostKey::none);
    EXPECT_EQ(host_key(SDLK_F11, 0), HostKey::none);
    // Alt alone is not enough either: Alt+a has to go on as 0x1E00.
    EXPECT_EQ(host_key(SDLK_a, KMOD_LALT), HostKey::none);
}

// The reader's controls take keys that type nothing; F5 and F9 (saving and
// loading), letters, Enter and the keypad's Page keys still reach the story.
TEST(KeyMap, ReaderKeysTypeNothingAndLeaveTheStorysKeys) {
    using pc::front::reader_key;
    using pc::front::ReaderKey;
    // F3 is the key whose meaning hangs on a modifier: with Ctrl it is hurry, with either Shift
    // skip_toggle. Elsewhere Shift and Num Lock are ignored, as the rows for F8 and Page Down
    // show, while Alt turns F2 away. SDLK_KP_9 is a different symbol from SDLK_PAGEUP, which is
    // how the keypad keeps its own Page keys.
    const struct {
        SDL_Keycode sym;
        uint16_t mod;
        ReaderKey want;
    } cases[] = {
        {SDLK_F2, 0, ReaderKey::auto_advance},
        {SDLK_F3, KMOD_LCTRL, ReaderKey::hurry},
        {SDLK_F3, KMOD_LSHIFT, ReaderKey::skip_toggle},
        {SDLK_F3, KMOD_RSHIFT, ReaderKey::skip_toggle},
        {SDLK_F6, 0, ReaderKey::mute},
        {SDLK_F7, 0, ReaderKey::volume_down},
        {SDLK_F8, KMOD_RSHIFT, ReaderKey::volume_up},
        {SDLK_F10, 0, ReaderKey::pause_shorter},
        {SDLK_F11, 0, ReaderKey::pause_longer},
        {SDLK_PAGEUP, 0, ReaderKey::back},
        {SDLK_PAGEDOWN, KMOD_NUM, ReaderKey::forth},
        {SDLK_F5, 0, ReaderKey::none},
        {SDLK_F9, 0, ReaderKey::none},
        {SDLK_F2, KMOD_LALT, ReaderKey::none},
        {SDLK_KP_9, 0, ReaderKey::none},
        {SDLK_RETURN, 0, ReaderKey::none},
        {SDLK_a, KMOD_LCTRL, ReaderKey::none},
        {SDLK_LCTRL, KMOD_LCTRL, ReaderKey::none},
    };
    // The key name and modifiers identify the failing row, so the table needs no text of its own.
    // The modifiers matter because F2 and F3 occur more than once.
    for (const auto &c : cases)
        EXPECT_EQ(reader_key(c.sym, c.mod), c.want) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
}

} // namespace

// A game controller through SDL's game controller API, as a virtual pad:
// each button pressed comes as SDL's controller event, which the window maps
// to the key or the reader's control it stands for.
TEST(PadButtons, AVirtualPadsButtonsGiveTheirKeysAndControls) {
    using pc::front::pad_button;
    using pc::front::ReaderKey;
    // The controller subsystem brings up SDL's joystick and event parts too, which the polling
    // below relies on.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    // SDL checks this field against the version it knows and refuses the description if they
    // differ.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Declaring the full set of buttons makes joystick button numbers equal to
    // SDL_GameControllerButton values, so the loop can press c.button directly.
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    // This is a device index, or negative on failure, and not the instance id that events carry.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    SDL_GameController *pad = SDL_GameControllerOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    // Borrowed from the controller and valid until it is closed, so it gets no close of its own.
    // Buttons are set on the joystick, and the events come back from the controller layer above
    // it.
    SDL_Joystick *stick = SDL_GameControllerGetJoystick(pad);

    const struct {
        const char *what;
        SDL_GameControllerButton button;
        // The BIOS key word, or 0 if the button types nothing. Up and down give the keypad's
        // cursor words, 0x4800 and 0x5000, not the gray keys' 0x48E0 and 0x50E0.
        uint16_t word;
        ReaderKey control;
        // Hurry is reported apart from control, so the right shoulder has ReaderKey::none there
        // and true here.
        bool hurry;
    } cases[] = {
        {"A: Enter", SDL_CONTROLLER_BUTTON_A, 0x1C0D, ReaderKey::none, false},
        {"B: the reader's menu", SDL_CONTROLLER_BUTTON_B, 0x011B, ReaderKey::none, false},
        {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, 0x4800, ReaderKey::none, false},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x5000, ReaderKey::none, false},
        {"left shoulder: look back", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, ReaderKey::back, false},
        {"right shoulder: hurry", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, ReaderKey::none, true},
        {"X: nothing", SDL_CONTROLLER_BUTTON_X, 0, ReaderKey::none, false},
    };
    SDL_Event ev;
    // Empty the queue first: a button event left over from before would be checked against the
    // wrong row.
    while (SDL_PollEvent(&ev)) {
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Press, then release, so that each button is up again before the next row. pad_button
        // sees only the button number, hence both events must give the same result.
        for (int down : {1, 0}) {
            ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, c.button, static_cast<Uint8>(down)), 0);
            // Setting a virtual button only stores its state; the update compares it with the last
            // one and queues the event.
            SDL_JoystickUpdate();
            // Without this flag a press that raised no event would skip the checks below and pass.
            bool seen = false;
            while (SDL_PollEvent(&ev)) {
                // The same press also raises a plain joystick button event, which is passed over
                // here.
                if (ev.type != (down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP)) continue;
                seen = true;
                const pc::front::PadPress p = pad_button(ev.cbutton.button);
                EXPECT_EQ(p.word, c.word);
                EXPECT_EQ(p.control, c.control);
                EXPECT_EQ(p.hurry, c.hurry);
            }
            EXPECT_TRUE(seen);
        }
    }
    // Undo the setup in reverse: close the controller, detach its device, then leave the subsystem
    // both depend on.
    SDL_GameControllerClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
