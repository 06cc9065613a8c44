// storycomp's core: pieces of script text to shifted, length-prefixed records.
#include "compiler/compile.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "player/story_format.h"

static const char STRHEADER[STORY_HEADER_SIZE] = STORY_HEADER_TEXT;
static const char eof = (char)STORY_EOF_BYTE;

// Command words the player recognises by their first letters alone, so that
// they work without operands (their word then still holds the newline).
static const char *const PREFIXCOMMANDS[] = {"CLS", "SM", "FI", "FO", "END"};

void PasswordString(char *string) {
    for (size_t i = 0; i < strlen(string); i++)
        string[i] = (char)(uint8_t)((uint8_t)string[i] + STORY_SHIFT);
}

void DeleteChar(char *dest, const char *delchar) {
    char *p = strstr(dest, delchar);
    if (p != NULL) *p = '\0';
}

void CompileStart(COMPILE_t *c, FILE *out, const char *txtname, const char *strname) {
    memset(c, 0, sizeof *c);
    c->out = out;
    c->msg = stderr;
    c->txtname = txtname;
    c->strname = strname;
}

int WriteHeader(COMPILE_t *c) {
    if (fwrite(STRHEADER, 1, sizeof STRHEADER, c->out) != sizeof STRHEADER) return -1;
    if (fputc(eof, c->out) == EOF) return -1;
    return 1;
}

static void Warn(COMPILE_t *c, const char *what) {
    fprintf(c->msg, "%s:%ld: warning: %s\n", c->txtname, c->line, what);
}

// Word 2 of a record as the player cuts it: up to and including the blank
// that ends it, or to the end of the record less its final byte.
static void WordTwo(const char *src, char *dest) {
    const char *s = strchr(src, ' ');
    size_t n;

    dest[0] = '\0';
    if (s == NULL) return;
    s++;
    const char *e = strchr(s, ' ');
    if (e != NULL)
        n = (size_t)(e + 1 - s);
    else
        n = strlen(s) > 0 ? strlen(s) - 1 : 0;
    memcpy(dest, s, n);
    dest[n] = '\0';
}

// The record as the player will see it, `seen`: warns about a first word that
// the player carries out as a command it does not name, and notes how many
// following records a PS, TS, M or TAS takes as its text.
static void CheckCommand(COMPILE_t *c, const char *seen) {
    char command[STORY_STRING_SIZE], word[STORY_STRING_SIZE], text[2 * STORY_STRING_SIZE];
    size_t n = 0, bare;

    if (c->textrecords > 0) {
        c->textrecords--;
        return;
    }
    while (seen[n] != '\0' && seen[n] != ' ')
        n++;
    memcpy(command, seen, n);
    command[n] = '\0';
    bare = (n > 0 && command[n - 1] == '\n') ? n - 1 : n;

    for (const char *p : PREFIXCOMMANDS) {
        size_t plen = strlen(p);
        if (bare > plen && strncasecmp(command, p, plen) == 0) {
            snprintf(text, sizeof text, "\"%.*s\" begins with %s: the player carries it out as %s",
                     (int)bare, command, p, p);
            Warn(c, text);
        }
    }

    if (strcasecmp(command, "PS") == 0 || strcasecmp(command, "TS") == 0 ||
        strcasecmp(command, "M") == 0) {
        WordTwo(seen, word);
        int16_t count = (int16_t)atol(word);
        c->textrecords = count > 0 ? count : 0;
    } else if (strcasecmp(command, "TAS") == 0) {
        c->textrecords = 3; // the three frame records
    }
}

int CompilePiece(COMPILE_t *c, char *STRING) {
    char text[160], seen[STORY_STRING_SIZE];
    size_t len = strlen(STRING), cut;
    uint8_t SIZE;

    if (!c->continuing) {
        c->line++;
        c->column = 0;
        c->longwarned = 0;
    } else if (c->column == STRING_SIZE - 1) {
        Warn(c, "line longer than 254 bytes: the rest is stored as further records, which the "
                "player reads as lines of their own");
    }

    // A byte that shifts to 0 ends the text, one that shifts to the newline's
    // byte makes DeleteChar cut there: the rest of the record is lost.
    for (cut = 0; cut < len; cut++) {
        uint8_t shifted = (uint8_t)((uint8_t)STRING[cut] + STORY_SHIFT);
        if (shifted == 0x00 || shifted == 0x0A) {
            snprintf(text, sizeof text,
                     "byte 0x%02X at byte %ld of the line becomes 0x%02X when shifted: the record "
                     "is cut there and the rest of it is lost",
                     (uint8_t)STRING[cut], c->column + (long)cut + 1, shifted);
            Warn(c, text);
            break;
        }
    }
    if (cut > STORY_RECORD_TEXT && !c->longwarned) {
        snprintf(text, sizeof text,
                 "record of %zu bytes: the player reads only its first %d (newline included)", cut,
                 (int)STORY_RECORD_TEXT);
        Warn(c, text);
        c->longwarned = 1;
    }
    size_t n = cut < STORY_RECORD_TEXT ? cut : STORY_RECORD_TEXT;
    memcpy(seen, STRING, n);
    seen[n] = '\0';
    CheckCommand(c, seen);

    c->continuing = (len == STRING_SIZE - 1 && STRING[len - 1] != '\n');
    c->column += (long)len;

    PasswordString(STRING);
    DeleteChar(STRING, "\n");
    SIZE = (uint8_t)strlen(STRING); // at most 254
    int ok = fputc(SIZE, c->out) != EOF && fwrite(STRING, 1, SIZE, c->out) == SIZE;
    memset(STRING, 0, STRING_SIZE);
    return ok ? 1 : -1;
}
