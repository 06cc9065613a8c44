// The PC keyboard as the BIOS sees it, from SDL key events: a key word (scan
// code high, character low) for the keyboard buffer, and the shift flags of
// 0040:0017. Pure functions of the event, so they are tested without a display.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace pc::front {

// The BIOS key word a key press gives with these modifiers (SDL_Keymod bits,
// including the Num Lock and Caps Lock states), or 0 when the press puts
// nothing in the buffer (a modifier alone, a key the PC has no code for, a
// combination the BIOS ignores). The layout is the US one, by key position;
// letters follow the key's symbol so other layouts type what their keys show.
uint16_t bios_key_word(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod);

// Shift flags byte 0040:0017: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt,
// 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 Insert mode.
uint8_t bios_shift_flags(uint16_t mod, bool insert_mode);

// Keys the window keeps for itself; they never reach the machine.
enum class HostKey { none, toggle_fullscreen, screenshot };
HostKey host_key(SDL_Keycode sym, uint16_t mod);

} // namespace pc::front
