// The runner the tests and benchmarks share: what a program is given (its
// arguments, input, folder, environment, limits) and what comes back.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using support::Keep;

// Replaces argv and keeps the caller's other settings. The "sh" after the script becomes $0, so
// "$@" holds just "one two" and "three".
support::Outcome shell(const std::string &script, support::Command c = {}) {
    c.argv = {"/bin/sh", "-c", script, "sh", "one two", "three"};
    return support::run(c);
}

TEST(Run, ArgumentsPassUnsplitAndBothStreamsComeBackApart) {
    // printf repeats its format for each argument, so a split at the space would show as three
    // bracketed words instead of two.
    const support::Outcome r = shell("printf '[%s]' \"$@\"; echo oops >&2; exit 3");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "[one two][three]");
    EXPECT_EQ(r.err, "oops\n");
}

TEST(Run, InputIsGivenOrEmpty) {
    // The length is spelled out because a string made from the literal alone would stop at the
    // NUL: 4 + 1 + 3 + 1 = 9 bytes.
    EXPECT_EQ(shell("cat", {.input = std::string("line\0nul\n", 9)}).out,
              std::string("line\0nul\n", 9));
    EXPECT_EQ(shell("cat").out, "");
}

TEST(Run, ErrorWithOutputKeepsTheOrderAndDroppedKeepsNothing) {
    const std::string script = "echo 1; echo 2 >&2; echo 3";
    // Both descriptors are copies of one open file and share its offset, so the lines land in the
    // order they were written.
    const support::Outcome with = shell(script, {.err = Keep::with_output});
    EXPECT_EQ(with.out, "1\n2\n3\n");
    EXPECT_EQ(with.err, "");
    const support::Outcome dropped = shell(script, {.out = Keep::dropped, .err = Keep::dropped});
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(dropped.out + dropped.err, "");
}

TEST(Run, TheFolderAndTheEnvironmentAreThoseAsked) {
    support::TempFolder dir;
    // Set in the test's own process, because the child's environment is built from this one.
    ASSERT_EQ(setenv("QSK_RUN_TEST_GONE", "here", 1), 0);
    ASSERT_EQ(setenv("QSK_RUN_TEST_KEPT", "kept", 1), 0);
    // The shell's ${NAME-unset} gives its fallback only when the variable is absent, not when it
    // is empty. The value a=b shows that a name ends at the first equals sign.
    const support::Outcome r =
        shell("pwd; echo \"$QSK_RUN_TEST_SET,${QSK_RUN_TEST_GONE-unset},$QSK_RUN_TEST_KEPT\"",
              {.dir = dir.path(), .env = {"QSK_RUN_TEST_SET=a=b"}, .unset = {"QSK_RUN_TEST_GONE"}});
    unsetenv("QSK_RUN_TEST_GONE");
    unsetenv("QSK_RUN_TEST_KEPT");
    EXPECT_EQ(r.out, dir.path() + "\na=b,unset,kept\n");
}

TEST(Run, ASignalAMissingProgramAndTheLimitsAreReported) {
    // $$ is the shell's own process id, so the started program itself dies by the signal and no
    // exit status replaces the -1.
    const support::Outcome killed = shell("kill -TERM $$");
    EXPECT_EQ(killed.status, -1);
    EXPECT_EQ(killed.signal, SIGTERM);

    EXPECT_EQ(support::run({.argv = {"/nonexistent/program"}}).status, 127);

    // An alarm set before the exec stays pending in the new program, so it fires after 1 second of
    // the 5.
    const support::Outcome timed = shell("sleep 5", {.time_limit = 1});
    EXPECT_EQ(timed.signal, SIGALRM);

    support::TempFolder dir;
    // The ignored signal is inherited by head, whose write past byte 1000 then fails instead of
    // killing it. The shell goes on to echo, and the first 1000 bytes stay in the file.
    const support::Outcome big = shell("trap '' XFSZ; head -c 5000 /dev/zero > big || echo refused",
                                       {.dir = dir.path(), .fsize_limit = 1000});
    EXPECT_EQ(big.out, "refused\n");
    EXPECT_EQ(support::read_file(dir.file("big")).size(), 1000u);
}

TEST(Files, WholeFilesGoAndComeBackAndOnlyRegularFilesAreRead) {
    support::TempFolder dir;
    const support::Bytes bytes = {0, 1, 0xFF, '\n', 0};
    ASSERT_TRUE(support::write_file(dir.file("f"), bytes));
    EXPECT_EQ(support::read_file(dir.file("f")), bytes);
    ASSERT_TRUE(support::write_file(dir.file("f"), "ab"));
    EXPECT_EQ(support::read_text(dir.file("f")), "ab") << "the file is emptied first";

    EXPECT_FALSE(support::write_file(dir.file("no/f"), "x"));
    EXPECT_EQ(support::read_text(dir.file("missing")), "");
    EXPECT_EQ(support::read_text(dir.path()), "");
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did not
    // check the file type would hang here.
    ASSERT_EQ(shell("mkfifo " + dir.file("fifo")).status, 0);
    EXPECT_EQ(support::read_text(dir.file("fifo")), "") << "a FIFO is not waited on";
}

} // namespace
