// An author's run (storyplay --at, --set, --watch): the story started at a
// label or a script line with the variables a scene needs, and the story
// file read again while the story runs (Ctrl+R, or the watch of the folder): the story goes on from
// the same place in the new text, with its variables, screen and music as a load brings them back.
// The place is found by holding the records of the story file the player still has open (the text
// before) against those of the file as it is now: a record before or after the lines that changed
// is where it was, one among them is the record at the same place among the new ones, and the main
// loop goes on from the nearest record before it that it carries out (the command whose text a page
// shows). A place the new text no longer has gives the start of its scene, after the label before
// it, with a notice.
// --at LINE finds the record a script line became the same way the
// compiler made it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

#define STORY_FILE_MAX (16L << 20) // more than any script makes

int16_t RELOADKEY = 0;
static char STARTLABEL[STORY_STRING_SIZE];
static long STARTLINE = 0;
static long STARTOFFSET = -1;
static uint16_t SETVARNUM[AUTHOR_SETS_MAX];
static uint8_t SETVARVALUE[AUTHOR_SETS_MAX];
static int16_t SETVARS = 0;

// A story file's bytes and where each of its records begins.
typedef struct {
    uint8_t *bytes;
    long size;
    long *at; // offset of record i's length byte
    long n;
} RECORDS_t;

static void FreeRecords(RECORDS_t *r) {
    farfree(r->bytes);
    farfree(r->at);
    memset(r, 0, sizeof *r);
}

// The records of the story file `fp`, read from its start; `fp` is left
// where it was. 0, or -1 when it cannot be read or there is no memory.
static int16_t ReadRecords(FILE *fp, RECORDS_t *r) {
    memset(r, 0, sizeof *r);
    long was = ftell(fp);
    long size = filelength(fileno(fp));
    if (size < 0 || size > STORY_FILE_MAX) return -1;
    r->bytes = (uint8_t *)farmalloc((unsigned long)(size > 0 ? size : 1));
    r->at = (long *)farmalloc((unsigned long)(size + 1) * sizeof(long));
    int16_t ok = r->bytes != NULL && r->at != NULL && fseek(fp, 0, SEEK_SET) == 0 &&
                 fread(r->bytes, 1, (size_t)size, fp) == (size_t)size;
    if (was >= 0) fseek(fp, was, SEEK_SET);
    if (!ok) {
        FreeRecords(r);
        return -1;
    }
    r->size = size;
    for (long pos = STORY_HEADER_SIZE + 1; pos < size; pos += 1 + r->bytes[pos])
        r->at[r->n++] = pos;
    return 0;
}

static int16_t ReadStoryRecords(const char *story, RECORDS_t *r) {
    char name[16];
    snprintf(name, sizeof name, "%.8s.str", story);
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return -1;
    int16_t result = ReadRecords(fp, r);
    fclose(fp);
    return result;
}

// The bytes of record i, its length byte first, within the file.
static long RecordSize(const RECORDS_t *r, long i) {
    long len = 1 + r->bytes[r->at[i]];
    return r->at[i] + len > r->size ? r->size - r->at[i] : len;
}

static int16_t SameRecord(const RECORDS_t *a, long i, const RECORDS_t *b, long j) {
    long la = RecordSize(a, i);
    return la == RecordSize(b, j) &&
           memcmp(a->bytes + a->at[i], b->bytes + b->at[j], (size_t)la) == 0;
}

// Record i unshifted, as GetString gives it.
static void RecordText(const RECORDS_t *r, long i, char *text) {
    long len = RecordSize(r, i) - 1;
    if (len > (long)STORY_RECORD_TEXT) len = (long)STORY_RECORD_TEXT;
    memcpy(text, r->bytes + r->at[i] + 1, (size_t)len);
    text[len] = '\0';
    PassString(text);
}

// The handler of record i, or NULL when the main loop passes it over.
static const COMMAND_t *RecordCommand(const RECORDS_t *r, long i, char *text) {
    char command[STORY_STRING_SIZE];
    RecordText(r, i, text);
    GetCommand(text, command);
    int16_t c = FindCommand(command);
    return c >= 0 ? &COMMANDS[c] : NULL;
}

