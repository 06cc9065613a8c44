// The PC keyboard as the BIOS sees it: a key word (scan code high, character
// low) for the keyboard buffer, and the shift flags of 0040:0017, from a key
// press given by its position and the modifiers held. Shared by every front
// that has a real keyboard (the window's SDL events, the web page's
// KeyboardEvent codes); pure functions, tested without a display.
#pragma once

#include <cstdint>

namespace pc::front {

// Key positions are USB HID usage ids of the keyboard page, which both SDL's
// scan codes and the browser's KeyboardEvent.code name.
namespace usb {
constexpr uint16_t kA = 4, kZ = 29;
constexpr uint16_t kDigit1 = 30, kDigit2 = 31, kDigit3 = 32, kDigit4 = 33, kDigit5 = 34,
                   kDigit6 = 35, kDigit7 = 36, kDigit8 = 37, kDigit9 = 38, kDigit0 = 39;
constexpr uint16_t kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44, kMinus = 45,
                   kEquals = 46, kLeftBracket = 47, kRightBracket = 48, kBackslash = 49,
                   kSemicolon = 51, kApostrophe = 52, kGrave = 53, kComma = 54, kPeriod = 55,
                   kSlash = 56;
constexpr uint16_t kF1 = 58, kF2 = 59, kF3 = 60, kF4 = 61, kF5 = 62, kF6 = 63, kF7 = 64, kF8 = 65,
                   kF9 = 66, kF10 = 67, kF11 = 68, kF12 = 69;
constexpr uint16_t kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77, kPageDown = 78,
                   kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
constexpr uint16_t kPadDivide = 84, kPadMultiply = 85, kPadMinus = 86, kPadPlus = 87,
                   kPadEnter = 88, kPad1 = 89, kPad2 = 90, kPad3 = 91, kPad4 = 92, kPad5 = 93,
                   kPad6 = 94, kPad7 = 95, kPad8 = 96, kPad9 = 97, kPad0 = 98, kPadPeriod = 99;
} // namespace usb

// Modifiers held and lock states, as bits.
enum KeyMod : uint16_t {
    kModLeftShift = 0x001,
    kModRightShift = 0x002,
    kModCtrl = 0x004,
    kModAlt = 0x008,
    kModNumLock = 0x010,
    kModCapsLock = 0x020,
    kModScrollLock = 0x040,
    kModShift = kModLeftShift | kModRightShift,
};

// Key words the fronts give of themselves: Enter at a page the reader turns,
// Up and Down (the keypad's) to step a menu's selection, ESC.
constexpr uint16_t kWordEnter = 0x1C0D, kWordEsc = 0x011B, kWordUp = 0x4800, kWordDown = 0x5000;
// The key of a reader going back to an earlier prompt (Reader::key): scan
// code 0xFF, which no keyboard puts in the buffer.
constexpr uint16_t kWordResume = 0xFF00;

// The BIOS key word a press of the key at `usage` gives with `mods`, or 0
// when it puts nothing in the buffer (a modifier alone, a key the PC has no
// code for, a combination the BIOS ignores). The layout is the US one, by
// key position; `letter` (0 for a ... 25 for z, or -1) is the letter the key
// shows, when it shows one, so that other layouts type what their keys show.
uint16_t pc_key_word(uint16_t usage, int letter, uint16_t mods);

// Shift flags byte 0040:0017: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt,
// 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 Insert mode.
uint8_t pc_shift_flags(uint16_t mods, bool insert_mode);

} // namespace pc::front
