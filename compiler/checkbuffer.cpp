// A script held in memory, checked as storycomp checks the file.
#include "compiler/checkbuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/check.h"
#include "compiler/encoding.h"
#include "compiler/script.h"
#include "compiler/warnings.h"

// The text as storycomp reads NAME.txt in text mode: CR LF is read as LF and
// ^Z ends the file. Returns the length kept in `dest` (at least `len` bytes).
static size_t TextMode(const char *text, size_t len, char *dest) {
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        if (text[i] == 0x1A) break;
        if (text[i] == '\r' && i + 1 < len && text[i + 1] == '\n') continue;
        dest[n++] = text[i];
    }
    return n;
}

int CheckBuffer(COMPILE_t *c, const char *txtname, const char *text, size_t len, int utf8) {
    CompileStart(c, NULL, txtname, txtname);
    c->encoding = utf8 ? ENC_UTF8 : ENC_JOHAB;
    c->msg = NULL;
    char *copy = (char *)malloc(len + 1);
    if (copy == NULL) {
        snprintf(c->errtext, sizeof c->errtext, "out of memory");
        return -1;
    }
    size_t n = TextMode(text, len, copy);
    // fmemopen cannot open an empty buffer for reading everywhere: an empty
    // script is read from a stream that ends at once.
    FILE *in = n > 0 ? fmemopen(copy, n, "r") : tmpfile();
    int result = -1;
    if (in == NULL) {
        snprintf(c->errtext, sizeof c->errtext, "cannot read the text: out of memory");
    } else {
        result = CompileScript(c, in, 0);
        fclose(in);
    }
    free(copy);
    if (result > 0) CheckStory(c);
    SortWarnings(c);
    ReleaseRecords(c);
    return result;
}
