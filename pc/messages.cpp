// The kit's own messages in the user's language. The catalogue is the
// kit's domain, compiled from po/ at build time; it is looked for in the
// locale folder that lies, from the program's own folder, where the install
// puts it (../share/locale beside bin/), which is also where the build tree
// keeps it, so a program finds its catalogue both in build/bin and in
// /usr/bin. The locale chooses the language as for any GNU program.
//
// This file stands alone (no machine), like dosfile.cpp.

#include <clocale>
#include <string>

#include "pc/dos.h"
#include "pc/programfolder.h"

#ifndef QSK_LOCALE_FROM_BIN
#define QSK_LOCALE_FROM_BIN "../share/locale"
#endif

// The web page's build has no catalogues: its messages stay English.
#ifndef __EMSCRIPTEN__
#include <libintl.h>

namespace {

constexpr char kDomain[] = "quonfield-story-kit";
bool started = false;

} // namespace
#endif

void dos_messages_start(void) {
#ifndef __EMSCRIPTEN__
    // Only the messages' language follows the locale: the character classes,
    // numbers, times and sorting stay as the C locale has them, so that what
    // the programs read and write never depends on where they run (and the
    // window's library keeps its own ways with text). No such locale on this
    // machine: English.
    if (std::setlocale(LC_MESSAGES, "") == nullptr) return;
    const std::string folder = pc::program_folder() + "/" QSK_LOCALE_FROM_BIN;
    bindtextdomain(kDomain, folder.c_str());
    // The catalogues are UTF-8, as the terminals the kit is used on are; so
    // are the C library's own messages (strerror), which would otherwise be
    // narrowed to the C locale's ASCII.
    bind_textdomain_codeset(kDomain, "UTF-8");
    bind_textdomain_codeset("libc", "UTF-8");
    started = true;
#endif
}

const char *dos_message(const char *english) {
#ifndef __EMSCRIPTEN__
    if (started) return dgettext(kDomain, english);
#endif
    return english;
}

const char *pc::translated(const char *english) {
    return dos_message(english);
}
