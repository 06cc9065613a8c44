// The player's command table as the checks need it: each command word, how
// the main loop compares it, and the kinds of its operands.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "compiler/check.h"
#include "story/storyfile.h"

// In the order the main loop tries them.
const SIGNATURE_t SIGNATURES[] = {
    {"PM", 0, "i", 0, "FILE.MID"},
    {"TAS", 0, "s", 3, "slot"},
    {"TAE", 0, "s", 0, "slot"},
    {"VR", 0, "v", 0, "variable"},
    {"VW", 0, "vb", 0, "variable value"},
    {"VN", 0, "bk", 0, "v k"},
    {"GT", 0, "nl", 0, "STORY LABEL"},
    {"M", 0, "k", 1, "n"},
    {"MN", 0, "mk", 0, "v k"},
    {"CLS", 3, "", 0, ""},
    {"SM", 2, "", 0, ""},
    {"FI", 2, "", 0, ""},
    {"FO", 2, "", 0, ""},
    {"END", 3, "", 0, ""},
    {"PS", 0, "k", 1, "n"},
    {"TS", 0, "k", 1, "n"},
    {"PI", 0, "wwgbpb", 0, "x y FILE.GDF n FILE.PAL p"},
    {"SPI", 0, "gp", 0, "FILE.GDF FILE.PAL"},
    {"TPI", 0, "wwgbpbc", 0, "x y FILE.GDF n FILE.PAL p c"},
    {"TAT", 0, "sc", 3, "slot c"},
    {"FSPI", 0, "gpt", 0, "FILE.GDF FILE.PAL length"},
    {"FPI", 0, "wwgbpbt", 0, "x y FILE.GDF n FILE.PAL p length"},
    {"BAND", 0, "oc", 0, "mode c"},
};
const int16_t SIGNATURE_COUNT = (int16_t)(sizeof SIGNATURES / sizeof SIGNATURES[0]);
// Frame lines are kept out of SIGNATURES because their first word is ignored: OperandsFit checks
// only what follows it, and FindSignature must not take "F" for a command.
const SIGNATURE_t FRAME_SIGNATURE = {"F", 0, "wwgb", 0, "x y FILE.GDF n"};

// Returns an index into SIGNATURES, which WellFormed hands on to its callers. The first match
// wins, so the table's order counts.
int16_t FindSignature(const char *text) {
    char command[STORY_STRING_SIZE];
    GetCommand(text, command);
    for (int16_t i = 0; i < SIGNATURE_COUNT; i++) {
        const SIGNATURE_t *s = &SIGNATURES[i];
        // With `first` 0 the whole word must match; otherwise that many leading letters are
        // enough, so "ENDING" is found as END.
        if (s->first == 0 ? strcasecmp(command, s->word) == 0
                          : strncasecmp(command, s->word, (size_t)s->first) == 0)
            return i;
    }
    return -1;
}

int16_t Blanks(const char *text) {
    int16_t n = 0;
    for (; *text != '\0'; text++)
        if (*text == ' ') n++;
    return n;
}

// Words count from 1 and each blank ends one, so two blanks in a row enclose an empty word. In "PI
// 0 0 A.GDF" word 4 follows the third blank, at offset 6, and the result is 7. A line with too few
// words gives -1.
long WordOffset(const char *text, int16_t num) {
    if (num == 1) return 0;
    int16_t blanks = 0;
    for (long i = 0; text[i] != '\0'; i++)
        if (text[i] == ' ' && ++blanks == num - 1) return i + 1;
    return -1;
}

// Takes one sign, at least one digit and at most one blank after them: "-5 " passes, "+" and "5x"
// do not.
int16_t IsNumber(const char *word) {
    size_t i = 0, digits = 0;
    if (word[i] == '+' || word[i] == '-') i++;
    while (isdigit((unsigned char)word[i])) {
        i++;
        digits++;
    }
    if (word[i] == ' ') i++;
    return digits > 0 && word[i] == '\0';
}

void Bare(const char *word, char *dest, size_t size) {
    size_t n = strcspn(word, " \n");
    // Too long a word is cut to leave room for the terminator; size must be at least 1, or size -
    // 1 wraps round.
    if (n >= size) n = size - 1;
    memcpy(dest, word, n);
    dest[n] = '\0';
}

int16_t OperandsFit(const SIGNATURE_t *sig, const char *text) {
    char word[STORY_STRING_SIZE];
    int16_t count = (int16_t)strlen(sig->operands);
    // One blank stands before each operand, so "PS 3" fits the single kind "k", while a doubled or
    // trailing blank makes the count wrong.
    if (Blanks(text) != count) return 0;
    for (int16_t k = 0; k < count; k++) {
        GetOption(text, word, (int)(k + 2));
        if (word[0] == '\0' || word[0] == ' ') return 0;
        if (strchr(NUMBER_KINDS, sig->operands[k]) != NULL && !IsNumber(word)) return 0;
    }
    return 1;
}

int16_t WellFormed(const char *text) {
    int16_t i = FindSignature(text);
    if (i < 0) return -1;
    const SIGNATURE_t *s = &SIGNATURES[i];
    if (s->operands[0] == '\0') {
        // Commands without operands: the word alone on its line.
        size_t n = strcspn(text, "\n");
        // FindSignature may have matched on leading letters alone; comparing the length as well
        // turns away "CLSX" and "CLS 1".
        return n == strlen(s->word) && strncasecmp(text, s->word, n) == 0 ? i : -1;
    }
    return OperandsFit(s, text) ? i : -1;
}

long ColumnOf(const RECORD_t *r, long offset) {
    if (r->made != MADE_NONE) {
        // A record storycomp wrote: its operands stand for words of the line.
        int16_t last = (int16_t)(Blanks(r->text) + 1);
        // An offset of -1, from a word WordOffset did not find, fails this test and the next, and
        // Characters counts it as 0.
        if (last > 1 && offset >= WordOffset(r->text, last)) return r->tailcolumn;
        if (r->made == MADE_JUMP && offset >= WordOffset(r->text, 2)) return r->storycolumn;
        if (r->made == MADE_JUMP) return r->tailcolumn;
    }
    return r->column + Characters(r->text, offset);
}
