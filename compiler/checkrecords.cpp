// The records one by one, as the main loop meets them: the command word, the
// operands as each handler reads and narrows them, the files they name, and
// the records a command takes as its text lines or frames.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "compiler/blocks.h"
#include "compiler/check.h"
#include "pc/dos.h"
#include "story/storycaption.h"
#include "story/storyfile.h"

// What the player does when the file of a name operand is missing.
static const char *MissingFile(char kind) {
    switch (kind) {
    case 'g':
        return _("the player shows the notice \"GDF File Error\" instead of the picture");
    case 'p':
        return _("the player shows the notice \"PAL File Error\" and keeps the colours");
    default:
        return _("the player plays nothing and leaves the music as it is");
    }
}

// What is known of the files named so far in one record, for the numbers
// that pick a picture or a palette in them.
// SPI and FSPI draw a strip picture with palette 1 of its PAL file.
static int16_t StripCommand(const SIGNATURE_t *sig) {
    return strcasecmp(sig->word, "SPI") == 0 || strcasecmp(sig->word, "FSPI") == 0;
}

// A fade's length as the player reads it: digits, a decimal point and
// digits, then s (seconds, as without a unit) or r (retraces).
static int16_t IsLength(const char *word) {
    size_t i = 0, digits = 0;
    for (; isdigit((unsigned char)word[i]); i++)
        digits++;
    if (word[i] == '.')
        for (i++; isdigit((unsigned char)word[i]); i++)
            digits++;
    if (word[i] != '\0' && strchr("sSrR", word[i]) != NULL) i++;
    return digits > 0 && (word[i] == '\0' || word[i] == ' ');
}

// What is known of the files named so far in one record, for the numbers
// that pick a picture or a palette in them.
struct NAMED_t {
    // Filled after PlayerName has accepted the name, so 12 characters and the terminator at the
    // longest, which 16 bytes hold.
    char gdf[16], pal[16];
    // GdfCount and PalCount also return -1 for a file they cannot open, so that result switches
    // off the range tests in CheckByte as well.
    long pictures, palettes; // -1: not known
};

static void CheckName(COMPILE_t *c, const RECORD_t *r, long col, const char *word, char kind,
                      const SIGNATURE_t *sig, NAMED_t *named) {
    char name[NAME_SIZE];
    char shown[64];
    if (PlayerName(word, name)) {
        ShownWord(c, name, shown, sizeof shown);
        Warn(c, W_FILE, r->line, col,
             "file name \"%s\" longer than 12 characters (the player cuts it to 13 and finds no "
             "such file; use an 8.3 name)",
             shown);
        return;
    }
    // NONE is no palette but for SPI, which opens it as a file.
    if (kind == 'p' && strcasecmp(sig->word, "SPI") != 0 && strncasecmp(name, "NONE", 4) == 0) {
        named->palettes = -1;
        return;
    }
    if (!FileThere(name)) {
        ShownWord(c, name, shown, sizeof shown);
        Warn(c, W_FILE, r->line, col, "%s is not beside the script (%s; put the file there)", shown,
             MissingFile(kind));
        return;
    }
    if (kind == 'g') {
        snprintf(named->gdf, sizeof named->gdf, "%s", name);
        named->pictures = GdfCount(name);
        if (StripCommand(sig) && named->pictures >= 0 && named->pictures < 4)
            Warn(c, W_FILE, r->line, col,
                 "%s holds %ld pictures, not the 4 strips of a strip picture (the player shows "
                 "the notice \"GDF File Error\"; make it with stripconv)",
                 name, named->pictures);
    } else if (kind == 'p') {
        snprintf(named->pal, sizeof named->pal, "%s", name);
        named->palettes = PalCount(name);
        if (StripCommand(sig) && named->palettes >= 0 && named->palettes < 2)
            Warn(c, W_FILE, r->line, col,
                 "%s holds %ld palettes; SPI loads palette 1, the second (the player shows the "
                 "notice \"PAL File Error\"; make it with stripconv)",
                 name, named->palettes);
    }
}

