/*
 * Runs a body of program code so that its exit() comes back as a return value, and keeps one
 * scratch folder per process for the files it writes. The wrappers at the end share a counter and
 * a stream list with run_program: while the counter is above zero, exit turns into an exception
 * and newly opened streams are recorded. run_program then closes what was left open, or aborts if
 * the body had returned normally.
 */
#include "tests/fuzz/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tests/support/descriptors.h"
#include "tests/support/files.h"

namespace fuzz {
namespace {

struct ProgramExit {
    int status;
};

// A count, not a flag: an inner run_program that ends leaves the outer one still catching.
int catching = 0;
// Empty until enter_scratch has made the folder, which also tells remove_scratch whether there is
// anything to remove.
std::string scratch;
// Streams the program opened while an input runs, in the order opened; exit
// would flush and close what is still open.
std::vector<FILE *> streams;

void close_streams() {
    while (!streams.empty())
        std::fclose(streams.back()); // the wrapper takes it off the list
}

void remove_scratch() {
    if (scratch.empty()) return;
    if (chdir("/") != 0) return;
    DIR *d = opendir(scratch.c_str());
    if (d != nullptr) {
        for (dirent *e = readdir(d); e != nullptr; e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((scratch + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(scratch.c_str());
}

} // namespace

void enter_scratch() {
    if (scratch.empty()) {
        // A non-empty TMPDIR wins, then a writable /dev/shm, then /tmp.
        const char *tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        struct stat st;
        if ((tmp == nullptr || *tmp == '\0') && stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
            access("/dev/shm", W_OK) == 0)
            base = "/dev/shm"; // in memory: the targets write files for every input
        std::string templ = base + "/qsk-fuzz-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) fail("cannot make the scratch folder");
        scratch = buf.data();
        std::atexit(remove_scratch);
    }
    if (chdir(scratch.c_str()) != 0) fail("cannot enter the scratch folder");
    // folder_names lists the current folder, so the chdir must have succeeded first; otherwise
    // this loop would delete files somewhere else.
    for (const std::string &name : folder_names())
        if (unlink(name.c_str()) != 0) fail("cannot empty the scratch folder");
}

void write_file(const char *name, const uint8_t *data, size_t size) {
    if (!support::write_file(name, data, size)) fail("cannot write a file in the scratch folder");
}

std::vector<uint8_t> read_file(const char *name, bool *exists) {
    if (exists != nullptr) {
        // O_NONBLOCK keeps the probe from waiting for a writer if the name is a FIFO. A file that
        // cannot be opened for reading counts as absent.
        const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        *exists = fd >= 0;
        if (fd >= 0) close(fd);
    }
    return support::read_file(name);
}

std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    DIR *d = opendir(".");
    if (d == nullptr) fail("cannot read the scratch folder");
    for (dirent *e = readdir(d); e != nullptr; e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

int run_program(const std::function<void()> &body, // NOLINT(bugprone-easily-swappable-parameters)
                const std::function<void()> &at_exit) {
    std::set<int> before = support::open_descriptors();
    // Stays -1 if the body returns; exit(3) makes it 3, and only then does at_exit run.
    int status = -1;
    ++catching;
    try {
        body();
    } catch (const ProgramExit &e) {
        status = e.status;
    }
    // The counter is still raised here, so streams opened by at_exit are recorded too and an exit
    // inside it is caught.
    if (status >= 0 && at_exit) {
        try {
            at_exit();
        } catch (const ProgramExit &) {
            fail("an exit handler called exit");
        }
    }
    --catching;
    if (status < 0 && !streams.empty()) fail("a file was left open");
    close_streams(); // as exit does
    // Runs after the streams are closed: closing their descriptors directly would lose buffered
    // output. Descriptors that were open before the body are left alone.
    for (int fd : support::open_descriptors()) {
        if (before.count(fd)) continue;
        if (status < 0) fail("a file was left open");
        close(fd);
    }
    return status;
}

void fail(const char *what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    // abort skips the atexit handlers, so the scratch folder and its files stay behind.
    std::abort();
}

} // namespace fuzz

// The targets are linked with --wrap for exit and the stream calls: the
// program's calls come here. NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
[[noreturn]] void __real_exit(int status);
FILE *__real_fopen(const char *name, const char *mode);
FILE *__real_fdopen(int fd, const char *mode);
FILE *__real_fopencookie(void *cookie, const char *mode, cookie_io_functions_t io);
int __real_fclose(FILE *f);

[[noreturn]] void __wrap_exit(int status) {
    if (fuzz::catching > 0) throw fuzz::ProgramExit{status};
    __real_exit(status);
}

static FILE *opened(FILE *f) {
    if (f != nullptr && fuzz::catching > 0) fuzz::streams.push_back(f);
    return f;
}
FILE *__wrap_fopen(const char *name, const char *mode) {
    return opened(__real_fopen(name, mode));
}
FILE *__wrap_fdopen(int fd, const char *mode) {
    return opened(__real_fdopen(fd, mode));
}
FILE *__wrap_fopencookie(void *cookie, const char *mode, cookie_io_functions_t io) {
    return opened(__real_fopencookie(cookie, mode, io));
}
int __wrap_fclose(FILE *f) {
    auto &s = fuzz::streams;
    // Taken off before the real close, after which the pointer is no longer valid. This happens
    // even if closing fails, so the loop in close_streams ends. A stream that was not recorded
    // passes through unchanged.
    s.erase(std::remove(s.begin(), s.end(), f), s.end());
    return __real_fclose(f);
}
}
// NOLINTEND(bugprone-reserved-identifier)
