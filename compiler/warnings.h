// The warnings of a compilation: kept as the checks find them, told in
// script order at the end.
#pragma once

#include "compiler/compile.h"

// The warning of a check that could not keep every record: it has no line.
extern const char NOROOM_WARNING[];

// Keeps a warning for script line `line`, character column `column`. The
// text says what is wrong, then in brackets what the player will do and how
// to fix it.
void Warn(COMPILE_t *c, long line, long column, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Prints every warning kept on c->msg (none when it is NULL) in script order,
// with a line when the check was incomplete, and lets them go. Returns their
// number, the incomplete check counted as one.
long TellWarnings(COMPILE_t *c);

// Puts the warnings kept in script order: by line, column, then as found.
void SortWarnings(COMPILE_t *c);

// Lets the warnings kept go unsaid.
void DropWarnings(COMPILE_t *c);