// Whether the main loop carries out record `j` (1) or a handler reads it as
// a text line, an entry or a frame (0), read from the start as the player
// reads: PS, TS and M read their count of records, TAS and TAT three frames.
static int16_t LoopRecord(const RECORDS_t *r, long j) {
    char text[STORY_STRING_SIZE];
    for (long i = 0; i < r->n;) {
        if (i == j) return 1;
        const COMMAND_t *c = RecordCommand(r, i, text);
        long reads = 0;
        if (c != NULL &&
            (c->handler == PrintsMenu || c->handler == TalksMenu || c->handler == MenuMenu))
            reads = GetOptionNum(text, 2);
        if (c != NULL && (c->handler == TalkAniMenu || c->handler == TalkAniClearMenu))
            reads = TALKANI_FRAMES;
        i++;
        if (reads > 0 && j < i + reads) return j < i ? 1 : 0;
        if (reads > 0) i += reads;
    }
    return 1;
}

// The nearest record at or before `j` that the main loop carries out.
static long LoopRecordBefore(const RECORDS_t *r, long j) {
    while (j > 0 && j < r->n && !LoopRecord(r, j))
        j--;
    return j;
}

// The start of the scene that record `j` is in: the record after the label
// before it (a record of one word that is no command), else the first.
static long SceneStart(const RECORDS_t *r, long j) {
    char text[STORY_STRING_SIZE];
    for (long i = (j < r->n ? j : r->n) - 1; i >= 0; i--)
        if (RecordCommand(r, i, text) == NULL && strchr(text, ' ') == NULL && text[0] != '\n' &&
            LoopRecord(r, i))
            return i + 1;
    return 0;
}

// Where record `k` of `before` stands in `now`; -1 when the new text has no
// such place (its lines were taken out), `*near` then the first record after
// the last one unchanged before it.
static long SamePlace(const RECORDS_t *before, const RECORDS_t *now, long k, long *near) {
    long p = 0, s = 0;
    while (p < before->n && p < now->n && SameRecord(before, p, now, p))
        p++;
    while (s < before->n - p && s < now->n - p &&
           SameRecord(before, before->n - 1 - s, now, now->n - 1 - s))
        s++;
    *near = p;
    if (k < p) return k;
    if (k >= before->n - s) return k - before->n + now->n;
    return p + (k - p) < now->n - s ? p + (k - p) : -1;
}

int16_t ReloadStory(void) {
    RECORDS_t before, now;
    char notice[80] = "";
    if (stream == NULL || RECORDPOS < 0) return -1;
    if (ReadRecords(stream, &before) < 0) return -1;
    if (ReadStoryRecords(STORYNAME, &now) < 0) {
        FreeRecords(&before);
        return -1;
    }
    long k = 0;
    while (k < before.n && before.at[k] < RECORDPOS)
        k++;
    long near, j = SamePlace(&before, &now, k, &near);
    if (j < 0) {
        j = SceneStart(&now, near);
        snprintf(notice, sizeof notice, "%s.str: that place is gone; from the start of its scene",
                 STORYNAME);
    } else {
        j = LoopRecordBefore(&now, j);
    }
    long offset = j < now.n ? now.at[j] : now.size;
    FreeRecords(&before);
    FreeRecords(&now);
    int16_t r = LoadRunning((uint32_t)offset, notice);
    return r < 0 ? -1 : 0;
}

// ------------------------------------------------------------ --at LINE

// The script line `text` (without its newline) is PS, TS or M alone: the
// head of a block that the compiler counts, whose blank line it drops.
static int16_t BlockHeadLine(const char *text) {
    return strcasecmp(text, "PS") == 0 || strcasecmp(text, "TS") == 0 || strcasecmp(text, "M") == 0;
}

// The script line is MN or VN with a label where the count goes, which the
// compiler writes as two records (MN v 1, then a GT).
static int16_t LabelJumpLine(const char *text) {
    if (strncasecmp(text, "MN ", 3) != 0 && strncasecmp(text, "VN ", 3) != 0) return 0;
    int16_t words = 1;
    const char *last = text;
    for (const char *p = text; *p != '\0'; p++)
        if (*p == ' ') {
            if (p[1] == ' ' || p[1] == '\0') return 0;
            words++;
            last = p + 1;
        }
    return (words == 3 || words == 4) && strchr("0123456789+-", *last) == NULL;
}

// A record that goes on with the same script line as the one before it: the
// compiler's piece filled without ending its line.
static int16_t Continues(const RECORDS_t *r, long i) {
    return r->bytes[r->at[i]] == STORY_PIECE_MAX && r->at[i] + (long)STORY_PIECE_MAX < r->size &&
           r->bytes[r->at[i] + STORY_PIECE_MAX] != (uint8_t)('\n' + STORY_SHIFT);
}