// A number the player keeps in 8 bits: a picture, a palette, a value.
static void CheckByte(COMPILE_t *c, const RECORD_t *r, long col, long v, char after,
                      const NAMED_t *named) {
    uint8_t u = (uint8_t)v;
    const char *what = after == 'g' ? _("picture") : after == 'p' ? _("palette") : _("value");
    if (v < 0 || v > 255)
        Warn(c, W_RANGE, r->line, col,
             "%s %ld does not fit in 8 bits (the player keeps the low 8 bits and uses %u; use 0 "
             "to 255)",
             what, v, u);
    if (after == 'g' && named->pictures >= 0 && u >= named->pictures)
        Warn(c, W_FILE, r->line, col,
             "picture %u: %s holds %ld picture%s, from 0 (the player shows the notice \"GDF File "
             "Error\"; use one of them)",
             u, named->gdf, named->pictures, named->pictures == 1 ? "" : "s");
    if (after == 'p' && named->palettes >= 0 && u >= named->palettes)
        Warn(c, W_FILE, r->line, col,
             "palette %u: %s holds %ld palette%s, from 0 (the player shows the notice \"PAL File "
             "Error\" and keeps the colours; use one of them)",
             u, named->pal, named->palettes, named->palettes == 1 ? "" : "s");
}

// The count of PS, TS and M, and the skip count of MN and VN.
static void CheckCount(COMPILE_t *c, const RECORD_t *r, long col, long v, const SIGNATURE_t *sig) {
    if ((int16_t)v != v) {
        Warn(c, W_COUNT, r->line, col,
             "count %ld does not fit in 16 bits (the player uses %d; use a smaller count)", v,
             (int16_t)v);
        v = (int16_t)v;
    }
    if (sig->reads == 1 && sig->word[0] == 'M' && v <= 0)
        Warn(c, W_COUNT, r->line, col,
             "a menu of %ld entries (the player passes M over and reads the lines after it as "
             "records; give 1 entry at least)",
             v);
    else if (sig->reads == 1 && v < 0)
        Warn(c, W_COUNT, r->line, col,
             "negative count %ld (the player passes %s over and reads the lines after it as "
             "records; give the number of text lines)",
             v, sig->word);
    else if (sig->reads == 0 && v < 0)
        Warn(c, W_COUNT, r->line, col,
             "negative count %ld (the player skips nothing; count the records "
             "to skip)",
             v);
}

// MN's value against the entries of the last menu before it.
static void CheckMenuValue(COMPILE_t *c, const RECORD_t *r, long col, long v, long menu) {
    if ((int16_t)v != v) {
        Warn(c, W_RANGE, r->line, col,
             "%ld does not fit in 16 bits (the player compares %d; use a menu "
             "entry, from 0, or -1 for ESC)",
             v, (int16_t)v);
        return;
    }
    const RECORD_t *m = Record(c, menu);
    if (m == NULL) return;
    long entries = (int16_t)GetOptionNum(m->text, 2);
    if (entries > 0 && (v < -1 || v >= entries))
        Warn(c, W_RANGE, r->line, col,
             "entry %ld: the menu at line %ld has %ld entries, 0 to %ld, and -1 for ESC (the "
             "player always skips this block; use one of them)",
             v, m->line, entries, entries - 1);
}

