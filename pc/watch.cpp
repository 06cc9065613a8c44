// The watch of the story's files a program asks for (dos_watch), handed to
// the front that keeps it. Like dos_prompt it is no device and no port: it
// costs no time, and the program sees nothing of it but the keys it brings.
#include <utility>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {
namespace {
WatchHandler watch_handler;
} // namespace

void set_watch_handler(WatchHandler handler) {
    watch_handler = std::move(handler);
}

} // namespace pc

void dos_watch(const char *story) {
    if (story != nullptr && pc::watch_handler) pc::watch_handler(story);
}
