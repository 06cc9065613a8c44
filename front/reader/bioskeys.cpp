// Key presses to BIOS key words, by tables as the keyboard BIOS of an
// enhanced (101-key) keyboard builds them: one row per key with the word for
// no modifier, Shift, Ctrl and Alt. Gray cursor keys carry 0xE0 in the low
// byte, as INT 16h's enhanced functions report them.
#include "front/reader/bioskeys.h"

#include <array>
#include <cstddef>

namespace pc::front {
namespace {

struct KeyRow {
    uint16_t key;
    uint16_t plain, shift, ctrl, alt;
};

// Keys whose words depend only on Shift, Ctrl and Alt (US layout).
constexpr std::array kMainKeys{
    KeyRow{usb::kEscape, 0x011B, 0x011B, 0x011B, 0x0100},
    KeyRow{usb::kDigit1, 0x0231, 0x0221, 0, 0x7800},
    KeyRow{usb::kDigit2, 0x0332, 0x0340, 0x0300, 0x7900},
    KeyRow{usb::kDigit3, 0x0433, 0x0423, 0, 0x7A00},
    KeyRow{usb::kDigit4, 0x0534, 0x0524, 0, 0x7B00},
    KeyRow{usb::kDigit5, 0x0635, 0x0625, 0, 0x7C00},
    KeyRow{usb::kDigit6, 0x0736, 0x075E, 0x071E, 0x7D00},
    KeyRow{usb::kDigit7, 0x0837, 0x0826, 0, 0x7E00},
    KeyRow{usb::kDigit8, 0x0938, 0x092A, 0, 0x7F00},
    KeyRow{usb::kDigit9, 0x0A39, 0x0A28, 0, 0x8000},
    KeyRow{usb::kDigit0, 0x0B30, 0x0B29, 0, 0x8100},
    KeyRow{usb::kMinus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    KeyRow{usb::kEquals, 0x0D3D, 0x0D2B, 0, 0x8300},
    KeyRow{usb::kBackspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    KeyRow{usb::kTab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    KeyRow{usb::kLeftBracket, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    KeyRow{usb::kRightBracket, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    KeyRow{usb::kReturn, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    KeyRow{usb::kSemicolon, 0x273B, 0x273A, 0, 0x2700},
    KeyRow{usb::kApostrophe, 0x2827, 0x2822, 0, 0x2800},
    KeyRow{usb::kGrave, 0x2960, 0x297E, 0, 0x2900},
    KeyRow{usb::kBackslash, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    KeyRow{usb::kComma, 0x332C, 0x333C, 0, 0x3300},
    KeyRow{usb::kPeriod, 0x342E, 0x343E, 0, 0x3400},
    KeyRow{usb::kSlash, 0x352F, 0x353F, 0, 0x3500},
    KeyRow{usb::kSpace, 0x3920, 0x3920, 0x3920, 0x3920},
    KeyRow{usb::kF1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    KeyRow{usb::kF2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    KeyRow{usb::kF3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    KeyRow{usb::kF4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    KeyRow{usb::kF5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    KeyRow{usb::kF6, 0x4000, 0x5900, 0x6300, 0x6D00},
    KeyRow{usb::kF7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    KeyRow{usb::kF8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    KeyRow{usb::kF9, 0x4300, 0x5C00, 0x6600, 0x7000},
    KeyRow{usb::kF10, 0x4400, 0x5D00, 0x6700, 0x7100},
    KeyRow{usb::kF11, 0x8500, 0x8700, 0x8900, 0x8B00},
    KeyRow{usb::kF12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The gray cursor block: Shift changes nothing.
    KeyRow{usb::kUp, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    KeyRow{usb::kDown, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    KeyRow{usb::kLeft, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    KeyRow{usb::kRight, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    KeyRow{usb::kHome, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    KeyRow{usb::kEnd, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    KeyRow{usb::kPageUp, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    KeyRow{usb::kPageDown, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    KeyRow{usb::kInsert, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    KeyRow{usb::kDelete, 0x53E0, 0x53E0, 0x93E0, 0xA300},
    // Keypad keys that Num Lock does not change.
    KeyRow{usb::kPadDivide, 0xE02F, 0xE02F, 0x9500, 0xA400},
    KeyRow{usb::kPadMultiply, 0x372A, 0x372A, 0x9600, 0x3700},
    KeyRow{usb::kPadMinus, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    KeyRow{usb::kPadPlus, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    KeyRow{usb::kPadEnter, 0xE00D, 0xE00D, 0xE00A, 0xA600},
};

// Keypad keys that give a digit with Num Lock (inverted by Shift) and a
// cursor key without it.
struct PadRow {
    uint16_t key;
    uint16_t cursor, digit, ctrl;
};
constexpr std::array kPadKeys{
    PadRow{usb::kPad7, 0x4700, 0x4737, 0x7700}, // Home
    PadRow{usb::kPad8, 0x4800, 0x4838, 0x8D00}, // Up
    PadRow{usb::kPad9, 0x4900, 0x4939, 0x8400}, // PgUp
    PadRow{usb::kPad4, 0x4B00, 0x4B34, 0x7300}, // Left
    PadRow{usb::kPad5, 0x4C00, 0x4C35, 0x8F00},
    PadRow{usb::kPad6, 0x4D00, 0x4D36, 0x7400},      // Right
    PadRow{usb::kPad1, 0x4F00, 0x4F31, 0x7500},      // End
    PadRow{usb::kPad2, 0x5000, 0x5032, 0x9100},      // Down
    PadRow{usb::kPad3, 0x5100, 0x5133, 0x7600},      // PgDn
    PadRow{usb::kPad0, 0x5200, 0x5230, 0x9200},      // Ins
    PadRow{usb::kPadPeriod, 0x5300, 0x532E, 0x9300}, // Del
};

// PC scan codes of the letters a..z.
constexpr std::array<uint8_t, 26> kLetterScan{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

uint16_t letter_word(int index, uint16_t mods) {
    const uint16_t scan = static_cast<uint16_t>(kLetterScan[static_cast<size_t>(index)] << 8);
    if (mods & kModAlt) return (mods & kModCtrl) ? 0 : scan;
    if (mods & kModCtrl) return static_cast<uint16_t>(scan | (index + 1));
    const bool upper = ((mods & kModShift) != 0) != ((mods & kModCapsLock) != 0);
    return static_cast<uint16_t>(scan | ((upper ? 'A' : 'a') + index));
}

} // namespace

uint16_t pc_key_word(uint16_t usage, int letter, uint16_t mods) {
    if (letter >= 0 && letter < 26) return letter_word(letter, mods);
    if (usage >= usb::kA && usage <= usb::kZ) return letter_word(usage - usb::kA, mods);

    const bool alt = (mods & kModAlt) != 0, ctrl = (mods & kModCtrl) != 0;
    const bool shift = (mods & kModShift) != 0;
    for (const KeyRow &row : kMainKeys) {
        if (row.key != usage) continue;
        if (alt) return ctrl ? 0 : row.alt;
        if (ctrl) return row.ctrl;
        return shift ? row.shift : row.plain;
    }
    for (const PadRow &row : kPadKeys) {
        if (row.key != usage) continue;
        if (alt) return 0; // Alt with keypad digits composes a code on a PC; not modelled
        if (ctrl) return row.ctrl;
        const bool digits = ((mods & kModNumLock) != 0) != shift;
        return digits ? row.digit : row.cursor;
    }
    return 0;
}

uint8_t pc_shift_flags(uint16_t mods, bool insert_mode) {
    uint8_t flags = 0;
    if (mods & kModRightShift) flags |= 0x01;
    if (mods & kModLeftShift) flags |= 0x02;
    if (mods & kModCtrl) flags |= 0x04;
    if (mods & kModAlt) flags |= 0x08;
    if (mods & kModScrollLock) flags |= 0x10;
    if (mods & kModNumLock) flags |= 0x20;
    if (mods & kModCapsLock) flags |= 0x40;
    if (insert_mode) flags |= 0x80;
    return flags;
}

} // namespace pc::front