// The operands of `r` for the command `sig`.
static void CheckOperands(COMPILE_t *c, const RECORD_t *r, const SIGNATURE_t *sig, long menu) {
    char word[STORY_STRING_SIZE], bare[STORY_STRING_SIZE];
    int16_t need = (int16_t)strlen(sig->operands), have = Blanks(r->text);
    NAMED_t named;
    memset(&named, 0, sizeof named);
    named.pictures = named.palettes = -1;

    if (have < need) {
        Warn(c, W_OPERAND, r->line, ColumnOf(r, (long)strcspn(r->text, "\n")),
             "%s needs %d operand%s (%s %s), this line has %d (the player reads the missing ones "
             "as 0 or as empty names; add them)",
             sig->word, need, need > 1 ? "s" : "", sig->word, sig->shown, have);
    } else if (have > need && need > 0) {
        // Those without operands take what follows as they please: CLS 1 clears.
        long at = WordOffset(r->text, (int16_t)(need + 2));
        GetOption(r->text, word, need + 2);
        int trailing = have == need + 1 && word[0] == '\0';
        if (!trailing) {
            ShownWord(c, r->text + at, bare, 40);
            Warn(c, W_OPERAND, r->line, ColumnOf(r, at),
                 "%s takes %d operand%s; \"%s\" and what follows are more (the player ignores "
                 "them; remove them)",
                 sig == &FRAME_SIGNATURE ? _("a frame line") : sig->word, need,
                 need != 1 ? "s" : "", bare);
        }
    }
    char before = 0;
    for (int16_t k = 0; k < need && k < have; k++) {
        char kind = sig->operands[k];
        long at = WordOffset(r->text, (int16_t)(k + 2));
        long col = ColumnOf(r, at);
        GetOption(r->text, word, k + 2);
        if (word[0] == '\0' || word[0] == ' ') {
            Warn(c, W_OPERAND, r->line, col,
                 "empty operand: two blanks in a row (the player reads it as %s; leave one blank "
                 "between operands)",
                 strchr(NUMBER_KINDS, kind) != NULL ? "0" : _("an empty name"));
            before = kind;
            continue;
        }
        if (strchr(NUMBER_KINDS, kind) != NULL) {
            long v = atol(word);
            if (!IsNumber(word)) {
                ShownWord(c, word, bare, 40);
                Warn(c, W_OPERAND, r->line, col,
                     "\"%s\" is not a number (the player reads %ld; write a "
                     "decimal number)",
                     bare, v);
            }
            switch (kind) {
            case 'w':
                if ((int16_t)v != v)
                    Warn(c, W_RANGE, r->line, col,
                         "%ld does not fit in 16 bits (the player uses %d; use "
                         "a position on the screen)",
                         v, (int16_t)v);
                break;
            case 'b':
                CheckByte(c, r, col, v, before, &named);
                break;
            case 'v':
                if (v < 0 || v > 999)
                    Warn(c, W_RANGE, r->line, col,
                         "variable %ld is none of the 1000 in QUON.SAV, 0 to 999 (the player "
                         "uses variable %u: VW makes the file longer, VR reads nothing there; "
                         "use 0 to 999)",
                         v, (uint16_t)(int16_t)v);
                break;
            case 's':
                if (v < 0 || v > 4)
                    Warn(c, W_RANGE, r->line, col,
                         "slot %ld: there are 5 slots, 0 to 4 (the player %s; use 0 to 4)", v,
                         sig->reads == 3 ? _("loads nothing and drops the 3 frame lines")
                                         : _("does nothing"));
                break;
            case 'k':
                CheckCount(c, r, col, v, sig);
                break;
            case 'm':
                CheckMenuValue(c, r, col, v, menu);
                break;
            case 'o':
                if (v < 0 || v > 2)
                    Warn(c, W_RANGE, r->line, col,
                         "band %ld is none of 0 (none), 1 (shaded) and 2 (solid) (the player "
                         "draws no band; use 0, 1 or 2)",
                         v);
                break;
            case 'c':
                if (v < 0 || v > 15)
                    Warn(c, W_RANGE, r->line, col,
                         "colour %ld is none of the 16, 0 to 15 (the player finds no pixel of it "
                         "and draws the whole picture; use 0 to 15)",
                         v);
                break;
            }
        } else if (strchr("gpi", kind) != NULL) {
            CheckName(c, r, col, word, kind, sig, &named);
        } else if (kind == 't' && !IsLength(word)) {
            ShownWord(c, word, bare, 40);
            Warn(c, W_OPERAND, r->line, col,
                 "\"%s\" is no length (the player cuts to the picture at once; write seconds, "
                 "2 or 1.5s, or retraces, 90r)",
                 bare);
        }
        before = kind;
    }
}

