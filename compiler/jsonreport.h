// storycomp --format=json: what a compilation found, for other tools.
#pragma once

#include <cstdio>

#include "compiler/compile.h"

// Writes one JSON object on `out`: the script, the story file written (null
// when none was), whether the script compiled, and its warnings (and the
// error that stopped it) in script order, each with its line, character
// column and text as storycomp prints them. The warnings stay kept.
void PrintJsonReport(const COMPILE_t *c, int compiled, const char *written, FILE *out);
