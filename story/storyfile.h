// The story-file reader the player reads with and storycomp cuts words with:
// opens NAME.str, reads it record by record, unshifts each record and cuts
// it into its command word and its operands.
#pragma once

#include <cstdint>
#include <cstdio>

#include "story/story_format.h"

// The story file being read; NULL while none is open. One story file is open
// at a time: END, the reader's menu and GT close it (StoryFileClose).
extern FILE *stream;

// Where the reader is, for reports: the story file being read (its name
// without ".str"), the number of the last record read from it, from 1 (0
// before the first), and the script line that record came from. The two
// numbers are equal unless a line of the script was longer than 254 bytes
// and was split over several records. They change only when a story file
// opens, so after a GT that cannot open its file they still name the GT.
extern char STORYNAME[9];
extern long RECORDNO;
extern long RECORDLINE;

// Opens filename + ".str" for reading and passes over its 27 header bytes,
// which are not checked. The name ends at its first blank (a GT operand
// carries the blank that ends it). Returns 1, or -1 with `stream` NULL when
// the name has more than 8 characters or the file cannot be opened.
int StoryFileOpen(const char *filename);

// Closes `stream` if a story file is open and leaves it NULL.
void StoryFileClose(void);

// Reads the next record into `string` (STORY_STRING_SIZE bytes), unshifted and
// zero-terminated. Returns 1, or -1 with `string` empty at the end of the file
// (or when no story file is open). A record longer than 80 bytes yields its
// first 80; the rest of it is passed over, so the next call reads the next
// record whole.
int GetString(char *string);

// Subtracts the shift from every byte of the zero-terminated `string`, in
// place; a byte that becomes 0 ends the string there.
void PassString(char *string);

// `dest` (STORY_STRING_SIZE bytes) = the bytes of `src` before its first blank;
// the whole text, newline included, when it has no blank.
void GetCommand(const char *src, char *dest);

// `dest` (STORY_STRING_SIZE bytes) = word `num` of `src` (word 1 is the command
// word): a word followed by a blank keeps that blank; the last word of the
// record loses the record's final byte (its newline). When `src` has fewer
// than num - 1 blanks the word does not exist and `dest` is left empty.
void GetOption(const char *src, char *dest, int num);

// ============================================================ operands
// An operand buffer for a file name: an 8.3 name, its blank and the zero.
#define NAME_SIZE 14

// Word `num` of `src` (as GetOption cuts it) read with atol: a number ends at
// its blank; a word without digits, or one that is not there, gives 0.
long GetOptionNum(const char *src, int num);

// Word `num` of `src` as a file name: copied with CopyName into `dest` of
// NAME_SIZE bytes. -1 when the name was cut.
int16_t GetOptionName(const char *src, int num, char *dest);

// Copies the file name at the start of `src` (it ends at a blank or at the
// end of the text) into `dest` of `size` bytes. A name that does not fit is
// cut to size - 1 bytes, which is longer than any 8.3 name, so that opening
// it fails instead of opening some other file. -1 when it was cut.
int16_t CopyName(char *dest, const char *src, int16_t size);
