#include "tests/support/descriptors.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>

namespace support {

int open_descriptors() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) {
        std::perror("/proc/self/fd");
        std::abort();
    }
    while (readdir(d) != nullptr)
        n++;
    closedir(d);
    return n;
}

} // namespace support
