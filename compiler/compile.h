// storycomp's core: one piece of script text (what fgets delivers, at most
// 254 bytes) becomes one record of the story file. Each record is also kept
// as the player will read it, so that the whole story can be checked once
// the script has been read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "story/story_format.h"

// fgets reads into STRING: at most STRING_SIZE - 1 bytes of a line at a time.
enum { STRING_SIZE = 255 };

// One record as the player reads it back.
struct RECORD_t {
    long line;                    // script line, from 1
    long column;                  // character column of its first byte, from 1
    int continued;                // it goes on with the line of the record before
    int newline;                  // the stored record ends with the line's newline
    char text[STORY_STRING_SIZE]; // unshifted, at most 80 bytes, as GetString gives it
    int made;                     // MADE_*: written by storycomp for a short form
    long tailcolumn;              // made: the script column its last operand stands for
    long storycolumn;             // MADE_JUMP: the column of the story name, if written
};

// Records that storycomp writes for the short forms of a script (blocks.h).
enum {
    MADE_NONE = 0,  // the record is the script's text
    MADE_COUNT = 1, // PS, TS or M with the count of its block written in
    MADE_SKIP = 2,  // MN v 1 or VN v 1 before the GT of a jump to a label
    MADE_JUMP = 3,  // that GT
};

// A warning waiting to be printed; they are printed in script order.
struct WARNING_t {
    long line, column, seq;
    int kind; // W_* of warnings.h
    char *text;
};

// One compilation in progress: where the story file goes, where warnings go
// and how they name the script, and the records read so far.
struct COMPILE_t {
    FILE *out;                    // the story file being written; NULL to check only
    FILE *msg;                    // warnings: stderr unless the caller sets another
    const char *txtname;          // the script as messages name it: NAME.txt
    const char *strname;          // the story file as messages name it: NAME.str
    int utf8;                     // the script was UTF-8 or CP949 and is stored in Johab
    int encoding;                 // ENC_*: the one asked for, or ENC_AUTO to tell it
    int taken;                    // the one the script was read in
    long line;                    // script line of the current piece, from 1
    long charcolumn;              // characters of that line stored by its earlier pieces
    int continuing;               // the last piece filled STRING without ending its line
    int making;                   // MADE_*: what the next piece is, for the short forms
    long tailcolumn, storycolumn; // kept with it, see RECORD_t

    // A block without a count being read (blocks.cpp): its first line and
    // the pieces after it, each a length and its bytes.
    int inblock;
    int feedcontinuing; // the last piece fed did not end its line
    long textleft;      // pieces still to come that a counted command reads as text
    char blockhead[STRING_SIZE];
    char *blockbytes;
    long blocklen, blockcap, blockpieces;

    // The records, kept in a temporary file so that memory does not grow
    // with the script, and read back a block at a time (see Record).
    FILE *store;
    long nrecords;
    RECORD_t *cache;   // RECORD_SLOTS blocks of RECORD_BLOCK records
    long *cachedblock; // the block each slot holds, or -1
    int nextslot;
    WARNING_t *warnings;
    unsigned long silenced; // a bit for each kind of warning left unsaid (-Wno-KIND)
    long nwarnings, capwarnings;
    int nomemory; // a record or warning could not be kept: the check is incomplete

    // Whether a script compiled without --utf8 reads as UTF-8 throughout.
    int u8follow;          // continuation bytes still expected
    int u8bad;             // a byte sequence that is not UTF-8 was seen
    long u8line, u8column; // where the first non-ASCII character is; 0 before one
    int u8script;          // set at the end: it does, and --utf8 was not given

    // Why the script could not be compiled, for tools that show it at its place
    // (the checker in an editor): line and character column from 1, 0 when the
    // failure has no place in the script; an empty text when nothing failed.
    long errline, errcolumn;
    char errtext[160];
};

enum { RECORD_BLOCK = 64, RECORD_SLOTS = 4 };

// Record `i` (from 0) of the compilation, read back from where it is kept.
// The pointer stays good until RECORD_SLOTS further blocks of records have
// been read: a caller that reads many others meanwhile takes a copy. NULL
// when there is no such record; an empty record (and c->nomemory set) when it
// cannot be read back.
const RECORD_t *Record(COMPILE_t *c, long i);

// Releases the records (CompileFinish does it too).
void ReleaseRecords(COMPILE_t *c);

// A fresh compilation of the script `txtname` into `out` (NULL: nothing is
// written), warnings on stderr.
void CompileStart(COMPILE_t *c, FILE *out, const char *txtname, const char *strname);

// Writes the 26 header bytes and the 0x1A byte. Returns 1, or -1 when the
// story file cannot be written.
int WriteHeader(COMPILE_t *c);

// Compiles the piece of script in STRING (zero-terminated, at most 254
// bytes; `len` is the number of bytes that were read into it, which is more
// than its length when it holds a NUL byte): notes it, shifts it, cuts it,
// writes its record and clears STRING. The caller has echoed it. Returns 1,
// or -1 when the story file cannot be written.
int CompilePiece(COMPILE_t *c, char *STRING, long len);

// The text of the record that `piece` (`len` bytes, the zero-terminated piece
// of a line as fgets gives it) becomes, as the player reads it back: up to the
// first byte that the shift turns into 0 or the newline's value, and at most
// 80 bytes. Returns the number of bytes stored before such a byte (the
// record's length).
long RecordText(const char *piece, char *text);

// Characters in the first `n` bytes of `text`: a byte of 0x80 or more starts
// a two-byte character, as the player draws them.
long Characters(const char *text, long n);

// Adds the shift to every byte of the zero-terminated `string` in place; the
// length is measured again before every byte, so a byte that becomes 0 ends
// the string there.
void PasswordString(char *string);

// Ends `dest` at the first occurrence of `delchar`, if it has one.
void DeleteChar(char *dest, const char *delchar);
