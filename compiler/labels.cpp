// The label index: each label's three keys (the bytes the player compares
// case-blind, the label's bytes, its bytes case-blind) in one hash table, and
// each record looked up once for every prefix length some label compares.
// Folding goes through tolower, the table strncasecmp compares with, and
// every hit is confirmed with the player's own comparison.
#include "compiler/labels.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "story/story_format.h"

enum { KEY_PREFIX, KEY_EXACT, KEY_FOLDED, KEY_KINDS };

struct KEY_t {
    int story, kind;
    size_t len;       // bytes compared
    uint64_t hash;    // of those bytes, folded for KEY_PREFIX and KEY_FOLDED
    const char *text; // the first label that has the key
    long found;       // the first record given that matches, or -1
};

struct LABELS_t {
    long most, nlabels, nkeys;
    char (*texts)[STORY_RECORD_TEXT + 1];
    long (*keys)[KEY_KINDS]; // per label, its key of each kind
    KEY_t *key;
    long *slot; // key numbers, -1 where empty; a power of two of them
    size_t mask;
    char prefix[STORY_RECORD_TEXT + 1]; // 1 where some label compares that many bytes
};

static const uint64_t HASH_START = 14695981039346656037ull, HASH_STEP = 1099511628211ull;

static uint64_t Step(uint64_t h, uint8_t b) {
    return (h ^ b) * HASH_STEP;
}

static uint64_t Hash(const char *s, size_t n, int folded) {
    uint64_t h = HASH_START;
    for (size_t i = 0; i < n; i++)
        h = Step(h, folded ? (uint8_t)tolower((uint8_t)s[i]) : (uint8_t)s[i]);
    return h;
}

static size_t SlotOf(const LABELS_t *x, int story, int kind, size_t len, uint64_t hash) {
    uint64_t h = hash ^ ((uint64_t)story * 0x9E3779B97F4A7C15ull) ^ ((uint64_t)kind << 56) ^
                 ((uint64_t)len << 40);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return (size_t)h & x->mask;
}

static int Same(const KEY_t *k, int story, int kind, size_t len, uint64_t hash, const char *s) {
    if (k->story != story || k->kind != kind || k->len != len || k->hash != hash) return 0;
    return kind == KEY_EXACT ? memcmp(k->text, s, len) == 0 : strncasecmp(k->text, s, len) == 0;
}

// The key that `s` (at least `len` bytes) has, or -1.
static long Find(const LABELS_t *x, int story, int kind, size_t len, uint64_t hash, const char *s) {
    for (size_t i = SlotOf(x, story, kind, len, hash);; i = (i + 1) & x->mask) {
        long k = x->slot[i];
        if (k < 0) return -1;
        if (Same(&x->key[k], story, kind, len, hash, s)) return k;
    }
}

static long KeyOf(LABELS_t *x, int story, int kind, size_t len, const char *s) {
    uint64_t hash = Hash(s, len, kind != KEY_EXACT);
    size_t i = SlotOf(x, story, kind, len, hash);
    for (;; i = (i + 1) & x->mask) {
        long k = x->slot[i];
        if (k < 0) break;
        if (Same(&x->key[k], story, kind, len, hash, s)) return k;
    }
    KEY_t *k = &x->key[x->nkeys];
    k->story = story;
    k->kind = kind;
    k->len = len;
    k->hash = hash;
    k->text = s;
    k->found = -1;
    x->slot[i] = x->nkeys;
    return x->nkeys++;
}

LABELS_t *LabelsNew(long most) {
    LABELS_t *x = (LABELS_t *)calloc(1, sizeof(LABELS_t));
    if (x == NULL) return NULL;
    size_t slots = 16;
    while (slots < 2 * (size_t)(most > 0 ? most : 1) * KEY_KINDS)
        slots *= 2;
    x->most = most;
    x->mask = slots - 1;
    x->texts = (char(*)[STORY_RECORD_TEXT + 1]) malloc((size_t)(most + 1) * sizeof *x->texts);
    x->keys = (long(*)[KEY_KINDS])malloc((size_t)(most + 1) * sizeof *x->keys);
    x->key = (KEY_t *)malloc((size_t)(most + 1) * KEY_KINDS * sizeof(KEY_t));
    x->slot = (long *)malloc(slots * sizeof(long));
    if (x->texts == NULL || x->keys == NULL || x->key == NULL || x->slot == NULL) {
        LabelsFree(x);
        return NULL;
    }
    for (size_t i = 0; i < slots; i++)
        x->slot[i] = -1;
    return x;
}

void LabelsFree(LABELS_t *x) {
    if (x == NULL) return;
    free(x->texts);
    free(x->keys);
    free(x->key);
    free(x->slot);
    free(x);
}

long LabelsAdd(LABELS_t *x, int story, const char *label) {
    size_t n = strlen(label);
    if (x->nlabels >= x->most || n > STORY_RECORD_TEXT) return -1;
    long k = x->nlabels++;
    char *s = x->texts[k];
    memcpy(s, label, n + 1);
    // The player compares one character fewer than the label.
    size_t compared = n > 0 ? n - 1 : 0;
    x->prefix[compared] = 1;
    x->keys[k][KEY_PREFIX] = KeyOf(x, story, KEY_PREFIX, compared, s);
    x->keys[k][KEY_EXACT] = KeyOf(x, story, KEY_EXACT, n, s);
    x->keys[k][KEY_FOLDED] = KeyOf(x, story, KEY_FOLDED, n, s);
    return k;
}

static void Hit(LABELS_t *x, int story, int kind, size_t len, uint64_t hash, const char *s,
                long j) {
    long k = Find(x, story, kind, len, hash, s);
    if (k >= 0 && x->key[k].found < 0) x->key[k].found = j;
}

void LabelsLook(LABELS_t *x, int story, const char *text, long j) {
    size_t len = strlen(text), line = strcspn(text, "\n");
    uint64_t folded = HASH_START, same = HASH_START;
    for (size_t i = 0;; i++) {
        // `folded` and `same` are the hashes of the first i bytes here.
        if (i <= STORY_RECORD_TEXT && x->prefix[i]) Hit(x, story, KEY_PREFIX, i, folded, text, j);
        if (i == line) {
            Hit(x, story, KEY_EXACT, i, same, text, j);
            Hit(x, story, KEY_FOLDED, i, folded, text, j);
        }
        if (i == len) break;
        folded = Step(folded, (uint8_t)tolower((uint8_t)text[i]));
        same = Step(same, (uint8_t)text[i]);
    }
}

const char *LabelsText(const LABELS_t *x, long k) {
    return x->texts[k];
}

long LabelsLanding(const LABELS_t *x, long k) {
    return x->key[x->keys[k][KEY_PREFIX]].found;
}

long LabelsLine(const LABELS_t *x, long k) {
    long exact = x->key[x->keys[k][KEY_EXACT]].found;
    return exact >= 0 ? exact : x->key[x->keys[k][KEY_FOLDED]].found;
}
