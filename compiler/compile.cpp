// storycomp's core: pieces of script text to shifted, length-prefixed records.
#include "compiler/compile.h"

#include <cstdlib>
#include <cstring>

#include "compiler/warnings.h"

static const char STRHEADER[STORY_HEADER_SIZE] = STORY_HEADER_TEXT;
static const char eof = (char)STORY_EOF_BYTE;

// Shifts in place, modulo 256. The length is taken anew on each turn, so a byte that becomes 0
// ends both the string and the loop.
void PasswordString(char *string) {
    for (size_t i = 0; i < strlen(string); i++)
        string[i] = (char)(uint8_t)((uint8_t)string[i] + STORY_SHIFT);
}

// Cuts the string at the first match; what follows the match goes too.
void DeleteChar(char *dest, const char *delchar) {
    char *p = strstr(dest, delchar);
    if (p != NULL) *p = '\0';
}

// Clearing the whole struct gives the counters, the cache and the temporary file their empty
// state, so a struct still holding records must go through ReleaseRecords first. The two names are
// kept as pointers and must outlive the compilation. A null `out` compiles for the checks alone,
// writing nothing.
void CompileStart(COMPILE_t *c, FILE *out, const char *txtname, const char *strname) {
    memset(c, 0, sizeof *c);
    c->out = out;
    c->msg = stderr;
    c->txtname = txtname;
    c->strname = strname;
}

int WriteHeader(COMPILE_t *c) {
    if (c->out == NULL) return 1;
    if (fwrite(STRHEADER, 1, sizeof STRHEADER, c->out) != sizeof STRHEADER) return -1;
    if (fputc(eof, c->out) == EOF) return -1;
    return 1;
}

// The return value is where the piece is cut, before the limit of STORY_RECORD_TEXT is applied to
// the copy. CompilePiece needs both: a value below the piece's length means a bad byte, one above
// the limit a record too long. `text` needs room for STORY_RECORD_TEXT + 1 bytes.
long RecordText(const char *piece, char *text) {
    size_t len = strlen(piece), cut;
    for (cut = 0; cut < len; cut++) {
        uint8_t shifted = (uint8_t)((uint8_t)piece[cut] + STORY_SHIFT);
        // These two values would end the record later: 0x00 ends the C string and 0x0A is where
        // DeleteChar cuts after the shift.
        if (shifted == 0x00 || shifted == 0x0A) break;
    }
    size_t n = cut < STORY_RECORD_TEXT ? cut : STORY_RECORD_TEXT;
    memcpy(text, piece, n);
    text[n] = '\0';
    return (long)cut;
}

long Characters(const char *text, long n) {
    long chars = 0;
    // A byte from 0x80 up takes the next one with it, if that lies within n: the bytes 41 B0 A1 42
    // are 3 characters.
    for (long i = 0; i < n; i++, chars++)
        if ((uint8_t)text[i] >= 0x80 && i + 1 < n) i++;
    return chars;
}

// Follows the bytes of a script compiled without --utf8: does it read as
// UTF-8 throughout, and where is its first character beyond ASCII?
static void FollowUtf8(COMPILE_t *c, const char *piece, long len) {
    for (long i = 0; i < len && !c->u8bad; i++) {
        uint8_t b = (uint8_t)piece[i];
        // The count of bytes still owed lives in the struct, so a character split between two
        // pieces is followed across them. EA B0 80 sets it to 2, then 1, then 0.
        if (c->u8follow > 0) {
            if ((b & 0xC0) != 0x80) c->u8bad = 1;
            c->u8follow--;
            continue;
        }
        if (b < 0x80) continue;
        if (c->u8line == 0) {
            c->u8line = c->line;
            c->u8column = c->charcolumn + Characters(piece, i) + 1;
        }
        // C0 and C1 could only start overlong forms, F5 and above lie beyond Unicode, and 80 to BF
        // cannot start a character; all these end in u8bad.
        if (b >= 0xC2 && b <= 0xDF)
            c->u8follow = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            c->u8follow = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            c->u8follow = 3;
        else
            c->u8bad = 1;
    }
}

// Keeps the record for the checks after the whole script has been read.
static void KeepRecord(COMPILE_t *c, const char *text, long column, int newline) {
    if (c->store == NULL && !c->nomemory) c->store = tmpfile();
    if (c->store == NULL) {
        // Compiling goes on without the store; the flag only makes CheckStory leave out its
        // checks.
        c->nomemory = 1;
        return;
    }
    RECORD_t r;
    memset(&r, 0, sizeof r);
    r.line = c->line;
    r.column = column;
    r.continued = c->continuing;
    r.newline = newline;
    strcpy(r.text, text);
    r.made = c->making;
    r.tailcolumn = c->tailcolumn;
    r.storycolumn = c->storycolumn;
    if (fwrite(&r, sizeof r, 1, c->store) != 1) c->nomemory = 1;
    c->nrecords++;
}

// What a record reads as when the temporary file fails us: an empty line.
static const RECORD_t NORECORD = {0, 1, 0, 0, "", MADE_NONE, 0, 0};

