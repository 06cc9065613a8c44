/*
 * Moves whole files through plain POSIX descriptors. Both readers end in read_text, and the
 * writers in the form that takes a pointer and a size. Reading and writing go on after short
 * transfers and retry when a signal interrupts the call.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace support {

namespace {

// Appends what is left of `fd` to `to`; false on a read error.
bool read_rest(int fd, std::string &to) {
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        to.append(buf, static_cast<size_t>(n));
    }
}

} // namespace

std::string read_text(const std::string &path) {
    // Opened without waiting, so that a FIFO is refused instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A failed read may have left some bytes in `text`; they are dropped so that the caller gets
    // the whole file or nothing.
    if (!regular || !read_rest(fd, text)) text.clear();
    close(fd);
    return text;
}

Bytes read_file(const std::string &path) {
    const std::string text = read_text(path);
    return Bytes(text.begin(), text.end());
}

bool write_file(const std::string &path, const void *data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const char *at = static_cast<const char *>(data);
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, since retrying it might never end.
        ok = n > 0;
        if (ok) {
            at += n;
            size -= static_cast<size_t>(n);
        }
    }
    // close stands first so that it runs even after a failed write, and its own error also makes
    // the result false.
    return close(fd) == 0 && ok;
}

bool write_file(const std::string &path, const Bytes &bytes) {
    return write_file(path, bytes.data(), bytes.size());
}

bool write_file(const std::string &path, std::string_view bytes) {
    return write_file(path, bytes.data(), bytes.size());
}

} // namespace support
