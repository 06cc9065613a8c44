#include "front/reader/readmarks.h"
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace pc::front {
namespace {

constexpr off_t kMostBytes = 16 << 20; // a million pages and more
constexpr size_t kLine = 9;            // 8 hex digits and the newline

} // namespace

void ReadMarks::open(const std::string &path) {
    path_ = path;
    places_.clear();
    if (path.empty()) return;
    // Only a regular file, never through a link, and never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostBytes) {
        close(fd);
        return;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    close(fd);
    if (got < 0) return;
    text.resize(static_cast<size_t>(got));
    for (size_t at = 0; at + kLine <= text.size(); at += kLine) {
        if (text[at + 8] != '\n') break;
        char *end = nullptr;
        const std::string digits = text.substr(at, 8);
        const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
        if (*end != '\0' || v == 0) break;
        places_.insert(static_cast<uint32_t>(v));
    }
}

void ReadMarks::mark(uint32_t place) {
    if (place == 0 || !places_.insert(place).second || path_.empty()) return;
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    char line[kLine + 1];
    std::snprintf(line, sizeof line, "%08x\n", place);
    // One write of a whole line: another run appending meanwhile interleaves
    // lines, never bytes.
    if (fd < 0 || ::write(fd, line, kLine) != static_cast<ssize_t>(kLine)) {
        if (!told_)
            std::fprintf(stderr, _("pages read not kept in %s: %s\n"), path_.c_str(),
                         std::strerror(errno));
        told_ = true;
    }
    if (fd >= 0) close(fd);
}

} // namespace pc::front