// Reads through a small cache of blocks, replaced in turn. The pointer holds only until a later
// call reuses its slot, so a caller that looks at other records copies the struct first, as
// CheckScene does. Call it only once the last piece is compiled: a cached block is not read again,
// and reading moves the position at which KeepRecord writes.
const RECORD_t *Record(COMPILE_t *c, long i) {
    if (i < 0 || i >= c->nrecords) return NULL;
    if (c->cache == NULL) {
        c->cache = (RECORD_t *)malloc(RECORD_SLOTS * RECORD_BLOCK * sizeof(RECORD_t));
        c->cachedblock = (long *)malloc(RECORD_SLOTS * sizeof(long));
        if (c->cache == NULL || c->cachedblock == NULL) {
            c->nomemory = 1;
            return &NORECORD;
        }
        for (int k = 0; k < RECORD_SLOTS; k++)
            c->cachedblock[k] = -1;
        if (c->store != NULL) fflush(c->store); // written in full before the first read
    }
    long block = i / RECORD_BLOCK;
    for (int k = 0; k < RECORD_SLOTS; k++)
        if (c->cachedblock[k] == block) return &c->cache[k * RECORD_BLOCK + i % RECORD_BLOCK];
    int slot = c->nextslot;
    c->nextslot = (c->nextslot + 1) % RECORD_SLOTS;
    RECORD_t *at = &c->cache[slot * RECORD_BLOCK];
    // The slot is marked empty before the read, so a failed read cannot leave half-filled data
    // under its former block number.
    c->cachedblock[slot] = -1;
    // The last block may be short: with blocks of 4 and 10 records, block 2 holds only 2.
    size_t want = (size_t)(c->nrecords - block * RECORD_BLOCK);
    if (want > RECORD_BLOCK) want = RECORD_BLOCK;
    if (c->store == NULL ||
        fseek(c->store, block * RECORD_BLOCK * (long)sizeof(RECORD_t), SEEK_SET) != 0 ||
        fread(at, sizeof(RECORD_t), want, c->store) != want) {
        c->nomemory = 1;
        return &NORECORD;
    }
    c->cachedblock[slot] = block;
    return &at[i % RECORD_BLOCK];
}

// Pointers got from Record end here. The fields are reset, so a second call does nothing; `out`
// stays open for its owner.
void ReleaseRecords(COMPILE_t *c) {
    if (c->store != NULL) fclose(c->store);
    free(c->cache);
    free(c->cachedblock);
    free(c->blockbytes);
    c->blockbytes = NULL;
    c->store = NULL;
    c->cache = NULL;
    c->cachedblock = NULL;
    c->nrecords = 0;
}

// STRING is one piece as read, at most STRING_SIZE - 1 bytes, and len the bytes read, which
// exceeds strlen when a NUL is among them. The text is checked and kept first, since the shift
// then overwrites it in place.
int CompilePiece(COMPILE_t *c, char *STRING, long len) {
    char seen[STORY_STRING_SIZE];
    long stored = (long)strlen(STRING);
    uint8_t SIZE;

    if (c->making == MADE_JUMP) {
        // The second record of a jump's line: the line was counted with the first.
        c->charcolumn = 0;
    } else if (!c->continuing) {
        c->line++;
        c->charcolumn = 0;
    } else {
        Warn(c, W_LONG, c->line, c->charcolumn + 1,
             "line longer than 254 bytes (from here on it is stored as a record of its own, "
             "which the player reads as a line of its own; split the line)");
    }
    if (!c->utf8) FollowUtf8(c, STRING, len);

    if (stored < len)
        Warn(c, W_BYTE, c->line, c->charcolumn + Characters(STRING, stored) + 1,
             "NUL byte (the line ends there for the player and the rest of it is lost; remove "
             "the byte)");
    long cut = RecordText(STRING, seen);
    if (cut < stored) {
        uint8_t b = (uint8_t)STRING[cut];
        Warn(c, W_BYTE, c->line, c->charcolumn + Characters(STRING, cut) + 1,
             "byte 0x%02X becomes 0x%02X when shifted (the record is cut there and the rest of "
             "the line is lost; remove the byte)",
             b, (uint8_t)(b + STORY_SHIFT));
    }
    if (cut > (long)STORY_RECORD_TEXT)
        Warn(c, W_LONG, c->line, c->charcolumn + Characters(STRING, STORY_RECORD_TEXT) + 1,
             "record of %ld bytes (the player reads only its first %d, newline included, and "
             "drops the rest; split the line)",
             cut, (int)STORY_RECORD_TEXT);
    KeepRecord(c, seen, c->charcolumn + 1,
               cut == stored && stored > 0 && STRING[stored - 1] == '\n');

    // A full buffer without a newline means that the line goes on in the next piece. Both this and
    // the column below must be taken before the shift changes the bytes.
    c->continuing = (stored == STRING_SIZE - 1 && STRING[stored - 1] != '\n');
    c->charcolumn += Characters(STRING, stored);

    PasswordString(STRING);
    // The line's own newline has been shifted and stays in the record; a "\n" found now is a byte
    // that the shift turned into 0x0A.
    DeleteChar(STRING, "\n");
    SIZE = (uint8_t)strlen(STRING); // at most 254
    int ok =
        c->out == NULL || (fputc(SIZE, c->out) != EOF && fwrite(STRING, 1, SIZE, c->out) == SIZE);
    memset(STRING, 0, STRING_SIZE);
    return ok ? 1 : -1;
}
