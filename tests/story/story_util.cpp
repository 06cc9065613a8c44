#include "story_util.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace storytest {

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/storytest.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

TempDir::~TempDir() {
    nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string &path) {
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr) return names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string shift(const std::string &text) {
    std::string s = text;
    for (char &c : s)
        c = static_cast<char>(static_cast<uint8_t>(c) + STORY_SHIFT);
    return s;
}

std::string unshift(const std::string &text) {
    std::string s = text;
    for (char &c : s)
        c = static_cast<char>(static_cast<uint8_t>(c) - STORY_SHIFT);
    return s;
}

std::string story_header() {
    return std::string("Quonfield Story Data File\0\x1A", 27);
}

std::string story_file(const std::vector<std::string> &texts) {
    std::string f = story_header();
    for (const std::string &t : texts) {
        f += static_cast<char>(static_cast<uint8_t>(t.size()));
        f += shift(t);
    }
    return f;
}

Parsed parse_story(const std::string &bytes) {
    Parsed p;
    if (bytes.compare(0, 27, story_header()) != 0) return p;
    size_t at = 27;
    while (at < bytes.size()) {
        size_t n = static_cast<uint8_t>(bytes[at]);
        if (at + 1 + n > bytes.size()) return p;
        p.records.push_back(unshift(bytes.substr(at + 1, n)));
        at += 1 + n;
    }
    p.ok = true;
    return p;
}

std::string test_name(const std::string &what) {
    std::string n = what;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

RunResult run_program(const std::string &exe, const std::vector<std::string> &args,
                      const std::string &dir, long fsize_limit) {
    TempDir io;
    std::string outpath = io.file("stdout"), errpath = io.file("stderr");
    RunResult r;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (fsize_limit > 0) {
            // SIGXFSZ keeps its default action: a program must ignore it itself
            // to report the failed write.
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit lim = {static_cast<rlim_t>(fsize_limit),
                                 static_cast<rlim_t>(fsize_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(exe.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = read_file(outpath);
    r.err = read_file(errpath);
    return r;
}

} // namespace storytest
