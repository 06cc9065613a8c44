// The jumps: the story file and label of each GT, matched the way the player
// searches for them, and the records that MN and VN skip.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "compiler/check.h"
#include "compiler/labels.h"
#include "compiler/script.h"
#include "pc/dos.h"
#include "story/storyfile.h"

#define STORYNAME_MAX 8

// A story file that a GT names, with its records as the player reads them.
struct TARGET_t {
    char name[STORYNAME_MAX + 1];
    int from; // 0 neither file is there, 1 the script being compiled, 2 NAME.txt, 3 NAME.str
    COMPILE_t *script; // 1 and 2: the compilation that holds the records
    RECORD_t *records; // 3: the records read from the story file
    long n;
};

static const RECORD_t *At(const TARGET_t *t, long j) {
    return t->script != NULL ? Record(t->script, j) : j < t->n ? &t->records[j] : NULL;
}

// The records of the story file that StoryFileOpen opened, read with the
// player's own reader.
static void ReadStoryFile(TARGET_t *t) {
    long cap = 0;
    char string[STORY_STRING_SIZE];
    while (GetString(string) > 0) {
        if (t->n == cap) {
            cap = cap > 0 ? 2 * cap : 64;
            RECORD_t *grown = (RECORD_t *)realloc(t->records, (size_t)cap * sizeof(RECORD_t));
            if (grown == NULL) return;
            t->records = grown;
        }
        RECORD_t *r = &t->records[t->n++];
        memset(r, 0, sizeof *r);
        r->line = t->n;
        r->column = 1;
        strcpy(r->text, string);
    }
}

// Finds what the GT's story name opens: the script itself, another script
// beside it (what its story file will hold once compiled) or its story file.
static void LoadTarget(COMPILE_t *c, const char *name, TARGET_t *t) {
    char file[STORYNAME_MAX + 5];
    memset(t, 0, sizeof *t);
    snprintf(t->name, sizeof t->name, "%.8s", name);
    size_t own = strcspn(c->txtname, ".");
    if (strlen(name) == own && strncasecmp(name, c->txtname, own) == 0) {
        t->from = 1;
        t->script = c;
        t->n = c->nrecords;
        return;
    }
    snprintf(file, sizeof file, "%.8s.txt", name);
    FILE *fp = dos_fopen(file, "rt");
    if (fp != NULL) {
        COMPILE_t *other = (COMPILE_t *)malloc(sizeof(COMPILE_t));
        if (other != NULL) {
            CompileStart(other, NULL, file, file);
            other->encoding = c->encoding;
            CompileScript(other, fp, 0);
            DropWarnings(other); // its own compilation's business
            t->from = 2;
            t->script = other;
            t->n = other->nrecords;
        } else {
            c->nomemory = 1;
        }
        fclose(fp);
        return;
    }
    if (StoryFileOpen(name) > 0) {
        t->from = 3;
        ReadStoryFile(t);
        StoryFileClose();
    }
}

// "line 12", "line 12 of NIGHT.txt", "record 12 of NIGHT.str".
static void Where(const TARGET_t *t, const RECORD_t *r, char *dest, size_t size) {
    if (t->from == 1)
        snprintf(dest, size, _("line %ld"), r->line);
    else if (t->from == 2)
        snprintf(dest, size, _("line %ld of %s.txt"), r->line, t->name);
    else
        snprintf(dest, size, _("record %ld of %s.str"), r->line, t->name);
}

// A GT whose label is looked for.
struct JUMP_t {
    long record; // the GT's
    long line;   // where its label is written
    long column;
    int target; // its story, in the table of targets
    long label; // its number in the index
};

// The target that `name` names, found in (or added to) the table of targets,
// whose slots hold target numbers (-1 where empty) in a power of two.
static TARGET_t *TargetOf(COMPILE_t *c, const char *name, TARGET_t *targets, int *ntargets,
                          int *slot, size_t mask) {
    size_t h = 5381;
    for (const char *p = name; *p != '\0'; p++)
        h = h * 33 + (size_t)tolower((uint8_t)*p);
    size_t i = h & mask;
    for (; slot[i] >= 0; i = (i + 1) & mask)
        if (strcasecmp(targets[slot[i]].name, name) == 0) return &targets[slot[i]];
    slot[i] = *ntargets;
    TARGET_t *t = &targets[(*ntargets)++];
    LoadTarget(c, name, t);
    return t;
}

