// The story checks of storycomp: what the player will make of each record,
// told to the author as warnings before the story is ever played.
#pragma once

#include <cstdint>

#include "compiler/compile.h"
#include "compiler/warnings.h"

// Checks the whole story, prints every warning on c->msg in script order and
// releases what the compilation kept. Returns the number of warnings. With
// c->msg NULL (a compilation that failed) it only releases.
long CompileFinish(COMPILE_t *c);
// Checks the whole story and keeps the warnings in c->warnings, unsorted and
// untold, for a caller that shows them in its own way (SortWarnings, then
// DropWarnings and ReleaseRecords when it is done with them).
void CheckStory(COMPILE_t *c);

// ------------------------------------------------------------ the commands
// Operand kinds of a command, one letter each.
//   w  number kept in 16 bits (a position)     b  number kept in 8 bits
//   v  variable number                         s  talk animation slot
//   k  count of records                        m  menu entry
//   c  colour, 0 to 15                         t  length of a fade: 2, 1.5s, 90r
//   o  band mode: 0 none, 1 shaded, 2 solid
//   g  GDF file   p  PAL file
//   i  MIDI file   n  story name   l  label
#define NUMBER_KINDS "wbvskmco"
typedef struct {
    const char *word;
    int16_t first;        // 0: the whole word is compared, else its first letters
    const char *operands; // kinds, in order
    int16_t reads;        // 1: the count operand says how many records follow; 3: TAS
    const char *shown;    // the operands as the author writes them, for messages
} SIGNATURE_t;

// The player's command table, in its order of comparison.
extern const SIGNATURE_t SIGNATURES[];
extern const int16_t SIGNATURE_COUNT;
// The frame record that follows TAS: a first word of any text, x y FILE n.
extern const SIGNATURE_t FRAME_SIGNATURE;

// The entry the player carries out for the record `text`, or -1.
int16_t FindSignature(const char *text);
// The entry for which `text` is a command written in full: its word as the
// player compares it and exactly its operands, numbers where numbers go; or -1.
int16_t WellFormed(const char *text);
// 1 when the operands of `text` (its words 2 and on) are exactly those of `sig`.
int16_t OperandsFit(const SIGNATURE_t *sig, const char *text);

// ------------------------------------------------------------ words
// The number of blanks in `text`: a record has one word more than blanks.
int16_t Blanks(const char *text);
// Byte offset of word `num` in `text` (word 1 at 0), or -1 when there is none.
long WordOffset(const char *text, int16_t num);
// The character column of byte `offset` of record `r`.
long ColumnOf(const RECORD_t *r, long offset);
// 1 when `word` (with or without the blank that ends it) is a decimal number
// as the author would write it: an optional sign and digits.
int16_t IsNumber(const char *word);
// `word` without the blank that ends it and without a newline, for messages.
void Bare(const char *word, char *dest, size_t size);
// `text` as a message shows it: without its newline, shortened, and in UTF-8
// when the script was.
void Shown(const COMPILE_t *c, const char *text, char *dest, size_t size);
// A word of a record (an operand, a command word, a file name) as a message
// shows it: without its blank and newline, shortened, in UTF-8.
void ShownWord(const COMPILE_t *c, const char *word, char *dest, size_t size);

// ------------------------------------------------------------ the parts
// Walks the records as the main loop would meet them and checks every one:
// commands and their operands, the text lines of messages and menus,
// animation frames, and the counts that tie them together.
void CheckRecords(COMPILE_t *c);
// The jumps: GT's story files and labels, and the records MN and VN skip.
// `text` says for each record whether it is read as text (1) or as a record
// the main loop carries out (0).
void CheckJumps(COMPILE_t *c, const int8_t *text);
// The scene: the palette on the screen against the pictures drawn over it,
// and the clear colour of TPI and TAT against their pictures' pixels.
void CheckScene(COMPILE_t *c, const int8_t *text);
// The record (PS, TS, M or TAS) that reads the text line at `j`, in the same map.
long TextOwner(const int8_t *text, long j);
// The characters of a text line that the player draws blank, and "$" codes.
void CheckTextLine(COMPILE_t *c, const RECORD_t *r);
// The files every story needs beside it: the logo and farewell screens'.
void CheckLogoFiles(COMPILE_t *c);

// ------------------------------------------------------------ files
// The name the player opens for a name operand, cut as the player cuts it
// (CopyName into NAME_SIZE bytes); `dest` holds NAME_SIZE bytes. 1 when it is
// longer than any 8.3 name.
int16_t PlayerName(const char *operand, char *dest);
// 1 when the file opens as the player would open it.
int16_t FileThere(const char *name);
// Pictures in a GDF file, palettes in a PAL file; -1 when it does not open.
long GdfCount(const char *name);
long PalCount(const char *name);
