// The short forms of a script: blocks without counts and jumps to labels,
// compiled to the records the player already knows.
#include "compiler/blocks.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "compiler/check.h"
#include "story/storyfile.h"

// The length of the first word of `text` and whether it is one of the
// player's commands of the given shape.
static const SIGNATURE_t *Command(const char *text, size_t *wordlen) {
    *wordlen = strcspn(text, " \n");
    for (int16_t i = 0; i < SIGNATURE_COUNT; i++) {
        const SIGNATURE_t *s = &SIGNATURES[i];
        if (s->first == 0 && strlen(s->word) == *wordlen &&
            strncasecmp(text, s->word, *wordlen) == 0)
            return s;
    }
    return NULL;
}

int BlockHead(const char *text) {
    size_t n;
    const SIGNATURE_t *s = Command(text, &n);
    return s != NULL && s->reads == 1 && strcmp(text + n, "\n") == 0;
}

// Where the words of a jump to a label are: the offsets of its value, its
// story name (-1 without one) and its label. 0 when `text` is no such jump.
static int JumpWords(const char *text, long *value, long *story, long *label) {
    size_t n;
    const SIGNATURE_t *s = Command(text, &n);
    if (s == NULL || s->reads != 0 || strcmp(s->operands + 1, "k") != 0) return 0;
    int16_t blanks = Blanks(text);
    if (blanks != 2 && blanks != 3) return 0;
    *value = WordOffset(text, 2);
    *story = blanks == 3 ? WordOffset(text, 3) : -1;
    *label = WordOffset(text, (int16_t)(blanks + 1));
    // Every word there and none empty; the first character tells a label from a count.
    for (long at : {*value, *story, *label})
        if (at >= 0 && strchr(" \n", text[at]) != NULL) return 0;
    if (strchr(" \n", text[*value]) != NULL || text[*label] == '\0') return 0;
    if (*story >= 0 && strchr("0123456789+-", text[*story]) != NULL) return 0;
    return strchr("0123456789+-", text[blanks == 3 ? *story : *label]) == NULL;
}

int LabelJump(const char *text) {
    long v, s, l;
    return JumpWords(text, &v, &s, &l);
}

// The piece `text` compiled as a record that storycomp made.
static int MadePiece(COMPILE_t *c, const char *text, int made, long tail, long story) {
    char STRING[STRING_SIZE];
    snprintf(STRING, sizeof STRING, "%s", text);
    c->making = made;
    c->tailcolumn = tail;
    c->storycolumn = story;
    int r = CompilePiece(c, STRING, (long)strlen(STRING));
    c->making = MADE_NONE;
    c->tailcolumn = c->storycolumn = 0;
    return r;
}

// MN v LABEL: MN v 1, then GT to the label.
static int CompileJump(COMPILE_t *c, const char *text) {
    long v, story, label;
    JumpWords(text, &v, &story, &label);
    char skip[STRING_SIZE], jump[STRING_SIZE], own[16];
    size_t lablen = strcspn(text + label, "\n");
    long labelcol = Characters(text, label) + 1;
    snprintf(skip, sizeof skip, "%.*s1\n", (int)(story >= 0 ? story : label), text);
    if (story >= 0) {
        snprintf(jump, sizeof jump, "GT %.*s\n", (int)(label - story + lablen), text + story);
    } else {
        // The story being compiled, by the name the compilation was given.
        size_t ownlen = strcspn(c->txtname, ".");
        snprintf(own, sizeof own, "%.*s", (int)(ownlen < 8 ? ownlen : 8), c->txtname);
        snprintf(jump, sizeof jump, "GT %s %.*s\n", own, (int)lablen, text + label);
    }
    if (MadePiece(c, skip, MADE_SKIP, labelcol, 0) < 0) return -1;
    return MadePiece(c, jump, MADE_JUMP, labelcol,
                     story >= 0 ? Characters(text, story) + 1 : labelcol);
}

// A line of blanks and tabs only, or none: the end of a block.
static int BlankLine(const char *text) {
    return text[strspn(text, " \t")] == '\n' || text[strspn(text, " \t")] == '\0';
}

