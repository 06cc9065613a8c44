// SDL key events as the BIOS sees them: the key word and shift flags of
// bioskeys.h from an event's key symbol, scan code and modifiers, and the keys
// the window keeps for itself. Pure functions of the event, so they are
// tested without a display.
#pragma once

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>

#include <cstdint>

#include "front/reader/reader.h"

namespace pc::front {

// The BIOS key word a key press gives with these modifiers (SDL_Keymod bits,
// including the Num Lock and Caps Lock states), or 0 when the press puts
// nothing in the buffer. Letters follow the key's symbol, other keys its
// position (SDL's scan codes are the USB usage ids bioskeys.h takes).
uint16_t bios_key_word(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod);

// Shift flags byte 0040:0017 for these SDL modifiers.
uint8_t bios_shift_flags(uint16_t mod, bool insert_mode);

// Keys the window keeps for itself; they never reach the machine.
enum class HostKey { none, toggle_fullscreen, screenshot };
HostKey host_key(SDL_Keycode sym, uint16_t mod);

// Keys of the reader's controls (reader.h); they never reach the machine
// either. Ctrl, held for hurrying, is a modifier and reaches it as one.
// F3 hurries (until pressed again or Ctrl let go), Shift+F3 has hurry pass
// every page or only those read before, F2 turns pages by
// themselves, F10 and F11 shorten and lengthen their pause, the gray Page Up
// and Page Down look back and forth, F6 mutes, F7 and F8 set the volume, F4
// turns reading aloud on and off and F1 reads the last page or menu again;
// Shift+F1 shows a page's text plainer, larger, or not (the text view).
using ReaderKey = ReaderControl;
ReaderKey reader_key(SDL_Keycode sym, uint16_t mod);

// A game controller's button (SDL_GameControllerButton, so any pad SDL knows
// maps alike): A is Enter, B the reader's menu (ESC), the pad's Up and Down
// are Up and Down, the left shoulder looks back and the right one, held,
// hurries. `word` is the key for the program (0: none).
struct PadPress {
    uint16_t word = 0;
    ReaderKey control = ReaderKey::none;
    bool hurry = false;
};
PadPress pad_button(uint8_t button);

} // namespace pc::front
