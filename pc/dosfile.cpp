// DOS-style files on the host's file system. DOS names are case-blind, so a
// name is matched against the current folder without regard to case. Text
// mode ("t") reads CR LF as LF and stops at ^Z, and writes LF as CR LF.
//
// A DOS program names files of its folder, and a story folder comes from
// anyone: a name is one entry of the current folder (no path, no parent, no
// DOS device name), and only a regular file opens. A symbolic link is not
// followed and a FIFO or device is never waited on: they are refused as a
// file that is not there.
//
// A story folder the reader cannot write (an installed story, a CD) keeps
// the files the program writes in a folder of the reader's own instead
// (dos_keep_files): what is written goes there, and what is read is looked
// for there first, then in the current folder.
//
// This file stands alone (no machine): the console programs link only it.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/dosfolder.h"

namespace {

// The folder of the files the program writes, ending in '/'; empty: the
// current folder.
std::string kept;

bool same_name(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// DOS device names stand for a device whatever their extension.
bool device_name(const char *name) {
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    std::string base;
    for (const char *p = name; *p && *p != '.'; ++p)
        base += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    for (const char *d : devices)
        if (base == d) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// One entry of the current folder, as a DOS file name can only be.
bool folder_name(const char *name) {
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) return false;
    return !device_name(name);
}

// The file in `folder` ("" for the current one, else ending in '/') whose
// name matches without regard to case: the exact spelling if it exists, else
// the first match in byte order. True when there is one; `path` is the
// folder and the spelling found, or the name as given when there is none.
bool find_name(const std::string &folder, const char *name, std::string &path) {
    path = folder + name;
    // The exact spelling is the common case and needs no look at the folder.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return true;
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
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
    if (exact) return true;
    if (best.empty()) return false;
    path = folder + best;
    return true;
}

// Where the file `name` is opened: one the program writes (or renames, or
// removes) in the folder of its files, one it reads there if it is there,
// else in the current folder.
std::string match_name(const char *name, bool writing) {
    std::string path;
    if (!kept.empty() && (find_name(kept, name, path) || writing)) return path;
    find_name("", name, path);
    return path;
}

// The open(2) flags of a stdio mode ("r", "w+", "a" ...); -1 for none.
int open_flags(const std::string &mode) {
    bool update = mode.find('+') != std::string::npos;
    int flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w' || mode[0] == 'a') flags |= O_CREAT;
    if (mode[0] == 'a') flags |= O_APPEND;
    if (mode.find('x') != std::string::npos) flags |= O_EXCL;
    return flags;
}

// Opens the entry `path` of the current folder with `flags` (a "w" mode also
// truncates), only if it is a regular file: a symbolic link gives ELOOP, a
// folder EISDIR, anything else that is no file ENOENT. The open cannot block
// on a FIFO or a device; a refused entry is left as it was.
int open_regular(const std::string &path, int flags, bool truncate) {
    int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Opening a FIFO for writing with no reader, or a device that is
        // not there, fails instead of waiting: it is not a file either.
        if (errno == ENXIO || errno == ENODEV) errno = ENOENT;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        close(fd);
        errno = err;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (truncate && ftruncate(fd, 0) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

FILE *open_stream(const std::string &path, const std::string &mode) {
    int fd = open_regular(path, open_flags(mode), mode[0] == 'w');
    if (fd < 0) return nullptr;
    // fdopen takes the mode without the flags open(2) has dealt with.
    std::string fmode = mode.substr(0, 1);
    if (mode.find('+') != std::string::npos) fmode += '+';
    FILE *f = fdopen(fd, fmode.c_str());
    if (!f) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

// Text streams read the file as it goes, CR LF given as LF and ^Z ending
// it, so that a script of any size takes no more memory than a buffer (and
// nothing that counts against the limit on file sizes, which is for what a
// program writes). A seek reads the text again up to the place asked for:
// nothing in the system seeks in a text file but to where it was.
struct TextStream {
    FILE *raw;
    off64_t at = 0;     // bytes of text given so far
    bool ended = false; // the file's end or its ^Z was reached
};

ssize_t text_read(void *cookie, char *buf, size_t size) {
    auto *t = static_cast<TextStream *>(cookie);
    size_t n = 0;
    while (n < size && !t->ended) {
        int c = getc_unlocked(t->raw);
        if (c == EOF) {
            if (std::ferror(t->raw) && n == 0) return -1;
            t->ended = !std::ferror(t->raw);
            break;
        }
        if (c == 0x1A) {
            t->ended = true;
            break;
        }
        if (c == '\r') {
            const int next = getc_unlocked(t->raw);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, t->raw);
        }
        buf[n++] = static_cast<char>(c);
    }
    t->at += static_cast<off64_t>(n);
    return static_cast<ssize_t>(n);
}

// Reads on to text position `to` (or the end, if it comes first).
void text_skip_to(TextStream *t, off64_t to) {
    char sink[4096];
    while (t->at < to && !t->ended) {
        const auto want = static_cast<size_t>(std::min<off64_t>(to - t->at, sizeof sink));
        if (text_read(t, sink, want) <= 0) break;
    }
}

int text_seek(void *cookie, off64_t *offset, int whence) {
    auto *t = static_cast<TextStream *>(cookie);
    off64_t base = whence == SEEK_SET ? 0 : t->at;
    if (whence == SEEK_END) {
        text_skip_to(t, INT64_MAX);
        base = t->at;
    }
    const off64_t to = base + *offset;
    if (to < 0) {
        errno = EINVAL;
        return -1;
    }
    if (to < t->at) { // back: from the start again
        if (std::fseek(t->raw, 0, SEEK_SET) != 0) return -1;
        t->at = 0;
        t->ended = false;
    }
    text_skip_to(t, to);
    *offset = t->at;
    return 0;
}

int text_close(void *cookie) {
    auto *t = static_cast<TextStream *>(cookie);
    const int r = std::fclose(t->raw);
    delete t;
    return r;
}

FILE *open_text_read(const std::string &path) {
    FILE *raw = open_stream(path, "r");
    if (!raw) return nullptr;
    auto *t = new TextStream{raw};
    cookie_io_functions_t io{};
    io.read = text_read;
    io.seek = text_seek;
    io.close = text_close;
    FILE *f = fopencookie(t, "rb", io);
    if (!f) {
        std::fclose(raw);
        delete t;
    }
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
int text_write_close(void *cookie) {
    return std::fclose(static_cast<FILE *>(cookie));
}

FILE *open_text_write(const std::string &path, const std::string &mode) {
    FILE *f = open_stream(path, mode);
    if (!f) return nullptr;
    cookie_io_functions_t io{};
    io.write = text_write;
    io.close = text_write_close;
    FILE *t = fopencookie(f, mode.c_str(), io);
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
    if (!folder_name(name)) {
        errno = ENOENT;
        return nullptr;
    }
    // A caller may look at errno after a successful open: the look for
    // another spelling leaves it as it was.
    int err = errno;
    const bool writing = host_mode[0] != 'r' || update;
    std::string path = match_name(name, writing);
    errno = err;
    // Update streams ("r+t" ...) are read and written as binary: nothing in
    // the system updates a text file in place.
    FILE *f;
    if (text && !update)
        f = host_mode[0] == 'r' ? open_text_read(path) : open_text_write(path, host_mode);
    else
        f = open_stream(path, host_mode);
    if (f) errno = err;
    return f;
}

FILE *dos_fopen_arg(const char *path) {
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENXIO || errno == ENODEV) errno = ENOENT;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        close(fd);
        errno = err;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

long filelength(int handle) {
    struct stat st {};
    if (fstat(handle, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int dos_hold_folder(void) {
    // The descriptor stays open (and the lock held) until the process ends.
    static int held = -1;
    if (held >= 0) return 0;
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    held = fd;
    return 0;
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

int dos_rename(const char *oldname, const char *newname) {
    // Both names are entries of this folder, as dos_fopen takes them.
    if (!oldname || !newname || !*oldname || !*newname || !folder_name(oldname) ||
        !folder_name(newname)) {
        errno = ENOENT;
        return -1;
    }
    // A file already there under another spelling is the one replaced, so
    // that the folder never holds two files DOS would take for one.
    std::string from = match_name(oldname, true), to = match_name(newname, true);
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int dos_remove(const char *name) {
    if (!name || !*name || !folder_name(name)) {
        errno = ENOENT;
        return -1;
    }
    return std::remove(match_name(name, true).c_str()) == 0 ? 0 : -1;
}

int dos_commit(int handle) {
    return fsync(handle) == 0 ? 0 : -1;
}

int dos_keep_files(const char *folder) {
    struct stat st {};
    if (!folder || folder[0] != '/') {
        errno = EINVAL;
        return -1;
    }
    // The folder itself, not a link to one elsewhere.
    if (lstat(folder, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    kept = folder;
    if (kept.back() != '/') kept += '/';
    return 0;
}

namespace pc {

std::string kept_path(const char *name) {
    if (kept.empty() || name[0] == '/') return name;
    return match_name(name, true);
}

} // namespace pc
