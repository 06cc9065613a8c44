// Reading a story script into a compilation.
#pragma once

#include <cstdio>

#include "compiler/compile.h"

// Compiles the script `in` (opened in text mode) piece by piece into `c`,
// converting it from UTF-8 when c->utf8 is set. `echo` holds ECHO_SCRIPT to
// print every piece on standard output as it is read, ECHO_FAILURES to tell
// failures on stderr (1, both; 0, nothing is printed). Returns 1, or -1 when
// the script cannot be read or converted or the story file cannot be written.
enum { ECHO_SCRIPT = 1, ECHO_FAILURES = 2 };
int CompileScript(COMPILE_t *c, FILE *in, int echo);

// The text of the errno value `err` for storycomp's messages; "unknown error"
// when the call that failed left errno at 0.
const char *Reason(int err);