// One GT: its story file and its label. Returns 1 when its label is to be
// looked for (and fills `jump`), else 0.
static int ReadGoto(COMPILE_t *c, const RECORD_t *r, TARGET_t *targets, int *ntargets, int *slot,
                    size_t mask, LABELS_t *labels, JUMP_t *jump) {
    char word[STORY_STRING_SIZE], name[STORY_STRING_SIZE], label[STORY_STRING_SIZE];
    if (Blanks(r->text) < 1) return 0;
    GetOption(r->text, word, 2);
    long col = ColumnOf(r, WordOffset(r->text, 2));
    size_t len = strcspn(word, " ");
    if (len == 0) return 0; // an empty operand, told already
    memcpy(name, word, len);
    name[len] = '\0';
    char storyshown[64];
    ShownWord(c, name, storyshown, sizeof storyshown);
    if (len > STORYNAME_MAX) {
        Warn(c, W_STORY, r->line, col,
             "story name \"%s\" longer than 8 characters (the player shows the notice \"Story "
             "File Error\" and the story ends; use a shorter name)",
             storyshown);
        return 0;
    }
    TARGET_t *t = TargetOf(c, name, targets, ntargets, slot, mask);
    if (t->from == 0) {
        Warn(c, W_STORY, r->line, col,
             "story %s: neither %s.str nor %s.txt is beside the script (the player shows the "
             "notice \"Story File Error\" and the story ends; write and compile that story)",
             storyshown, storyshown, storyshown);
        return 0;
    }
    if (Blanks(r->text) < 2) return 0; // told with the operands
    GetOption(r->text, label, 3);
    if (label[0] == '\0') return 0;
    jump->line = r->line;
    jump->column = ColumnOf(r, WordOffset(r->text, 3));
    jump->target = (int)(t - targets);
    jump->label = LabelsAdd(labels, jump->target, label);
    if (jump->label < 0) {
        c->nomemory = 1;
        return 0;
    }
    return 1;
}

// What the player makes of the GT `jump`, told when it is not the label
// line. Returns the record of the script itself after which the player goes
// on, or -1.
static long TellGoto(COMPILE_t *c, const JUMP_t *jump, TARGET_t *targets, const LABELS_t *labels) {
    char shown[64], where[64], landed[64], there[64];
    const TARGET_t *t = &targets[jump->target];
    Shown(c, LabelsText(labels, jump->label), shown, sizeof shown);
    long land = LabelsLanding(labels, jump->label), exact = LabelsLine(labels, jump->label);
    snprintf(there, sizeof there, "%s", t->from == 1 ? _("this story") : t->name);
    if (land < 0) {
        Warn(c, W_LABEL, jump->line, jump->column,
             "label \"%s\" is in no line of %s (the player reads to the end of the file and the "
             "story ends; add the label or correct the GT)",
             shown, there);
        return -1;
    }
    RECORD_t l = *At(t, land);
    Where(t, &l, where, sizeof where);
    Shown(c, l.text, landed, sizeof landed);
    if (exact < 0)
        Warn(c, W_LABEL, jump->line, jump->column,
             "no line of %s is the label \"%s\" (the player compares one character less, "
             "without regard to case, and goes on after %s \"%s\"; add the label on a line of "
             "its own)",
             there, shown, where, landed);
    else if (exact != land) {
        char labelat[64];
        Where(t, At(t, exact), labelat, sizeof labelat);
        Warn(c, W_LABEL, jump->line, jump->column,
             "the player goes on after %s \"%s\", not after the label \"%s\" on %s (it compares "
             "one character less than the label, without regard to case, from the top of the "
             "file; make the labels differ before their last character)",
             where, landed, shown, labelat);
    }
    return t->from == 1 ? land : -1;
}

// A label of this script that a GT lands on: its record, and the first GT
// that lands there. Kept one a GT, not one a record, so that a long script's
// check takes no memory for the records no GT lands on.
typedef struct {
    long at, from;
} LANDING_t;

static int ByLabelThenGoto(const void *a, const void *b) {
    const LANDING_t *x = (const LANDING_t *)a, *y = (const LANDING_t *)b;
    if (x->at != y->at) return x->at < y->at ? -1 : 1;
    return x->from < y->from ? -1 : x->from > y->from ? 1 : 0;
}

// The first of the `n` sorted landings whose label is a record from `lo` to
// `hi`, or NULL.
static const LANDING_t *LandingIn(const LANDING_t *landings, long n, long lo, long hi) {
    long first = 0, last = n; // the first at >= lo lies in [first, last]
    while (first < last) {
        long mid = first + (last - first) / 2;
        if (landings[mid].at < lo)
            first = mid + 1;
        else
            last = mid;
    }
    return first < n && landings[first].at <= hi ? &landings[first] : NULL;
}