// A first word that the player compares by its first letters and that has
// more of them: a label FINALE fades in.
static void CheckPrefix(COMPILE_t *c, const RECORD_t *r, const SIGNATURE_t *sig) {
    char command[STORY_STRING_SIZE];
    GetCommand(r->text, command);
    size_t bare = strcspn(command, "\n"), plen = strlen(sig->word);
    char shown[64];
    ShownWord(c, command, shown, sizeof shown);
    if (bare > plen)
        Warn(c, W_LABEL_COMMAND, r->line, r->column,
             "\"%s\" begins with %s (the player carries it out as %s; start the line with "
             "other letters)",
             shown, sig->word, sig->word);
}

// 1 when `a` becomes `b` by one edit: a letter added, dropped, changed, or
// two neighbours swapped. Case does not count.
static int OneEdit(const char *a, const char *b) {
    size_t la = strlen(a), lb = strlen(b), i = 0;
    // From here on `a` is the longer one or both are equally long, so an added and a dropped
    // letter are the same case. The swapped call cannot swap again.
    if (la < lb) return OneEdit(b, a);
    if (la - lb > 1) return 0;
    // Skips what the two words share at the start; the single edit has to be at position i.
    while (i < lb && toupper((unsigned char)a[i]) == toupper((unsigned char)b[i]))
        i++;
    // Equal words give 0, so a correct command is not taken for a near miss of itself.
    if (i == lb) return la != lb; // equal, or one letter added at the end
    // The extra letter is a[i], so what follows it must equal the rest of `b`: TRAS and TAS part
    // at 1, and AS matches AS.
    if (la > lb) return strcasecmp(a + i + 1, b + i) == 0;
    // Both have the same length here: first try a changed letter, with the rest after it equal.
    if (strcasecmp(a + i + 1, b + i + 1) == 0) return 1;
    // Then two neighbours swapped: TSA and TAS part at 1, the two letters match crosswise and
    // nothing is left after them. The bound on i + 1 keeps both reads inside the words.
    return i + 1 < la && toupper((unsigned char)a[i]) == toupper((unsigned char)b[i + 1]) &&
           toupper((unsigned char)a[i + 1]) == toupper((unsigned char)b[i]) &&
           strcasecmp(a + i + 2, b + i + 2) == 0;
}

