/*
 * Finds the running program's folder by cutting the file name off the target of Linux's
 * /proc/self/exe link.
 */
#include "pc/programfolder.h"

#include <unistd.h>

#include <vector>

namespace pc {

std::string program_folder() {
    std::vector<char> buf(4096);
    // readlink writes no terminating zero, so the path must be built from the count n.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace pc
