// The reader's settings the program shows in a menu of its own
// (dos_settings_count, dos_setting_text, dos_setting_step), kept by the
// front that set the handler. Like dos_prompt they are no device and no
// port: they cost no time, and without a handler there are no settings.
#include <cstring>
#include <utility>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {
namespace {
SettingsHandler settings_handler;
} // namespace

void set_settings_handler(SettingsHandler handler) {
    settings_handler = std::move(handler);
}

} // namespace pc

int dos_settings_count(void) {
    return pc::settings_handler.count ? pc::settings_handler.count() : 0;
}

int dos_setting_text(int i, char *text, int size) {
    if (text == nullptr || size <= 0) return -1;
    text[0] = '\0';
    if (i < 0 || i >= dos_settings_count() || !pc::settings_handler.text) return -1;
    const std::string line = pc::settings_handler.text(i);
    // Cut to the room given, never between the two bytes of a character.
    size_t n = 0;
    while (n < line.size()) {
        const size_t w = static_cast<unsigned char>(line[n]) >= 0x80 ? 2 : 1;
        if (n + w > static_cast<size_t>(size - 1) || n + w > line.size()) break;
        n += w;
    }
    std::memcpy(text, line.data(), n);
    text[n] = '\0';
    return 0;
}

void dos_setting_step(int i, int step, int wrap) {
    if (i < 0 || i >= dos_settings_count() || !pc::settings_handler.step) return;
    if (step != 1 && step != -1) return;
    pc::settings_handler.step(i, step, wrap != 0);
}