static int HoldPiece(COMPILE_t *c, const char *STRING, long len) {
    if (c->blocklen + len + (long)sizeof(long) > c->blockcap) {
        long cap = 2 * c->blockcap + len + (long)sizeof(long) + 256;
        char *grown = (char *)realloc(c->blockbytes, (size_t)cap);
        if (grown == NULL) return -1;
        c->blockbytes = grown;
        c->blockcap = cap;
    }
    memcpy(c->blockbytes + c->blocklen, &len, sizeof len);
    memcpy(c->blockbytes + c->blocklen + sizeof len, STRING, (size_t)len);
    c->blocklen += (long)sizeof len + len;
    c->blockpieces++;
    return 1;
}

// The block's head with its count, then its pieces.
static int CompileBlock(COMPILE_t *c) {
    char STRING[STRING_SIZE];
    int result = 1;
    c->inblock = 0;
    if (c->blockpieces == 0) {
        // Nothing to count: the line stays as it was written.
        result = MadePiece(c, c->blockhead, MADE_NONE, 0, 0);
    } else {
        size_t head = strcspn(c->blockhead, "\n");
        snprintf(STRING, sizeof STRING, "%.*s %ld\n", (int)head, c->blockhead, c->blockpieces);
        result = MadePiece(c, STRING, MADE_COUNT, (long)head + 1, 0);
    }
    for (long at = 0; result > 0 && at < c->blocklen;) {
        long len;
        memcpy(&len, c->blockbytes + at, sizeof len);
        memset(STRING, 0, sizeof STRING);
        memcpy(STRING, c->blockbytes + at + sizeof len, (size_t)len);
        at += (long)sizeof len + len;
        result = CompilePiece(c, STRING, len);
    }
    free(c->blockbytes);
    c->blockbytes = NULL;
    c->blocklen = c->blockcap = c->blockpieces = 0;
    return result;
}

int FeedPiece(COMPILE_t *c, char *STRING, long len) {
    int linestart = !c->feedcontinuing;
    long stored = (long)strlen(STRING);
    c->feedcontinuing = stored == STRING_SIZE - 1 && STRING[stored - 1] != '\n';
    int result = 1;
    if (c->inblock) {
        if (linestart && stored == len && BlankLine(STRING)) {
            // A head with nothing after it stays as written, and so does the line.
            int empty = c->blockpieces == 0;
            result = CompileBlock(c);
            if (empty) return result > 0 ? CompilePiece(c, STRING, len) : result;
            c->line++; // the blank line is no record
            c->charcolumn = 0;
            memset(STRING, 0, STRING_SIZE);
            return result;
        }
        if (HoldPiece(c, STRING, len) < 0) {
            // No room to hold it: what is held goes out as it stands.
            result = CompileBlock(c);
            if (result > 0) result = CompilePiece(c, STRING, len);
            return result;
        }
        memset(STRING, 0, STRING_SIZE);
        return 1;
    }
    if (c->textleft > 0) {
        // A text line of a command with its count: never a short form.
        c->textleft--;
        return CompilePiece(c, STRING, len);
    }
    int16_t sig = linestart ? FindSignature(STRING) : -1;
    if (sig >= 0 && SIGNATURES[sig].reads == 1) {
        int16_t n = (int16_t)GetOptionNum(STRING, 2);
        c->textleft = n > 0 ? n : 0;
    } else if (sig >= 0 && SIGNATURES[sig].reads == 3) {
        c->textleft = 3;
    }
    if (linestart && stored == len && BlockHead(STRING)) {
        c->textleft = 0;
        snprintf(c->blockhead, sizeof c->blockhead, "%s", STRING);
        c->inblock = 1;
        memset(STRING, 0, STRING_SIZE);
        return 1;
    }
    if (linestart && stored == len && !c->feedcontinuing && LabelJump(STRING)) {
        result = CompileJump(c, STRING);
        memset(STRING, 0, STRING_SIZE);
        return result;
    }
    return CompilePiece(c, STRING, len);
}

int FeedEnd(COMPILE_t *c) {
    return c->inblock ? CompileBlock(c) : 1;
}
