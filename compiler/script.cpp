// Reading a script: each piece that fgets would deliver (a line, at most 254
// bytes at a time) is compiled in turn, from a Johab script as it stands or
// from a UTF-8 script converted line by line.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "compiler/blocks.h"
#include "compiler/johab.h"
#include "compiler/script.h"

const char *Reason(int err) {
    return err != 0 ? strerror(err) : "unknown error";
}

// fgets, and the number of bytes it read: a NUL byte among them ends the
// string early. 0 at the end of the file.
static long ReadPiece(char *STRING, int size, FILE *in) {
    long n = 0;
    int ch = 0;
    while (n < size - 1 && (ch = getc(in)) != EOF) {
        STRING[n++] = (char)ch;
        if (ch == '\n') break;
    }
    STRING[n] = '\0';
    return n;
}

// Johab script: each piece becomes a record.
static int CompileJohab(COMPILE_t *c, FILE *in, int echo) {
    char STRING[STRING_SIZE];
    long n;

    memset(STRING, 0, sizeof STRING);
    while ((n = ReadPiece(STRING, STRING_SIZE, in)) > 0) {
        if (echo & ECHO_SCRIPT) printf("%s", STRING);
        if (FeedPiece(c, STRING, n) < 0) {
            if (echo)
                fprintf(stderr, "storycomp: cannot write %s: %s\n", c->strname, Reason(errno));
            return -1;
        }
    }
    if (ferror(in)) {
        if (echo) fprintf(stderr, "storycomp: cannot read %s: %s\n", c->txtname, Reason(errno));
        return -1;
    }
    return 1;
}

// UTF-8 script: each line is converted to Johab and cut into the pieces that
// fgets would have delivered from a Johab script with the same text, so the
// story file is the one that script gives.
static int CompileUtf8(COMPILE_t *c, FILE *in, int echo) {
    char STRING[STRING_SIZE];
    char *line = NULL, *johab = NULL;
    size_t cap = 0;
    ssize_t n;
    long lineno = 0;
    int result = 1;

    while (result > 0 && (n = getline(&line, &cap, in)) >= 0) {
        const char *src = line;
        size_t srclen = (size_t)n;
        JOHABERROR_t bad;

        lineno++;
        // A byte-order mark some editors put first is no part of the text.
        if (lineno == 1 && srclen >= 3 && memcmp(src, "\xEF\xBB\xBF", 3) == 0) {
            src += 3;
            srclen -= 3;
        }
        if (echo & ECHO_SCRIPT) printf("%s", src);

        char *grown = (char *)realloc(johab, srclen + 1);
        if (grown == NULL) {
            if (echo) fprintf(stderr, "storycomp: out of memory at %s:%ld\n", c->txtname, lineno);
            result = -1;
            break;
        }
        johab = grown;
        long len = Utf8ToJohab(src, srclen, johab, &bad);
        if (len < 0) {
            c->errline = lineno;
            c->errcolumn = bad.column;
            if (bad.code >= 0)
                snprintf(c->errtext, sizeof c->errtext,
                         "U+%04lX has no Johab code; no story file written", bad.code);
            else
                snprintf(c->errtext, sizeof c->errtext,
                         "the bytes are not UTF-8; no story file written");
            if (echo && bad.code >= 0)
                fprintf(stderr,
                        "%s:%ld: error: U+%04lX at column %ld (counted in characters from 1) "
                        "has no Johab code; no story file written\n",
                        c->txtname, lineno, bad.code, bad.column);
            else if (echo)
                fprintf(stderr,
                        "%s:%ld: error: the bytes at column %ld (counted in characters from 1) "
                        "are not UTF-8; no story file written\n",
                        c->txtname, lineno, bad.column);
            result = -1;
            break;
        }
        for (long off = 0; off < len;) {
            long k = len - off < STRING_SIZE - 1 ? len - off : STRING_SIZE - 1;
            memcpy(STRING, johab + off, (size_t)k);
            STRING[k] = '\0';
            off += k;
            if (FeedPiece(c, STRING, k) < 0) {
                if (echo)
                    fprintf(stderr, "storycomp: cannot write %s: %s\n", c->strname, Reason(errno));
                result = -1;
                break;
            }
        }
    }
    if (result > 0 && ferror(in)) {
        if (echo) fprintf(stderr, "storycomp: cannot read %s: %s\n", c->txtname, Reason(errno));
        result = -1;
    }
    free(line);
    free(johab);
    return result;
}

int CompileScript(COMPILE_t *c, FILE *in, int echo) {
    int result = c->utf8 ? CompileUtf8(c, in, echo) : CompileJohab(c, in, echo);
    if (result > 0 && FeedEnd(c) < 0) {
        if (echo) fprintf(stderr, "storycomp: cannot write %s: %s\n", c->strname, Reason(errno));
        result = -1;
    }
    return result;
}
