// The warnings of a compilation: kept as the checks find them, told in
// script order at the end.
#include "compiler/warnings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"

// Marked with N_() but stored untranslated; TellWarnings passes it through _() when it prints.
const char NOROOM_WARNING[] = N_("no room to keep the records: the story was not checked in full");

// Indexed by the W_ values, so the order must match the enum; a name short would leave a NULL at
// the end for WarningKind's strcmp.
const char *const WARNING_KINDS[W_KINDS] = {
    "command", "indent", "tab",  "label-command", "story",   "label",  "count",   "skip",
    "operand", "range",  "file", "logo",          "frame",   "dollar", "newline", "encoding",
    "glyph",   "byte",   "long", "lost-text",     "caption", "colours"};

int WarningKind(const char *name) {
    for (int k = 0; k < W_KINDS; k++)
        if (strcmp(name, WARNING_KINDS[k]) == 0) return k;
    return -1;
}

void Warn(COMPILE_t *c, int kind, long line, long column, const char *format, ...) {
    // One bit per kind: W_COUNT is 6, so -Wno-count sets and tests 1 << 6 = 64. A silenced warning
    // is never stored, so it does not count under --werror either.
    if (c->silenced & (1ul << kind)) return;
    char text[512];
    va_list ap;
    va_start(ap, format);
    // Text beyond 511 bytes is cut off.
    vsnprintf(text, sizeof text, _(format), ap);
    va_end(ap);

    if (c->nwarnings == c->capwarnings) {
        // Capacity runs 16, 32, 64 and so on; a failed realloc leaves the old array and its
        // warnings in place.
        long cap = c->capwarnings > 0 ? 2 * c->capwarnings : 16;
        WARNING_t *grown = (WARNING_t *)realloc(c->warnings, (size_t)cap * sizeof(WARNING_t));
        if (grown == NULL) {
            c->nomemory = 1;
            return;
        }
        c->warnings = grown;
        c->capwarnings = cap;
    }
    char *copy = strdup(text);
    if (copy == NULL) {
        c->nomemory = 1;
        return;
    }
    WARNING_t *w = &c->warnings[c->nwarnings];
    w->line = line;
    w->column = column;
    // qsort need not keep equal elements in order, so the arrival number settles ties on line and
    // column.
    w->seq = c->nwarnings;
    w->kind = kind;
    w->text = copy;
    // Raised last, so a failed strdup leaves no half-filled entry to print or free.
    c->nwarnings++;
}

static int CompareWarnings(const void *a, const void *b) {
    const WARNING_t *x = (const WARNING_t *)a, *y = (const WARNING_t *)b;
    if (x->line != y->line) return x->line < y->line ? -1 : 1;
    if (x->column != y->column) return x->column < y->column ? -1 : 1;
    return x->seq < y->seq ? -1 : x->seq > y->seq;
}

void SortWarnings(COMPILE_t *c) {
    if (c->nwarnings > 0)
        qsort(c->warnings, (size_t)c->nwarnings, sizeof(WARNING_t), CompareWarnings);
}

long TellWarnings(COMPILE_t *c) {
    SortWarnings(c);
    // Without c->msg nothing is printed, but the warnings are still counted and freed.
    if (c->msg != NULL)
        for (long i = 0; i < c->nwarnings; i++) {
            const WARNING_t *w = &c->warnings[i];
            fprintf(c->msg, _("%s:%ld:%ld: warning: %s [-W%s]\n"), c->txtname, w->line, w->column,
                    w->text, WARNING_KINDS[w->kind]);
        }
    if (c->nomemory && c->msg != NULL)
        fprintf(c->msg, _("%s: warning: %s\n"), c->txtname, _(NOROOM_WARNING));
    // Must be taken before DropWarnings sets nwarnings to 0.
    long n = c->nwarnings + c->nomemory;
    DropWarnings(c);
    return n;
}

void DropWarnings(COMPILE_t *c) {
    for (long i = 0; i < c->nwarnings; i++)
        free(c->warnings[i].text);
    free(c->warnings);
    // Clearing the pointer and both counts lets Warn start afresh and makes a second call
    // harmless; nomemory is left as it was.
    c->warnings = NULL;
    c->nwarnings = 0;
    c->capwarnings = 0;
}
