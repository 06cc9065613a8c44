// Programs run by the tests and benchmarks: started with their arguments in a
// folder of their choosing, with standard input given or empty, and their
// output and exit status taken back.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace support {

// What becomes of a run's standard output or standard error.
enum class Keep {
    captured,    // into the outcome
    dropped,     // to /dev/null
    with_output, // standard error only: into the captured output, in order
};

// Members left out are as given here (designated initializers name the rest).
struct Command {
    std::vector<std::string> argv{};    // argv[0]: a path, or a name looked up in PATH
    std::string dir{};                  // the working folder; empty: this process's
    std::optional<std::string> input{}; // standard input; none: /dev/null
    Keep out = Keep::captured, err = Keep::captured;
    std::vector<std::string> env{};   // NAME=value, set for the program
    std::vector<std::string> unset{}; // variables removed from its environment
    long fsize_limit = 0;    // when above 0, no file it writes grows past this (RLIMIT_FSIZE)
    unsigned time_limit = 0; // when above 0, seconds after which it is ended by SIGALRM
};

struct Outcome {
    int status = -1; // the exit status; -1 when it was ended by a signal or never started
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out, err;
};

// Runs the command to its end. A program that cannot be started exits with
// status 127.
Outcome run(const Command &command);

// A descriptor of the started program: its `fd` is a copy of this process's
// `from`, or /dev/null when `from` is -1.
struct Redirect {
    int fd;
    int from;
};

// Starts the command and leaves it running: the program has this process's
// descriptors but for the `redirects` (the command's input, out and err are
// not used). Returns its process id, -1 when it cannot be forked.
pid_t start(const Command &command, const std::vector<Redirect> &redirects);

// Waits for a started program to end: its status and signal.
Outcome wait_for(pid_t pid);

} // namespace support
