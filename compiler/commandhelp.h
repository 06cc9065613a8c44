// The commands as the author reads about them: README's command table and
// the editor's hover both show these texts.
#pragma once

#include <cstdint>

typedef struct {
    const char *word;     // the command word as the author writes it ("$d": a text code)
    const char *usage;    // the command with its operands: "PS n"
    const char *operands; // what the operands are: "n, then n text lines"
    const char *does;     // what the player does with it
} COMMANDHELP_t;

extern const COMMANDHELP_t COMMAND_HELP[];
extern const int16_t COMMAND_HELP_COUNT;

// The entry for a command word (any case), or NULL.
const COMMANDHELP_t *CommandHelp(const char *word);
