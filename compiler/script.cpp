// Reading a script: each piece that fgets would deliver (a line, at most 254
// bytes at a time) is compiled in turn, from a Johab script as it stands or
// from a UTF-8 script converted line by line.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/blocks.h"
#include "compiler/encoding.h"
#include "compiler/johab.h"
#include "compiler/script.h"
#include "pc/dos.h"

const char *Reason(int err) {
    return err != 0 ? strerror(err) : _("unknown error");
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
                fprintf(stderr, _("storycomp: cannot write %s: %s\n"), c->strname, Reason(errno));
            return -1;
        }
    }
    if (ferror(in)) {
        if (echo) fprintf(stderr, _("storycomp: cannot read %s: %s\n"), c->txtname, Reason(errno));
        return -1;
    }
    return 1;
}

// UTF-8 (or CP949) script: each line is converted to Johab and cut into the pieces that
// fgets would have delivered from a Johab script with the same text, so the
// story file is the one that script gives.
static int CompileUtf8(COMPILE_t *c, FILE *in, int echo) {
    char STRING[STRING_SIZE];
    char *line = NULL, *johab = NULL, *decoded = NULL;
    size_t cap = 0, decodedcap = 0;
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
        if (c->taken == ENC_CP949) {
            size_t at = 0;
            long got = Cp949ToUtf8(src, srclen, &decoded, &decodedcap, &at);
            if (got < 0) {
                c->errline = lineno;
                c->errcolumn = got == -2 ? 1 : Characters(src, (long)at) + 1;
                snprintf(c->errtext, sizeof c->errtext,
                         got == -2 ? "out of memory"
                                   : "the bytes are not CP949; no story file written");
                if (echo && got == -2)
                    fprintf(stderr, _("storycomp: out of memory at %s:%ld\n"), c->txtname, lineno);
                else if (echo)
                    fprintf(
                        stderr,
                        _("%s:%ld: error: the bytes at column %ld (counted in characters from 1) "
                          "are not CP949; no story file written\n"),
                        c->txtname, lineno, c->errcolumn);
                result = -1;
                break;
            }
            src = decoded;
            srclen = (size_t)got;
        }

        char *grown = (char *)realloc(johab, srclen + 1);
        if (grown == NULL) {
            if (echo)
                fprintf(stderr, _("storycomp: out of memory at %s:%ld\n"), c->txtname, lineno);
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
                        _("%s:%ld: error: U+%04lX at column %ld (counted in characters from 1) "
                          "has no Johab code; no story file written\n"),
                        c->txtname, lineno, bad.code, bad.column);
            else if (echo)
                fprintf(stderr,
                        _("%s:%ld: error: the bytes at column %ld (counted in characters from 1) "
                          "are not UTF-8; no story file written\n"),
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
                    fprintf(stderr, _("storycomp: cannot write %s: %s\n"), c->strname,
                            Reason(errno));
                result = -1;
                break;
            }
        }
    }
    if (result > 0 && ferror(in)) {
        if (echo) fprintf(stderr, _("storycomp: cannot read %s: %s\n"), c->txtname, Reason(errno));
        result = -1;
    }
    free(line);
    free(johab);
    free(decoded);
    return result;
}

// The script whose encoding is not told: where the bytes that none of the
// encodings reads are, as a line and a column in characters.
static void Undecodable(COMPILE_t *c, const char *text, size_t bad, int utf8, int echo) {
    long line = 1;
    size_t start = 0;
    for (size_t i = 0; i < bad; i++)
        if (text[i] == '\n') line++, start = i + 1;
    long column = 1;
    for (size_t i = start; i < bad; i++)
        if (utf8 ? ((uint8_t)text[i] & 0xC0) != 0x80 : 1) {
            column++;
            if (!utf8 && (uint8_t)text[i] >= 0x80 && i + 1 < bad) i++;
        }
    c->errline = line;
    c->errcolumn = column;
    snprintf(c->errtext, sizeof c->errtext,
             "the bytes are no character of UTF-8, CP949 or Johab; no story file written");
    if (echo)
        fprintf(stderr,
                _("%s:%ld: error: the bytes at column %ld (counted in characters from 1) are no "
                  "character of UTF-8, CP949 or Johab; no story file written (--johab stores the "
                  "bytes as they are)\n"),
                c->txtname, line, column);
}

int CompileScript(COMPILE_t *c, FILE *in, int echo) {
    if (c->encoding == ENC_AUTO && c->utf8) c->encoding = ENC_UTF8;
    // A script whose encoding is told is compiled as it is read, a line at a
    // time, however long it is; one whose encoding is not is read whole
    // first, as its encoding is told from all of it.
    char *text = NULL;
    size_t len = 0, cap = 0;
    int ch;
    while (c->encoding == ENC_AUTO && (ch = getc(in)) != EOF) {
        if (len == cap) {
            cap = cap > 0 ? 2 * cap : 4096;
            char *grown = (char *)realloc(text, cap);
            if (grown == NULL) {
                if (echo) fprintf(stderr, _("storycomp: out of memory reading %s\n"), c->txtname);
                snprintf(c->errtext, sizeof c->errtext, "out of memory");
                free(text);
                return -1;
            }
            text = grown;
        }
        text[len++] = (char)ch;
    }
    if (ferror(in)) {
        if (echo) fprintf(stderr, _("storycomp: cannot read %s: %s\n"), c->txtname, Reason(errno));
        free(text);
        return -1;
    }
    int taken = c->encoding;
    if (taken == ENC_AUTO) {
        size_t bad = 0;
        int utf8 = 0;
        taken = DetectEncoding(text, len, &bad, &utf8);
        if (taken < 0) {
            Undecodable(c, text, bad, utf8, echo);
            free(text);
            return -1;
        }
        if (echo && taken != ENC_ASCII)
            fprintf(stderr, _("storycomp: %s is %s%s\n"), c->txtname, EncodingName(taken),
                    taken == ENC_JOHAB ? _(", stored as it is")
                    : taken == ENC_UTF8
                        ? _(", stored in Johab")
                        : _(", stored in Johab (--utf8 or --johab reads it otherwise)"));
    }
    c->taken = taken;
    c->utf8 = taken == ENC_UTF8 || taken == ENC_CP949;
    if (c->utf8 && JohabOpen() < 0) {
        if (echo) fprintf(stderr, _("storycomp: the C library cannot convert to Johab\n"));
        snprintf(c->errtext, sizeof c->errtext, "the C library cannot convert to Johab");
        free(text);
        return -1;
    }
    // The text read whole is read again from memory (fmemopen cannot open an
    // empty buffer for reading everywhere).
    FILE *mem = c->encoding != ENC_AUTO ? in : len > 0 ? fmemopen(text, len, "r") : tmpfile();
    int result = -1;
    if (mem == NULL) {
        if (echo) fprintf(stderr, _("storycomp: cannot read %s: %s\n"), c->txtname, Reason(errno));
    } else {
        result = c->utf8 ? CompileUtf8(c, mem, echo) : CompileJohab(c, mem, echo);
        if (mem != in) fclose(mem);
    }
    free(text);
    if (result > 0 && FeedEnd(c) < 0) {
        if (echo) fprintf(stderr, _("storycomp: cannot write %s: %s\n"), c->strname, Reason(errno));
        result = -1;
    }
    return result;
}