// What the player does with a line whose command word it does not know,
// when the line is most likely a command gone wrong. Labels and comments
// may be any text, so only near misses are reported.
static void CheckUnknown(COMPILE_t *c, const RECORD_t *r) {
    char command[STORY_STRING_SIZE], copy[STORY_STRING_SIZE];
    GetCommand(r->text, command);
    command[strcspn(command, "\n")] = '\0';
    size_t len = strlen(command);

    if (r->text[0] == ' ' || r->text[0] == '\t') {
        // A command indented: the command word the player sees is empty or
        // begins with the tab, and matches nothing.
        size_t skip = strspn(r->text, " \t");
        strcpy(copy, r->text + skip);
        for (char *p = copy; *p != '\0'; p++)
            if (*p == '\t') *p = ' ';
        int16_t s = WellFormed(copy);
        if (s < 0 && (BlockHead(copy) || LabelJump(copy)))
            for (int16_t k = 0; k < SIGNATURE_COUNT && s < 0; k++) {
                size_t wl = strlen(SIGNATURES[k].word);
                if (strncasecmp(copy, SIGNATURES[k].word, wl) == 0 && strchr(" \n", copy[wl]))
                    s = k;
            }
        size_t tabs = 0;
        for (size_t k = 0; k < skip; k++)
            tabs += r->text[k] == '\t';
        const char *what = tabs == 0      ? (skip == 1 ? "a blank" : "blanks")
                           : tabs == skip ? (skip == 1 ? "a tab" : "tabs")
                                          : "blanks and tabs";
        if (s >= 0)
            Warn(c, W_INDENT, r->line, r->column,
                 "line begins with %s (the player passes it over instead of carrying out "
                 "%s; remove %s)",
                 what, SIGNATURES[s].word, skip == 1 ? (tabs ? "the tab" : "the blank") : "them");
        return;
    }
    if (strchr(command, '\t') != NULL) {
        strcpy(copy, r->text);
        for (char *p = copy; *p != '\0'; p++)
            if (*p == '\t') *p = ' ';
        int16_t s = WellFormed(copy);
        if (s >= 0)
            Warn(c, W_TAB, r->line, ColumnOf(r, (long)strcspn(r->text, "\t")),
                 "tab between the words (the player parts words at blanks only and passes the "
                 "line over instead of carrying out %s; use a blank)",
                 SIGNATURES[s].word);
        return;
    }

    const SIGNATURE_t *guess[4];
    int nguess = 0;
    int operands = Blanks(r->text) > 0;
    for (int16_t i = 0; i < SIGNATURE_COUNT && nguess < 4; i++) {
        const SIGNATURE_t *s = &SIGNATURES[i];
        size_t wl = strlen(s->word);
        if (s->operands[0] == '\0') {
            // Those compared by their first letters already match every longer word.
            if (operands || len < 2) continue;
            if (wl == 3 ? OneEdit(command, s->word)
                        : len == 2 && toupper((unsigned char)command[0]) == s->word[1] &&
                              toupper((unsigned char)command[1]) == s->word[0])
                guess[nguess++] = s;
            continue;
        }
        if (!operands) {
            if (strcasecmp(command, s->word) == 0) {
                Warn(c, W_COMMAND, r->line, r->column,
                     "%s without its operands (the player passes the line over; write %s %s%s)",
                     s->word, s->word, s->shown,
                     s->reads == 1 ? ", or its lines right after it, up to a blank line" : "");
                return;
            }
            size_t d = wl;
            while (d < len && isdigit((unsigned char)command[d]))
                d++;
            if (len > wl && d == len && strncasecmp(command, s->word, wl) == 0 &&
                strlen(s->operands) == 1 && strchr("ksv", s->operands[0]) != NULL) {
                Warn(c, W_COMMAND, r->line, ColumnOf(r, (long)wl),
                     "no blank between %s and %s (the player passes the line over; write %s %s)",
                     s->word, command + wl, s->word, command + wl);
                return;
            }
            continue;
        }
        int near = OneEdit(command, s->word);
        if (!near && len > wl && strncasecmp(command, s->word, wl) == 0) {
            near = 1;
            for (size_t k = wl; k < len; k++)
                if (!isalpha((unsigned char)command[k])) near = 0;
        }
        if (near && OperandsFit(s, r->text)) guess[nguess++] = s;
    }
    if (nguess == 0) return;

    char also[96] = "";
    const SIGNATURE_t *first = guess[0];
    if (first->reads == 1) {
        long n = GetOptionNum(r->text, 2);
        if (n == 1)
            snprintf(also, sizeof also, "%s",
                     _(", and reads the line after it as a record of its own"));
        else if (n > 1)
            snprintf(also, sizeof also,
                     _(", and reads the %ld lines after it as records of their "
                       "own"),
                     n);
    } else if (first->reads == 3) {
        snprintf(also, sizeof also, "%s", _(", and reads the 3 frame lines after it as records"));
    }
    char shown[64];
    ShownWord(c, command, shown, sizeof shown);
    Warn(c, W_COMMAND, r->line, r->column,
         "\"%s\" is no command (the player passes the line over%s; did "
         "you mean %s%s%s%s%s?)",
         shown, also, guess[0]->word, nguess > 1 ? _(" or ") : "", nguess > 1 ? guess[1]->word : "",
         nguess > 2 ? _(" or ") : "", nguess > 2 ? guess[2]->word : "");
}

