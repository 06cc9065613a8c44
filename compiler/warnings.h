// The warnings of a compilation: kept as the checks find them, told in
// script order at the end.
#pragma once

#include "compiler/compile.h"

// The warning of a check that could not keep every record: it has no line.
extern const char NOROOM_WARNING[];

// The kinds of warnings: each message names its kind as compilers do
// ("[-Wcount]"), and -Wno-KIND silences that kind alone.
enum {
    W_COMMAND,       // a line that is most likely a command gone wrong
    W_INDENT,        // a command after leading blanks or a tab
    W_TAB,           // a tab between the words of a command
    W_LABEL_COMMAND, // a label the player carries out (FINALE fades in)
    W_STORY,         // a jump to a story that is not there
    W_LABEL,         // a jump's label as the player's search finds it
    W_COUNT,         // counts of text lines and entries
    W_SKIP,          // the records MN and VN skip
    W_OPERAND,       // operands missing, more, empty or not numbers
    W_RANGE,         // numbers the player narrows or does not have
    W_FILE,          // files, pictures and palettes a command names
    W_LOGO,          // the files of the logo and farewell screens
    W_FRAME,         // the frame lines of a talk animation
    W_DOLLAR,        // "$" codes in text
    W_NEWLINE,       // the last line without its newline
    W_ENCODING,      // a UTF-8 script read as Johab
    W_GLYPH,         // characters the player draws blank
    W_BYTE,          // bytes the story file cannot keep
    W_LONG,          // records and lines longer than the player reads
    W_LOST_TEXT,     // a text line after a message's or menu's last line
    W_CAPTION,       // the story's title and captions
    W_COLOURS,       // pictures drawn in colours they were not made in
    W_KINDS
};
extern const char *const WARNING_KINDS[W_KINDS];

// The kind named `name` ("count"), or -1.
int WarningKind(const char *name);

// Keeps a warning of `kind` for script line `line`, character column
// `column`, unless that kind is silenced. The text says what is wrong, then
// in brackets what the player will do and how to fix it.
void Warn(COMPILE_t *c, int kind, long line, long column, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// Prints every warning kept on c->msg (none when it is NULL) in script order,
// with a line when the check was incomplete, and lets them go. Returns their
// number, the incomplete check counted as one.
long TellWarnings(COMPILE_t *c);

// Puts the warnings kept in script order: by line, column, then as found.
void SortWarnings(COMPILE_t *c);

// Lets the warnings kept go unsaid.
void DropWarnings(COMPILE_t *c);
