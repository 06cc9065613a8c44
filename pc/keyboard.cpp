// The BIOS keyboard: the type-ahead ring in the BIOS data area (head 0040:001A,
// tail 0040:001C, sixteen words from 0040:001E; one slot stays free, so it
// holds fifteen keys), the shift flags at 0040:0017/0018, the INT 16h
// functions, and the C library's kbhit/getch on top.
//
// Key words are scan code high, character low. Gray keys of an enhanced
// keyboard carry 0xE0 as their character; the enhanced functions (10h-12h)
// report them so, the standard ones (00h-02h) translate it to 0x00 as for the
// keypad keys.

#include <algorithm>

#include "pc/internal.h"

namespace pc {
namespace {

constexpr unsigned kShift = 0x17, kShift2 = 0x18, kHead = 0x1A, kTail = 0x1C;
constexpr unsigned kBufStart = 0x80, kBufEnd = 0x82;
constexpr uint16_t kRingStart = 0x1E, kRingEnd = 0x3E;

class Keyboard {
  public:
    void reset() {
        put16(kBufStart, kRingStart);
        put16(kBufEnd, kRingEnd);
        put16(kHead, kRingStart);
        put16(kTail, kRingStart);
        bda()[kShift] = 0;
        bda()[kShift2] = 0;
        pending_scan_ = -1;
    }

    bool push(uint16_t word) {
        uint16_t tail = get16(kTail);
        uint16_t next = step(tail);
        if (next == get16(kHead)) return false;
        put16(tail, word);
        put16(kTail, next);
        return true;
    }
    bool peek(uint16_t &word) const {
        uint16_t head = get16(kHead);
        if (head == get16(kTail)) return false;
        word = get16(head);
        return true;
    }
    bool pop(uint16_t &word) {
        if (!peek(word)) return false;
        put16(kHead, step(get16(kHead)));
        return true;
    }
    int waiting() const {
        int n = 0;
        for (uint16_t p = get16(kHead); p != get16(kTail) && n < 16; p = step(p))
            ++n;
        return n;
    }

    // The C library's getch: a key without a character gives 0 now and its
    // scan code at the next call.
    int pending_scan_ = -1;

  private:
    static uint8_t *bda() { return bios_data_area(); }
    static uint16_t get16(unsigned off) {
        return static_cast<uint16_t>(bda()[off & 0xFF] | bda()[(off + 1) & 0xFF] << 8);
    }
    static void put16(unsigned off, uint16_t v) {
        bda()[off & 0xFF] = v & 0xFF;
        bda()[(off + 1) & 0xFF] = v >> 8;
    }
    // The ring's bounds come from 0040:0080/0082 as the BIOS keeps them;
    // bad values fall back to the standard ring.
    static uint16_t step(uint16_t p) {
        uint16_t start = get16(kBufStart), end = get16(kBufEnd);
        if (start >= end || end > 0x100 || (end - start) < 4) start = kRingStart, end = kRingEnd;
        p = static_cast<uint16_t>(p + 2);
        return p >= end ? start : p;
    }
};

Keyboard keyboard;
PromptHint hint;

// The standard functions' view of a key word.
uint16_t standard_word(uint16_t word) {
    if ((word & 0xFF) == 0xE0 && (word >> 8) != 0) return word & 0xFF00;
    return word;
}

// Waits at a prompt until a key is in the buffer.
uint16_t wait_key() {
    uint16_t word;
    while (!keyboard.pop(word))
        dos_idle();
    return word;
}

// A peek: a poll that finds nothing lets time pass towards the next event.
bool poll(uint16_t &word) {
    if (keyboard.peek(word)) return true;
    skip_to_next_event(now() + kPollSkipLimit);
    return keyboard.peek(word);
}

uint8_t extended_shift_high() {
    uint8_t b = bios_data_area()[kShift2];
    // left Ctrl, left Alt, Scroll/Num/Caps held, SysReq held
    return static_cast<uint8_t>((b & 0x73) | ((b & 0x04) << 5));
}

} // namespace

const PromptHint &prompt_hint() {
    return hint;
}

namespace {
int text_delay = 100;
}

void set_text_delay(int percent) {
    text_delay = std::clamp(percent, 25, 400);
}

bool push_key(uint16_t word) {
    return keyboard.push(word);
}
void set_shift_state(uint8_t flags) {
    bios_data_area()[kShift] = flags;
}
int keys_waiting() {
    return keyboard.waiting();
}

namespace detail {

void keyboard_reset() {
    keyboard.reset();
    hint = PromptHint{};
    text_delay = 100;
    prompt_states_reset();
}

void keyboard_interrupt(REGS &regs) {
    uint16_t word = 0;
    regs.x.flags &= static_cast<uint16_t>(~FLAG_ZERO);
    switch (regs.h.ah) {
    case 0x00:
        regs.x.ax = standard_word(wait_key());
        break;
    case 0x10:
        regs.x.ax = wait_key();
        break;
    case 0x01:
    case 0x11:
        if (poll(word))
            regs.x.ax = regs.h.ah == 0x01 ? standard_word(word) : word;
        else
            regs.x.flags |= FLAG_ZERO;
        break;
    case 0x02:
        regs.h.al = bios_data_area()[kShift];
        break;
    case 0x12:
        regs.h.al = bios_data_area()[kShift];
        regs.h.ah = extended_shift_high();
        break;
    case 0x05:
        regs.h.al = keyboard.push(regs.x.cx) ? 0 : 1;
        break;
    default:
        break; // typematic, click and the rest: nothing to do here
    }
}

} // namespace detail
} // namespace pc

using pc::keyboard;

int kbhit(void) {
    pc::detail::platform_call(pc::kPortCost);
    if (keyboard.pending_scan_ >= 0) return 1;
    uint16_t word;
    return pc::poll(word) ? 1 : 0;
}

int getch(void) {
    pc::detail::platform_call(pc::kPortCost);
    if (keyboard.pending_scan_ >= 0) {
        int scan = keyboard.pending_scan_;
        keyboard.pending_scan_ = -1;
        return scan;
    }
    uint16_t word = pc::standard_word(pc::wait_key());
    int ch = word & 0xFF;
    if (ch == 0) keyboard.pending_scan_ = word >> 8;
    return ch;
}

void dos_idle(void) {
    pc::detail::platform_call(0);
    pc::host()->prompt();
}

int dos_text_delay(void) {
    return pc::text_delay;
}

void dos_prompt(const dos_prompt_t *prompt) {
    pc::PromptHint &h = pc::hint;
    if (!prompt || prompt->kind == PROMPT_NONE) {
        h.kind = PROMPT_NONE;
        return;
    }
    // A new wait, unless a list only moved its selection.
    if (h.kind != prompt->kind || prompt->kind != PROMPT_LIST) {
        ++h.serial;
        pc::detail::prompt_state_attach(h.serial);
    }
    h.kind = prompt->kind;
    h.text = prompt->text;
    h.left = prompt->left;
    h.top = prompt->top;
    h.right = prompt->right;
    h.bottom = prompt->bottom;
    h.item_top = prompt->item_top;
    h.item_height = prompt->item_height;
    h.count = prompt->count;
    h.current = prompt->current;
    h.place = prompt->place;
}
