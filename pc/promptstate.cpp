// The states a program hands with its prompts (dos_prompt_state) and the one
// the reader gives back (dos_taken_state). Like dos_prompt they are no device
// and no port: they cost no time (the capture of one runs with the machine's
// time held), and the program sees nothing of them but the key word that
// comes with a state given back.
#include <cstring>
#include <utility>

#include "pc/internal.h"

namespace pc {
namespace {

bool keeping = false;
std::vector<uint8_t> pending;  // handed, its prompt not told yet
uint64_t attached_serial = 0;  // the prompt `attached` belongs to
std::vector<uint8_t> attached; // not taken by the front yet
std::vector<uint8_t> given_back;

} // namespace

void set_keeps_states(bool keep) {
    keeping = keep;
    if (!keep) {
        pending.clear();
        attached.clear();
    }
}

std::vector<uint8_t> take_prompt_state(uint64_t serial) {
    if (serial != attached_serial) return {};
    attached_serial = 0;
    return std::exchange(attached, {});
}

void give_back_state(std::vector<uint8_t> state) {
    given_back = std::move(state);
}

namespace detail {

void prompt_states_reset() {
    keeping = false;
    pending.clear();
    attached.clear();
    attached_serial = 0;
    given_back.clear();
}

void prompt_state_attach(uint64_t serial) {
    // A state the front did not take (it looked at no prompt in between) is
    // dropped: it belongs to a prompt that is over.
    attached = std::exchange(pending, {});
    attached_serial = attached.empty() ? 0 : serial;
}

} // namespace detail
} // namespace pc

int dos_keeps_states(void) {
    return pc::keeping ? 1 : 0;
}

void dos_keep_state(void (*capture)(void)) {
    if (!pc::keeping || capture == nullptr) return;
    pc::detail::hold_time(true);
    capture();
    pc::detail::hold_time(false);
}

void dos_prompt_state(const void *data, uint32_t size) {
    if (data == nullptr || !pc::keeping) {
        pc::pending.clear();
        return;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    pc::pending.assign(bytes, bytes + size);
}

uint32_t dos_taken_state(void *buffer, uint32_t size) {
    const auto n = static_cast<uint32_t>(pc::given_back.size());
    if (buffer != nullptr && size >= n && n > 0) {
        std::memcpy(buffer, pc::given_back.data(), n);
        pc::given_back.clear();
    }
    return n;
}