// The record script line `line` (from 1) of NAME.txt became; -1 when the
// script does not open or has no such line.
static long LineRecord(const RECORDS_t *r, const char *story, long line) {
    char name[16], piece[STORY_STRING_SIZE * 4];
    snprintf(name, sizeof name, "%.8s.txt", story);
    FILE *fp = dos_fopen(name, "rt");
    if (fp == NULL) return -1;
    long i = 0, at = -1, lineno = 0;
    int16_t inblock = 0;
    size_t len = 0;
    int ch;
    do {
        ch = getc(fp);
        if (ch != EOF && ch != '\n') {
            if (len + 1 < sizeof piece) piece[len++] = (char)ch;
            continue;
        }
        if (ch == EOF && len == 0) break;
        piece[len] = '\0';
        len = 0;
        if (++lineno == line) {
            at = i;
            break;
        }
        if (inblock && piece[0] == '\0') {
            inblock = 0; // the blank line that ends a block is no record
            continue;
        }
        long records = !inblock && LabelJumpLine(piece) ? 2 : 1;
        if (BlockHeadLine(piece)) inblock = 1;
        for (long k = 0; k < records && i < r->n; k++) {
            while (i < r->n && Continues(r, i))
                i++;
            i++;
        }
    } while (ch != EOF);
    fclose(fp);
    return at;
}

// The record --at names: after the label (found as GT finds it), or that
// the script line became (the nearest record before it that the main loop
// carries out). 0, or -1 when there is none.
static int16_t StartRecord(const char *story, const char *label, long line, long *offset) {
    RECORDS_t r;
    char text[STORY_STRING_SIZE];
    if (ReadStoryRecords(story, &r) < 0) return -1;
    long j = -1;
    if (label != NULL) {
        // As GT finds it: one character fewer than the label is compared.
        size_t n = strlen(label);
        n = n > 0 ? n - 1 : 0;
        for (long i = 0; i < r.n && j < 0; i++) {
            RecordText(&r, i, text);
            if (strncasecmp(text, label, n) == 0) j = i + 1;
        }
    } else {
        j = LineRecord(&r, story, line);
        if (j >= 0) j = LoopRecordBefore(&r, j);
    }
    if (j >= 0) *offset = j < r.n ? r.at[j] : r.size;
    FreeRecords(&r);
    return j < 0 ? -1 : 0;
}

int16_t AuthorStartAt(const char *where) {
    size_t digits = strspn(where, "0123456789");
    if (where[0] == '\0' || strlen(where) >= sizeof STARTLABEL) return -1;
    if (digits == strlen(where)) {
        STARTLINE = atol(where);
        if (STARTLINE < 1) return -1;
    } else {
        snprintf(STARTLABEL, sizeof STARTLABEL, "%s", where);
    }
    RELOADKEY = 1;
    return 0;
}

int16_t AuthorSet(const char *assignment) {
    char *end;
    long n = strtol(assignment, &end, 10);
    if (end == assignment || *end != '=' || n < 0 || n >= VARFILE_SIZE) return -1;
    const char *value = end + 1;
    long v = strtol(value, &end, 10);
    if (end == value || *end != '\0' || v < 0 || v > 255) return -1;
    if (SETVARS >= AUTHOR_SETS_MAX) return -2;
    SETVARNUM[SETVARS] = (uint16_t)n;
    SETVARVALUE[SETVARS] = (uint8_t)v;
    SETVARS++;
    RELOADKEY = 1;
    return 0;
}

int16_t AuthorStarting(void) {
    return STARTLABEL[0] != '\0' || STARTLINE > 0;
}

int16_t AuthorCheck(const char *story, char *why, size_t size) {
    if (!AuthorStarting()) return 0;
    if (StartRecord(story, STARTLABEL[0] != '\0' ? STARTLABEL : NULL, STARTLINE, &STARTOFFSET) == 0)
        return 0;
    if (STARTLABEL[0] != '\0')
        snprintf(why, size, "no line of %s.str begins with the label %s", story, STARTLABEL);
    else
        snprintf(why, size, "%s.txt has no line %ld, or %s.str was not compiled from it", story,
                 STARTLINE, story);
    return -1;
}

void AuthorStart(void) {
    for (int16_t i = 0; i < SETVARS; i++)
        WriteVar(VARFILE, SETVARNUM[i], SETVARVALUE[i]);
    if (STARTOFFSET < 0 || stream == NULL) return;
    // Read up to it rather than moved to, so that the reports count records
    // and lines as in a run from the start.
    char skipped[STORY_STRING_SIZE];
    while (ftell(stream) < STARTOFFSET && GetString(skipped) > 0) {
    }
    STARTOFFSET = -1; // a GT back to this story starts where it says
}
