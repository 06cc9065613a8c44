// SDL key events to the BIOS key words and shift flags of bioskeys.h.
#include "front/window/keymap.h"

#include "front/reader/bioskeys.h"

namespace pc::front {
namespace {

// Both bioskeys.h calls below take kMod bits, so SDL's are translated here one by one. The two
// Shift keys stay apart, while KMOD_CTRL and KMOD_ALT match either side's key; bits not tested
// here, such as KMOD_GUI, are dropped.
uint16_t key_mods(uint16_t mod) {
    uint16_t mods = 0;
    if (mod & KMOD_LSHIFT) mods |= kModLeftShift;
    if (mod & KMOD_RSHIFT) mods |= kModRightShift;
    if (mod & KMOD_CTRL) mods |= kModCtrl;
    if (mod & KMOD_ALT) mods |= kModAlt;
    if (mod & KMOD_NUM) mods |= kModNumLock;
    if (mod & KMOD_CAPS) mods |= kModCapsLock;
    if (mod & KMOD_SCROLL) mods |= kModScrollLock;
    return mods;
}

} // namespace

uint16_t bios_key_word(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod) {
    // 0 to 25 for a to z (SDLK_c gives 2), -1 for any other key. SDL's letter symbols are lower
    // case even with Shift held, so case can only come from the modifiers.
    const int letter = sym >= SDLK_a && sym <= SDLK_z ? static_cast<int>(sym - SDLK_a) : -1;
    return pc_key_word(static_cast<uint16_t>(scancode), letter, key_mods(mod));
}

// SDL's modifiers carry no insert state, so the caller keeps it and passes it in.
uint8_t bios_shift_flags(uint16_t mod, bool insert_mode) {
    return pc_shift_flags(key_mods(mod), insert_mode);
}

HostKey host_key(SDL_Keycode sym, uint16_t mod) {
    if (sym == SDLK_F12) return HostKey::screenshot;
    // Enter without Alt falls through to none and goes on to the program as a key.
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))
        return HostKey::toggle_fullscreen;
    return HostKey::none;
}

ReaderKey reader_key(SDL_Keycode sym, uint16_t mod) {
    if (mod & KMOD_ALT) return ReaderKey::none; // Alt+F keys are the desktop's
    switch (sym) {
    case SDLK_F1:
        // Only Alt and Shift are looked at: Ctrl+F1 or F1 with Num Lock on still gives
        // speak_again.
        return mod & KMOD_SHIFT ? ReaderKey::text_view : ReaderKey::speak_again;
    case SDLK_F2:
        return ReaderKey::auto_advance;
    case SDLK_F3:
        return mod & KMOD_SHIFT ? ReaderKey::skip_toggle : ReaderKey::hurry;
    case SDLK_F4:
        return ReaderKey::speak;
    case SDLK_F6:
        return ReaderKey::mute;
    case SDLK_F7:
        return ReaderKey::volume_down;
    case SDLK_F8:
        return ReaderKey::volume_up;
    case SDLK_F10:
        return ReaderKey::pause_shorter;
    case SDLK_F11:
        return ReaderKey::pause_longer;
    // The keypad's 9 and 3 have symbols of their own (SDLK_KP_9, SDLK_KP_3), so they end in the
    // default and stay keys for the program.
    case SDLK_PAGEUP:
        return ReaderKey::back;
    case SDLK_PAGEDOWN:
        return ReaderKey::forth;
    default:
        return ReaderKey::none;
    }
}

// At most one field of the result is set; a button not listed leaves the defaults, which the
// window ignores.
PadPress pad_button(uint8_t button) {
    PadPress p;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        p.word = kWordEnter;
        break;
    case SDL_CONTROLLER_BUTTON_B:
        p.word = kWordEsc;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        p.word = kWordUp;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        p.word = kWordDown;
        break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        p.control = ReaderKey::back;
        break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        // The window acts on this for press and release alike, which makes it last while held; the
        // other buttons count on the press only.
        p.hurry = true;
        break;
    default:
        break;
    }
    return p;
}

} // namespace pc::front
