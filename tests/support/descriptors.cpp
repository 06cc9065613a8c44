/*
 * Collects the descriptor numbers listed in /proc/self/fd into a set, and aborts when the folder
 * cannot be opened.
 */
#include "tests/support/descriptors.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>

namespace support {

std::set<int> open_descriptors() {
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) {
        std::perror("/proc/self/fd");
        std::abort();
    }
    std::set<int> fds;
    const int own = dirfd(d);
    for (dirent *e = readdir(d); e != nullptr; e = readdir(d)) {
        // "." and ".." are listed too, and atoi would turn them into 0, a real descriptor number.
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const int fd = std::atoi(e->d_name);
        if (fd != own) fds.insert(fd);
    }
    closedir(d);
    return fds;
}

} // namespace support
