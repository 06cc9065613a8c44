// storycomp's core: one piece of script text (what fgets delivers, at most
// 254 bytes) becomes one record of the story file.
#pragma once

#include <cstdint>
#include <cstdio>

// fgets reads into STRING: at most STRING_SIZE - 1 bytes of a line at a time.
enum { STRING_SIZE = 255 };

// One compilation in progress: where the story file goes, where warnings go
// and how they name the script, and what the player will make of the next
// record (so that message text is not mistaken for commands).
struct COMPILE_t {
    FILE *out;           // the story file being written
    FILE *msg;           // warnings: stderr unless the caller sets another
    const char *txtname; // the script as messages name it: NAME.txt
    const char *strname; // the story file as messages name it: NAME.str
    long line;           // script line of the current piece, from 1
    long column;         // bytes of that line stored by its earlier pieces
    int continuing;      // the last piece filled STRING without ending its line
    int longwarned;      // the current line already drew the 80-byte warning
    int textrecords;     // records still to come that PS, TS, M or TAS reads as text
};

// A fresh compilation of the script NAME.txt into `out`, warnings on stderr.
void CompileStart(COMPILE_t *c, FILE *out, const char *txtname, const char *strname);

// Writes the 26 header bytes and the 0x1A byte. Returns 1, or -1 when the
// story file cannot be written.
int WriteHeader(COMPILE_t *c);

// Compiles the piece of script in STRING (zero-terminated, at most 254
// bytes): warns about it, shifts it, cuts it, writes its record and clears
// STRING. The caller has echoed it. Returns 1, or -1 when the story file
// cannot be written.
int CompilePiece(COMPILE_t *c, char *STRING);

// Adds the shift to every byte of the zero-terminated `string` in place; the
// length is measured again before every byte, so a byte that becomes 0 ends
// the string there.
void PasswordString(char *string);

// Ends `dest` at the first occurrence of `delchar`, if it has one.
void DeleteChar(char *dest, const char *delchar);
