// The ways out of a program that writes files. DOS had no signals; a host
// process has, and one that ends the program between creating a temporary
// output file and renaming it into place must not leave that file behind.
//
// This file stands alone (no machine), like dosfile.cpp.

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "pc/dos.h"
#include "pc/dosfolder.h"

namespace {

constexpr int kSlots = 8;
constexpr size_t kPathMax = 512;
// Read by the signal handler: a slot is in use while its first byte is not 0.
char temp_paths[kSlots][kPathMax];
const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
bool guarded = false;

void remove_temps_and_end(int sig) {
    for (auto &path : temp_paths)
        if (path[0]) unlink(path);
    // End as the signal would have ended the process.
    signal(sig, SIG_DFL);
    raise(sig);
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEnding)
        sigaddset(&set, sig);
    return set;
}

} // namespace

void dos_guard_files(void) {
    if (guarded) return;
    guarded = true;
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = remove_temps_and_end;
    sa.sa_mask = ending_set();
    for (int sig : kEnding) {
        struct sigaction old {};
        // A signal ignored by whoever started the program stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

namespace {

// The slots change with the ending signals held back, so the handler never
// sees half a path.
class Held {
  public:
    Held() {
        sigset_t set = ending_set();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~Held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

  private:
    sigset_t old_;
};

} // namespace

int dos_temp_add(const char *name) {
    // A name of the folder is kept as the path it is written at.
    const std::string path = name[0] ? pc::kept_path(name) : "";
    if (path.empty() || path.size() >= kPathMax) return -1;
    Held held;
    for (auto &slot : temp_paths) {
        if (slot[0]) continue;
        std::strcpy(slot, path.c_str());
        return 0;
    }
    return -1;
}

void dos_temp_drop(const char *name) {
    const std::string path = pc::kept_path(name);
    Held held;
    for (auto &slot : temp_paths)
        if (slot[0] && path == slot) slot[0] = 0;
}

namespace {
int hold_depth = 0;
sigset_t before_hold;
} // namespace

void dos_hold_signals(void) {
    if (hold_depth++ > 0) return;
    sigset_t set = ending_set();
    sigprocmask(SIG_BLOCK, &set, &before_hold);
}

void dos_release_signals(void) {
    if (hold_depth == 0 || --hold_depth > 0) return;
    sigprocmask(SIG_SETMASK, &before_hold, nullptr);
}
