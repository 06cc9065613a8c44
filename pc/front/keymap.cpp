// SDL key events to BIOS key words, by tables as the keyboard BIOS of an
// enhanced (101-key) keyboard builds them: one row per key with the word for
// no modifier, Shift, Ctrl and Alt. Gray cursor keys carry 0xE0 in the low
// byte, as INT 16h's enhanced functions report them.
#include "pc/front/keymap.h"

#include <array>

namespace pc::front {
namespace {

struct KeyRow {
    SDL_Scancode key;
    // Each word has the scan code in the high byte and the character in the low one. 0 marks a
    // combination that puts nothing in the buffer, such as Ctrl+1.
    uint16_t plain, shift, ctrl, alt;
};

// Keys whose words depend only on Shift, Ctrl and Alt (US layout).
constexpr std::array kMainKeys{
    KeyRow{SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    KeyRow{SDL_SCANCODE_1, 0x0231, 0x0221, 0, 0x7800},
    KeyRow{SDL_SCANCODE_2, 0x0332, 0x0340, 0x0300, 0x7900},
    KeyRow{SDL_SCANCODE_3, 0x0433, 0x0423, 0, 0x7A00},
    KeyRow{SDL_SCANCODE_4, 0x0534, 0x0524, 0, 0x7B00},
    KeyRow{SDL_SCANCODE_5, 0x0635, 0x0625, 0, 0x7C00},
    KeyRow{SDL_SCANCODE_6, 0x0736, 0x075E, 0x071E, 0x7D00},
    KeyRow{SDL_SCANCODE_7, 0x0837, 0x0826, 0, 0x7E00},
    KeyRow{SDL_SCANCODE_8, 0x0938, 0x092A, 0, 0x7F00},
    KeyRow{SDL_SCANCODE_9, 0x0A39, 0x0A28, 0, 0x8000},
    KeyRow{SDL_SCANCODE_0, 0x0B30, 0x0B29, 0, 0x8100},
    KeyRow{SDL_SCANCODE_MINUS, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    KeyRow{SDL_SCANCODE_EQUALS, 0x0D3D, 0x0D2B, 0, 0x8300},
    KeyRow{SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    KeyRow{SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    KeyRow{SDL_SCANCODE_LEFTBRACKET, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    KeyRow{SDL_SCANCODE_RIGHTBRACKET, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    KeyRow{SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    KeyRow{SDL_SCANCODE_SEMICOLON, 0x273B, 0x273A, 0, 0x2700},
    KeyRow{SDL_SCANCODE_APOSTROPHE, 0x2827, 0x2822, 0, 0x2800},
    KeyRow{SDL_SCANCODE_GRAVE, 0x2960, 0x297E, 0, 0x2900},
    KeyRow{SDL_SCANCODE_BACKSLASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    KeyRow{SDL_SCANCODE_COMMA, 0x332C, 0x333C, 0, 0x3300},
    KeyRow{SDL_SCANCODE_PERIOD, 0x342E, 0x343E, 0, 0x3400},
    KeyRow{SDL_SCANCODE_SLASH, 0x352F, 0x353F, 0, 0x3500},
    KeyRow{SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    KeyRow{SDL_SCANCODE_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    KeyRow{SDL_SCANCODE_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    KeyRow{SDL_SCANCODE_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    KeyRow{SDL_SCANCODE_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    KeyRow{SDL_SCANCODE_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    KeyRow{SDL_SCANCODE_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    KeyRow{SDL_SCANCODE_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    KeyRow{SDL_SCANCODE_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    KeyRow{SDL_SCANCODE_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    KeyRow{SDL_SCANCODE_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    KeyRow{SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    KeyRow{SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The gray cursor block: Shift changes nothing.
    KeyRow{SDL_SCANCODE_UP, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    KeyRow{SDL_SCANCODE_DOWN, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    KeyRow{SDL_SCANCODE_LEFT, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    KeyRow{SDL_SCANCODE_RIGHT, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    KeyRow{SDL_SCANCODE_HOME, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    KeyRow{SDL_SCANCODE_END, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    KeyRow{SDL_SCANCODE_PAGEUP, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    KeyRow{SDL_SCANCODE_PAGEDOWN, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    KeyRow{SDL_SCANCODE_INSERT, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    KeyRow{SDL_SCANCODE_DELETE, 0x53E0, 0x53E0, 0x93E0, 0xA300},
    // Keypad keys that Num Lock does not change.
    KeyRow{SDL_SCANCODE_KP_DIVIDE, 0xE02F, 0xE02F, 0x9500, 0xA400},
    KeyRow{SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    KeyRow{SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    KeyRow{SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    KeyRow{SDL_SCANCODE_KP_ENTER, 0xE00D, 0xE00D, 0xE00A, 0xA600},
};

// Keypad keys that give a digit with Num Lock (inverted by Shift) and a
// cursor key without it.
struct PadRow {
    SDL_Scancode key;
    // There is no Alt word, since bios_key_word gives 0 for Alt before it reads one of these. The
    // ctrl word holds whatever the state of Num Lock.
    uint16_t cursor, digit, ctrl;
};
// The cursor words have 0 in the low byte where the gray keys have 0xE0, so a program can tell the
// two apart: keypad Home is 0x4700, gray Home 0x47E0.
constexpr std::array kPadKeys{
    PadRow{SDL_SCANCODE_KP_7, 0x4700, 0x4737, 0x7700}, // Home
    PadRow{SDL_SCANCODE_KP_8, 0x4800, 0x4838, 0x8D00}, // Up
    PadRow{SDL_SCANCODE_KP_9, 0x4900, 0x4939, 0x8400}, // PgUp
    PadRow{SDL_SCANCODE_KP_4, 0x4B00, 0x4B34, 0x7300}, // Left
    PadRow{SDL_SCANCODE_KP_5, 0x4C00, 0x4C35, 0x8F00},
    PadRow{SDL_SCANCODE_KP_6, 0x4D00, 0x4D36, 0x7400},      // Right
    PadRow{SDL_SCANCODE_KP_1, 0x4F00, 0x4F31, 0x7500},      // End
    PadRow{SDL_SCANCODE_KP_2, 0x5000, 0x5032, 0x9100},      // Down
    PadRow{SDL_SCANCODE_KP_3, 0x5100, 0x5133, 0x7600},      // PgDn
    PadRow{SDL_SCANCODE_KP_0, 0x5200, 0x5230, 0x9200},      // Ins
    PadRow{SDL_SCANCODE_KP_PERIOD, 0x5300, 0x532E, 0x9300}, // Del
};

// PC scan codes of the letters a..z.
constexpr std::array<uint8_t, 26> kLetterScan{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Builds the word from the letter's scan code and a computed character, so letters need no rows in
// kMainKeys. index must be 0 to 25, as it is not checked here. For c (index 2, scan 0x2E) the
// words are 0x2E63 plain, 0x2E43 with Shift, 0x2E03 with Ctrl and 0x2E00 with Alt.
uint16_t letter_word(int index, uint16_t mod) {
    const uint16_t scan = static_cast<uint16_t>(kLetterScan[static_cast<size_t>(index)] << 8);
    if (mod & KMOD_ALT) return (mod & KMOD_CTRL) ? 0 : scan;
    if (mod & KMOD_CTRL) return static_cast<uint16_t>(scan | (index + 1));
    // Shift and Caps Lock cancel each other. Each mask is compared with 0 first, because the bits
    // themselves differ and could not be compared directly.
    const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
    return static_cast<uint16_t>(scan | ((upper ? 'A' : 'a') + index));
}

} // namespace

uint16_t bios_key_word(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod) {
    // The symbol is tried before the position, so a layout that has m on the US semicolon key
    // types m and not the semicolon of that row. The scan code then also comes from the letter,
    // not from where the key sits.
    if (sym >= SDLK_a && sym <= SDLK_z) return letter_word(static_cast<int>(sym - SDLK_a), mod);
    // Reached when the key's symbol is not a Latin letter, as on a Cyrillic layout: the position
    // then gives the US letter. SDL numbers these scancodes in alphabetical order, so the
    // difference is the index.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return letter_word(static_cast<int>(scancode - SDL_SCANCODE_A), mod);

    const bool alt = (mod & KMOD_ALT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    for (const KeyRow &row : kMainKeys) {
        if (row.key != scancode) continue;
        // Alt is tested before Ctrl and Ctrl before Shift, so Shift has no effect along with
        // either: Ctrl+Shift+F1 gives the Ctrl word 0x5E00.
        if (alt) return ctrl ? 0 : row.alt;
        if (ctrl) return row.ctrl;
        return shift ? row.shift : row.plain;
    }
    for (const PadRow &row : kPadKeys) {
        if (row.key != scancode) continue;
        if (alt) return 0; // Alt with keypad digits composes a code on a PC; not modelled
        if (ctrl) return row.ctrl;
        // Shift inverts Num Lock. Keypad 7 gives 0x4737 with just one of them on, and 0x4700 with
        // both or neither.
        const bool digits = ((mod & KMOD_NUM) != 0) != shift;
        return digits ? row.digit : row.cursor;
    }
    return 0;
}

// Ctrl and Alt masks cover the left and right keys together, while the two Shift keys have a bit
// each. Insert mode is no SDL modifier, so the caller passes it in. Left Shift with Caps Lock on
// gives 0x42.
uint8_t bios_shift_flags(uint16_t mod, bool insert_mode) {
    uint8_t flags = 0;
    if (mod & KMOD_RSHIFT) flags |= 0x01;
    if (mod & KMOD_LSHIFT) flags |= 0x02;
    if (mod & KMOD_CTRL) flags |= 0x04;
    if (mod & KMOD_ALT) flags |= 0x08;
    if (mod & KMOD_SCROLL) flags |= 0x10;
    if (mod & KMOD_NUM) flags |= 0x20;
    if (mod & KMOD_CAPS) flags |= 0x40;
    if (insert_mode) flags |= 0x80;
    return flags;
}

// bios_key_word does not consult this function and has words for F12 and Alt+Enter too, so a
// caller must ask here first to keep these keys from the machine.
HostKey host_key(SDL_Keycode sym, uint16_t mod) {
    if (sym == SDLK_F12) return HostKey::screenshot;
    // Only Alt is looked at, so other modifiers held with it change nothing. Enter without Alt is
    // left to the machine.
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))
        return HostKey::toggle_fullscreen;
    return HostKey::none;
}

} // namespace pc::front
