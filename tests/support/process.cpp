#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

extern char **environ;

namespace support {

namespace {

// The name of a NAME=value entry.
std::string name_of(const std::string &entry) {
    return entry.substr(0, entry.find('='));
}

// This process's environment without the variables the command unsets or
// sets, then the ones it sets.
std::vector<std::string> environment_of(const Command &c) {
    std::vector<std::string> names = c.unset;
    for (const std::string &e : c.env)
        names.push_back(name_of(e));
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; e++) {
        const std::string entry = *e;
        bool drop = false;
        for (const std::string &n : names)
            drop = drop || name_of(entry) == n;
        if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), c.env.begin(), c.env.end());
    return env;
}

std::vector<char *> pointers_to(std::vector<std::string> &strings) {
    std::vector<char *> p;
    for (std::string &s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

pid_t start(const Command &command, const std::vector<Redirect> &redirects) {
    // Everything the child needs is made before the fork: after it, the
    // child only changes descriptors, limits and folder, then executes.
    std::vector<std::string> args = command.argv, env = environment_of(command);
    std::vector<char *> argv = pointers_to(args), envp = pointers_to(env);
    if (args.empty()) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;

    // Copied away first, so that one redirect cannot overwrite the source of
    // another.
    std::vector<int> from;
    for (const Redirect &r : redirects) {
        const int fd = r.from < 0 ? open("/dev/null", O_RDWR) : fcntl(r.from, F_DUPFD_CLOEXEC, 100);
        if (fd < 0) _exit(127);
        from.push_back(fd);
    }
    for (size_t i = 0; i < redirects.size(); i++)
        if (dup2(from[i], redirects[i].fd) < 0) _exit(127);
    if (!command.dir.empty() && chdir(command.dir.c_str()) != 0) _exit(127);
    if (command.fsize_limit > 0) {
        // SIGXFSZ keeps its default action: a program must ignore it itself
        // to report the failed write.
        signal(SIGXFSZ, SIG_DFL);
        const struct rlimit lim = {static_cast<rlim_t>(command.fsize_limit),
                                   static_cast<rlim_t>(command.fsize_limit)};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // A program that waits for something that never comes is ended, not
    // waited for.
    if (command.time_limit > 0) alarm(command.time_limit);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

Outcome wait_for(pid_t pid) {
    Outcome o;
    int status = 0;
    pid_t got;
    do
        got = waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    if (got != pid) return o;
    if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

Outcome run(const Command &command) {
    // Output goes to files rather than pipes: nothing waits on a reader, and
    // a program that leaves a child behind holding them does not hold us.
    // The folder for them is made only when something is kept.
    const bool keeps =
        command.input || command.out == Keep::captured || command.err == Keep::captured;
    std::optional<TempFolder> io;
    if (keeps) io.emplace("qsk_run");
    auto path_of = [&](const char *name) { return io ? io->file(name) : std::string(); };
    const std::string in_path = path_of("stdin"), out_path = path_of("stdout"),
                      err_path = path_of("stderr");
    if (command.input && !write_file(in_path, *command.input)) return {};
    auto open_output = [](const std::string &path) {
        return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    };
    const int in = command.input ? open(in_path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    const int out = command.out == Keep::captured ? open_output(out_path) : -1;
    const int err = command.err == Keep::captured ? open_output(err_path) : -1;
    Outcome o;
    const bool opened = (in >= 0 || !command.input) &&
                        (out >= 0 || command.out != Keep::captured) &&
                        (err >= 0 || command.err != Keep::captured);
    if (opened) {
        const int err_from = command.err == Keep::with_output ? out : err;
        const pid_t pid = start(command, {{0, in}, {1, out}, {2, err_from}});
        if (pid > 0) o = wait_for(pid);
    }
    for (int fd : {in, out, err})
        if (fd >= 0) close(fd);
    if (out >= 0) o.out = read_text(out_path);
    if (err >= 0) o.err = read_text(err_path);
    return o;
}

} // namespace support
