// DOS-style files on the host's file system. DOS names are case-blind, so a
// plain name is matched against the current folder without regard to case; a
// name with a slash is taken as given. Text mode ("t") reads CR LF as LF and
// stops at ^Z, and writes LF as CR LF.
//
// This file stands alone (no machine): the console programs link only it.

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace {

bool same_name(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// The file in the current folder whose name matches without regard to case:
// the exact spelling if it exists, else the first match in byte order.
std::string match_name(const char *name) {
    if (std::strchr(name, '/')) return name;
    // The exact spelling is the common case and needs no look at the folder.
    struct stat st {};
    if (lstat(name, &st) == 0) return name;
    DIR *dir = opendir(".");
    if (!dir) return name;
    std::string best;
    bool exact = false;
    while (dirent *e = readdir(dir)) {
        if (!same_name(e->d_name, name)) continue;
        if (std::strcmp(e->d_name, name) == 0) {
            exact = true;
            break;
        }
        if (best.empty() || best > e->d_name) best = e->d_name;
    }
    closedir(dir);
    if (exact || best.empty()) return name;
    return best;
}

// Text streams read through a memory file, so that fileno, fseek and ftell
// keep working. filelength of one gives the length on disk, as DOS would.
struct TextFile {
    dev_t device;
    ino_t inode;
    long disk_length;
};
std::map<int, TextFile> text_files;

// A file with no name, for a text file's bytes as read.
int anonymous_file() {
#ifdef __EMSCRIPTEN__
    // The browser's file system has no memfd: a temporary file unlinked at once.
    char name[] = "/tmp/dos-text-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) unlink(name);
    return fd;
#else
    return memfd_create("dos-text", 0);
#endif
}

FILE *open_text_read(const std::string &path) {
    FILE *raw = std::fopen(path.c_str(), "rb");
    if (!raw) return nullptr;
    std::vector<char> bytes;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, raw)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    bool failed = std::ferror(raw) != 0;
    std::fclose(raw);
    if (failed) return nullptr;

    std::vector<char> text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == 0x1A) break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(c);
    }

    int fd = anonymous_file();
    if (fd < 0) return nullptr;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return nullptr;
        }
        done += static_cast<size_t>(w);
    }
    lseek(fd, 0, SEEK_SET);
    struct stat st {};
    fstat(fd, &st);
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    text_files[fd] = {st.st_dev, st.st_ino, static_cast<long>(bytes.size())};
    return f;
}

// Text output: LF goes out as CR LF.
ssize_t text_write(void *cookie, const char *buf, size_t size) {
    FILE *f = static_cast<FILE *>(cookie);
    for (size_t i = 0; i < size; ++i) {
        if (buf[i] == '\n' && std::fputc('\r', f) == EOF) return i ? static_cast<ssize_t>(i) : -1;
        if (std::fputc(buf[i], f) == EOF) return i ? static_cast<ssize_t>(i) : -1;
    }
    return static_cast<ssize_t>(size);
}
int text_close(void *cookie) {
    return std::fclose(static_cast<FILE *>(cookie));
}

FILE *open_text_write(const std::string &path, const char *mode) {
    FILE *f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    cookie_io_functions_t io{};
    io.write = text_write;
    io.close = text_close;
    FILE *t = fopencookie(f, mode, io);
    if (!t) std::fclose(f);
    return t;
}

} // namespace

FILE *dos_fopen(const char *name, const char *mode) {
    if (!name || !mode || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    bool text = false, update = false;
    std::string host_mode;
    for (const char *p = mode; *p; ++p) {
        if (*p == 't')
            text = true;
        else if (*p != 'b')
            host_mode += *p;
        if (*p == '+') update = true;
    }
    if (host_mode.empty() || std::strchr("rwa", host_mode[0]) == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::string path = match_name(name);
    // Update streams ("r+t" ...) are read and written as binary: nothing in
    // the system updates a text file in place.
    if (text && !update) {
        if (host_mode[0] == 'r') return open_text_read(path);
        return open_text_write(path, host_mode.c_str());
    }
    FILE *f = std::fopen(path.c_str(), host_mode.c_str());
    // The host opens a folder for reading; DOS opens no folder as a file.
    struct stat st {};
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

long filelength(int handle) {
    struct stat st {};
    if (fstat(handle, &st) != 0) return -1;
    auto it = text_files.find(handle);
    if (it != text_files.end()) {
        if (it->second.device == st.st_dev && it->second.inode == st.st_ino)
            return it->second.disk_length;
        text_files.erase(it); // the descriptor now belongs to another file
    }
    return static_cast<long>(st.st_size);
}

int dos_write(int handle, const void *buf, unsigned n) {
    if (handle == 1) std::fflush(stdout);
    if (handle == 2) std::fflush(stderr);
    const char *p = static_cast<const char *>(buf);
    unsigned done = 0;
    while (done < n) {
        ssize_t w = write(handle, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<unsigned>(w);
    }
    return static_cast<int>(done);
}
