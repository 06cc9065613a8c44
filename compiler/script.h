// Reading a story script into a compilation.
#pragma once

#include <cstdio>

#include "compiler/compile.h"

// Compiles the script `in` (opened in text mode) piece by piece into `c`,
// converting it from UTF-8 when c->utf8 is set. With `echo` every piece is
// printed on standard output as it is read and failures are told on stderr;
// without it, nothing is printed. Returns 1, or -1 when the script cannot be
// read or converted or the story file cannot be written.
int CompileScript(COMPILE_t *c, FILE *in, int echo);

// The text of the errno value `err` for storycomp's messages; "unknown error"
// when the call that failed left errno at 0.
const char *Reason(int err);