// The records a PS, TS, M or TAS at `i` reads after it.
static void CheckFollowing(COMPILE_t *c, long i, const SIGNATURE_t *sig, long follow,
                           int8_t *text) {
    // A copy: the lines after it are read meanwhile.
    RECORD_t command = *Record(c, i);
    const RECORD_t *r = &command;
    long col = ColumnOf(r, WordOffset(r->text, 2));
    long have = c->nrecords - i - 1;
    const char *what = sig->reads == 3       ? _("frame lines")
                       : sig->word[0] == 'M' ? _("entries")
                                             : _("text lines");
    if (follow > have)
        Warn(c, W_COUNT, r->line, col,
             "%s reads %ld %s, but only %ld line%s follow%s (the player reads empty ones past the "
             "end of the file and the story ends there; check the count)",
             sig->word, follow, what, have, have == 1 ? "" : "s", have == 1 ? "s" : "");
    int told = 0;
    for (long j = i + 1; j <= i + follow && j < c->nrecords; j++) {
        const RECORD_t *t = Record(c, j);
        if (t == NULL) break;
        text[j] = 1;
        int16_t s = WellFormed(t->text);
        if (sig->reads == 3) {
            if (s >= 0 && !told) {
                Warn(c, W_FRAME, t->line, t->column,
                     "%s is read as frame %ld of the %s at line %ld (the player does not carry "
                     "it out; give %s 3 frame lines \"F x y FILE.GDF n\")",
                     SIGNATURES[s].word, j - i - 1, sig->word, r->line, sig->word);
                told = 1;
            } else if (s < 0) {
                CheckOperands(c, t, &FRAME_SIGNATURE, -1);
            }
            continue;
        }
        CheckTextLine(c, t);
        if (s >= 0 && !told) {
            char shown[64];
            Shown(c, t->text, shown, sizeof shown);
            Warn(c, W_COUNT, r->line, col,
                 "the %ld %s of this %s include line %ld \"%s\", a command (the player shows it "
                 "as text and does not carry it out; %s)",
                 follow, what, sig->word, t->line, shown,
                 r->made == MADE_COUNT ? "end the block with a blank line before it"
                                       : "check the count");
            told = 1;
        }
    }
}

// Finds the command that reads record j by going back to the nearest unmarked record. That works
// because CheckFollowing marks an unbroken run straight after the command: if record 4 reads three
// lines, 5 to 7 are marked and each leads back to 4. An unmarked record is its own owner.
long TextOwner(const int8_t *text, long j) {
    while (j > 0 && text[j])
        j--;
    return j;
}

// A line that reads like text an author meant to show, not a label or a
// comment: words with a blank between them, beginning with a letter, a
// digit, Hangul, a quote or a "$" code. Labels are one word.
static int TextLike(const char *text) {
    size_t n = strcspn(text, "\n");
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        n--;
    uint8_t first = (uint8_t)text[0];
    size_t at;
    if (n == 0 || FindSignature(text) >= 0 || CaptionOf(text, &at) >= 0) return 0;
    if (!(first >= 0x80 || isalnum(first) || first == '"' || first == '\'' || first == '$'))
        return 0;
    return memchr(text, ' ', n) != NULL;
}

// The record after a message's last line or a menu's last entry, when it
// reads like one more of them: the player passes it over and it is lost.
static void CheckLostText(COMPILE_t *c, long i, const SIGNATURE_t *sig, long follow) {
    const RECORD_t *after = Record(c, i + follow + 1);
    if (after == NULL || !TextLike(after->text) || after->continued) return;
    RECORD_t lost = *after;
    RECORD_t last = *Record(c, i + follow);
    const RECORD_t *head = Record(c, i);
    int block = head->made == MADE_COUNT;
    long headline = head->line;
    char lostshown[64], lastshown[64];
    Shown(c, lost.text, lostshown, sizeof lostshown);
    Shown(c, last.text, lastshown, sizeof lastshown);
    const char *what = sig->word[0] == 'M' ? "entry" : "text line";
    Warn(c, W_LOST_TEXT, lost.line, lost.column,
         "\"%s\" comes after the last %s of the %s at line %ld, line %ld \"%s\", and is no "
         "command (the player passes it over and it is never shown; %s)",
         lostshown, what, sig->word, headline, last.line, lastshown,
         block ? "join it to the block, without the blank line, or begin a message before it"
               : "count it in, or begin a message before it");
}