void CheckJumps(COMPILE_t *c, const int8_t *text) {
    long n = c->nrecords;
    long gotos = 0;
    for (long i = 0; i < n; i++) {
        const RECORD_t *r = Record(c, i);
        int16_t s = r != NULL ? FindSignature(r->text) : -1;
        if (!text[i] && s >= 0 && strcmp(SIGNATURES[s].word, "GT") == 0) gotos++;
    }
    size_t mask = 15;
    while (mask < 2 * (size_t)gotos)
        mask = 2 * mask + 1;
    LANDING_t *landings = (LANDING_t *)malloc(((size_t)gotos + 1) * sizeof(LANDING_t));
    TARGET_t *targets = (TARGET_t *)calloc((size_t)gotos + 1, sizeof(TARGET_t)); // one a story
    int *slot = (int *)malloc((mask + 1) * sizeof(int));
    JUMP_t *jumps = (JUMP_t *)malloc(((size_t)gotos + 1) * sizeof(JUMP_t));
    LABELS_t *labels = LabelsNew(gotos);
    int ntargets = 0;
    long njumps = 0;
    if (landings == NULL || targets == NULL || slot == NULL || jumps == NULL || labels == NULL) {
        c->nomemory = 1;
        free(landings);
        free(targets);
        free(slot);
        free(jumps);
        LabelsFree(labels);
        return;
    }
    for (size_t i = 0; i <= mask; i++)
        slot[i] = -1;

    // The GTs and their stories first, then every story's records once for
    // all of its labels, then what each GT makes of its label.
    for (long i = 0; i < n; i++) {
        const RECORD_t *r = Record(c, i);
        int16_t s = r != NULL ? FindSignature(r->text) : -1;
        if (text[i] || s < 0 || strcmp(SIGNATURES[s].word, "GT") != 0) continue;
        RECORD_t gt = *r; // loading a story reads other records
        jumps[njumps].record = i;
        if (ReadGoto(c, &gt, targets, &ntargets, slot, mask, labels, &jumps[njumps])) njumps++;
    }
    for (int k = 0; k < ntargets; k++)
        for (long j = 0; targets[k].from != 0 && j < targets[k].n; j++) {
            const RECORD_t *r = At(&targets[k], j);
            if (r != NULL) LabelsLook(labels, k, r->text, j);
        }
    long nlandings = 0;
    for (long g = 0; g < njumps; g++) {
        long at = TellGoto(c, &jumps[g], targets, labels);
        if (at < 0) continue;
        landings[nlandings].at = at;
        landings[nlandings++].from = jumps[g].record;
    }
    qsort(landings, (size_t)nlandings, sizeof *landings, ByLabelThenGoto);

    for (long i = 0; i < n; i++) {
        const RECORD_t *at = Record(c, i);
        if (at == NULL) break;
        RECORD_t skip = *at; // the records it skips are read meanwhile
        const RECORD_t *r = &skip;
        int16_t s = FindSignature(r->text);
        if (text[i] || s < 0 || SIGNATURES[s].word[1] != 'N' || Blanks(r->text) < 2) continue;
        char shown[64];
        long k = (int16_t)GetOptionNum(r->text, 3);
        long col = ColumnOf(r, WordOffset(r->text, 3));
        if (k <= 0) continue;
        if (i + k >= n) {
            Warn(c, W_SKIP, r->line, col,
                 "%s skips %ld records, but only %ld follow (when it skips, the story ends "
                 "there; count the records of the branch)",
                 SIGNATURES[s].word, k, n - i - 1);
            continue;
        }
        const RECORD_t *stop = Record(c, i + k + 1);
        if (stop != NULL && stop->made == MADE_JUMP) {
            // The skip takes the jump's MN v 1 and leaves its GT, which then always runs.
            long jumpline = stop->line;
            Warn(c, W_SKIP, r->line, col,
                 "%s skips %ld records and stops between the two records of the jump on line %ld "
                 "(the player skips its test and always jumps; count the jump as 2 records)",
                 SIGNATURES[s].word, k, jumpline);
        }
        if (text[i + k + 1]) {
            RECORD_t o = *Record(c, TextOwner(text, i + k + 1));
            long stop = Record(c, i + k + 1)->line;
            Warn(c, W_SKIP, r->line, col,
                 "%s skips %ld records and stops inside the lines that %s on line %ld reads (the "
                 "player then reads line %ld as a record of its own; count the records of the "
                 "branch)",
                 SIGNATURES[s].word, k, SIGNATURES[FindSignature(o.text)].word, o.line, stop);
        }
        const LANDING_t *crossed = LandingIn(landings, nlandings, i + 1, i + k);
        if (crossed != NULL) {
            RECORD_t label = *Record(c, crossed->at);
            long from = Record(c, crossed->from)->line;
            Shown(c, label.text, shown, sizeof shown);
            Warn(c, W_SKIP, r->line, col,
                 "%s skips %ld records, across the label \"%s\" on line %ld, where the GT on "
                 "line %ld goes on (a skip that runs past a label is likely miscounted; count the "
                 "records of the branch)",
                 SIGNATURES[s].word, k, shown, label.line, from);
        }
    }

    for (int k = 0; k < ntargets; k++) {
        if (targets[k].from == 2) {
            ReleaseRecords(targets[k].script);
            free(targets[k].script);
        }
        free(targets[k].records);
    }
    free(targets);
    free(slot);
    free(jumps);
    LabelsFree(labels);
    free(landings);
}
