// What every fuzz target shares: a scratch folder for the files a routine
// opens by name, and a way through the program's exit().
//
// exit() inside a target: the targets are linked with --wrap=exit, so while
// run_program() is on the stack, a call of exit() anywhere in the program
// (a fatal message through puterr, the time limit or the prompt budget
// through pc::end_run) throws ProgramExit, which unwinds to run_program. The
// fatal paths are thus fuzzed in the same process as the rest, and the next
// input starts from a fresh machine. Outside run_program exit() is exit().
// fopen, fdopen, fopencookie and fclose are wrapped as well, so that the
// streams a program leaves open when it calls exit are closed (and flushed)
// as exit closes them, instead of piling up from one input to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

// Enters the scratch folder (made once per process under $TMPDIR, removed at
// exit) and empties it.
void enter_scratch();
void write_file(const char *name, const uint8_t *data, size_t size);
std::vector<uint8_t> read_file(const char *name, bool *exists = nullptr);
// Names in the current folder, sorted.
std::vector<std::string> folder_names();

// Runs `body`. Returns -1 when it returned, else the status the program
// passed to exit(); `at_exit` then runs, as the program's exit handlers
// would. Descriptors the program left open are then closed (as exit would
// have); when `body` returned normally, a descriptor left open is a finding.
int run_program(const std::function<void()> &body, const std::function<void()> &at_exit = {});

// A broken invariant: prints `what` and aborts, which the fuzzer reports as
// a crash with this input.
[[noreturn]] void fail(const char *what);
inline void check(bool ok, const char *what) {
    if (!ok) fail(what);
}

} // namespace fuzz