// A caption of the story's own (TITLE, OPENING, CLOSING): read by the player
// only before the first command, and shown up to the screen's edge.
static void CheckCaption(COMPILE_t *c, const RECORD_t *r, int kind, size_t at, int late) {
    if (late) {
        Warn(c, W_CAPTION, r->line, r->column,
             "%s after the story's first command (the player takes its title and captions only "
             "from the lines before the first command and passes this one over; move it to the "
             "top)",
             CAPTION_WORDS[kind]);
        return;
    }
    long columns = (long)strcspn(r->text + at, "\n");
    if (columns > CAPTION_COLUMNS)
        Warn(c, W_CAPTION, r->line, r->column,
             "caption of %ld columns (the player shows its first %d, up to the screen's edge; "
             "shorten it)",
             columns, CAPTION_COLUMNS);
}

// A record whose last operand would lose its last character for want of the
// newline: only the script's last line can be one.
static void CheckLastLine(COMPILE_t *c, const int8_t *text) {
    const RECORD_t *at = Record(c, c->nrecords - 1);
    if (at == NULL) return;
    RECORD_t record = *at;
    const RECORD_t *r = &record;
    if (r->newline || strlen(r->text) >= STORY_RECORD_TEXT) return;
    if (text[c->nrecords - 1]) {
        // A text line shows whole; a frame line's last operand is read.
        const RECORD_t *o = Record(c, TextOwner(text, c->nrecords - 1));
        int16_t s = o != NULL ? FindSignature(o->text) : -1;
        if (s < 0 || SIGNATURES[s].reads != 3) return;
    }
    if (Blanks(r->text) == 0) {
        int16_t s = text[c->nrecords - 1] ? -1 : FindSignature(r->text);
        if (s >= 0 && SIGNATURES[s].first > 0)
            Warn(c, W_NEWLINE, r->line, ColumnOf(r, (long)strlen(r->text)),
                 "no newline at the end of the last line (the player carries out %s, but a line "
                 "added after it joins this one and %s swallows it; end the line with a newline)",
                 SIGNATURES[s].word, SIGNATURES[s].word);
        return;
    }
    char word[STORY_STRING_SIZE], shown[64];
    GetOption(r->text, word, Blanks(r->text) + 1);
    Shown(c, word, shown, sizeof shown);
    Warn(c, W_NEWLINE, r->line, ColumnOf(r, (long)strlen(r->text)),
         "no newline at the end of the last line (the player drops the last character of the "
         "last operand and reads \"%s\"; end the line with a newline)",
         shown);
}

void CheckRecords(COMPILE_t *c) {
    int8_t *text = (int8_t *)calloc((size_t)c->nrecords + 1, 1);
    long menu = -1;      // the last M met
    int commandseen = 0; // captions count only before it
    if (text == NULL) {
        c->nomemory = 1;
        return;
    }
    for (long i = 0; i < c->nrecords;) {
        const RECORD_t *at = Record(c, i);
        if (at == NULL) break;
        RECORD_t record = *at; // others are read while it is checked
        const RECORD_t *r = &record;
        int16_t s = FindSignature(r->text);
        size_t capat;
        int cap = s < 0 ? CaptionOf(r->text, &capat) : -1;
        if (cap >= 0) {
            CheckCaption(c, r, cap, capat, commandseen);
            i++;
            continue;
        }
        if (s < 0) {
            CheckUnknown(c, r);
            i++;
            continue;
        }
        commandseen = 1;
        const SIGNATURE_t *sig = &SIGNATURES[s];
        if (sig->first > 0) CheckPrefix(c, r, sig);
        CheckOperands(c, r, sig, menu);

        long follow = 0;
        if (sig->reads == 1) {
            int16_t n = (int16_t)GetOptionNum(r->text, 2);
            // PS 0 shows an empty message; M 0 is passed over.
            follow = n > 0 ? n : 0;
        } else if (sig->reads == 3) {
            follow = 3;
        }
        if (sig->reads == 1 && sig->word[0] == 'M') menu = i;
        if (follow > 0) CheckFollowing(c, i, sig, follow, text);
        if (follow > 0 && sig->reads == 1) CheckLostText(c, i, sig, follow);
        i += 1 + follow;
    }
    CheckJumps(c, text);
    CheckScene(c, text);
    CheckLastLine(c, text);
    free(text);
}
