// The checks run on a script held in memory (an editor's unsaved text)
// exactly as storycomp runs them on NAME.txt: the same records, the same
// warnings at the same lines and columns. The files the story names are
// looked for in the current folder, as storycomp looks for them.
#pragma once

#include <cstddef>

#include "compiler/compile.h"

// Compiles `len` bytes of `text`, the script `txtname` (NAME.txt), without
// writing a story file, converting it from UTF-8 when `utf8` is set, and
// checks it when it compiled. Afterwards `c` holds the warnings in script
// order (c->warnings, c->nwarnings, c->nomemory) and, when the script could
// not be compiled, why (c->errline, c->errtext). Returns 1, or -1 when it did
// not compile. The caller lets go with DropWarnings.
int CheckBuffer(COMPILE_t *c, const char *txtname, const char *text, size_t len, int utf8);
