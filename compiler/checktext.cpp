// The text lines of messages and menus: the characters the player cannot
// draw (they come out as blank cells) and the "$" codes of talk animations.
#include <cstring>

#include "compiler/check.h"
#include "compiler/johab.h"
#include "pc/dos.h"

void Shown(const COMPILE_t *c, const char *text, char *dest, size_t size) {
    char cut[STORY_STRING_SIZE];
    size_t n = strcspn(text, "\n");
    // Shortened at a character boundary, so that the conversion still works.
    size_t keep = 0;
    for (size_t i = 0; i < n && i < 32;) {
        size_t step = (uint8_t)text[i] >= 0x80 && i + 1 < n ? 2 : 1;
        if (i + step > 32) break;
        i += step;
        keep = i;
    }
    memcpy(cut, text, keep);
    cut[keep] = '\0';
    if (keep < n) strcat(cut, "...");
    // The story's text is Johab, whatever the script was written in: shown in
    // UTF-8, as the terminal reads it. Plain ASCII stays as it is (Johab has
    // the won sign where ASCII has the backslash).
    int ascii = 1;
    for (size_t i = 0; cut[i] != '\0'; i++)
        if ((uint8_t)cut[i] >= 0x80) ascii = 0;
    if (ascii || c->u8script || JohabToUtf8(cut, dest, size) < 0) snprintf(dest, size, "%s", cut);
}

void ShownWord(const COMPILE_t *c, const char *word, char *dest, size_t size) {
    char bare[STORY_STRING_SIZE];
    Bare(word, bare, sizeof bare);
    Shown(c, bare, dest, size);
}

// What the player draws for the two-byte code c1 c2.
enum { DRAWN, HANJA, NOCODE };

// A Johab syllable: three 5-bit fields, each a jamo or a fill.
static int JohabSyllable(uint8_t c1, uint8_t c2) {
    int initial = (c1 >> 2) & 0x1F;
    int vowel = ((c1 & 0x03) << 3) | (c2 >> 5);
    int final = c2 & 0x1F;
    int vowelok = (vowel >= 2 && vowel <= 7) || (vowel >= 10 && vowel <= 15) ||
                  (vowel >= 18 && vowel <= 23) || (vowel >= 26 && vowel <= 29);
    return initial >= 1 && initial <= 20 && vowelok && final >= 1 && final <= 29 && final != 18;
}

static int RowPosition(uint8_t c2) {
    return (c2 >= 0x31 && c2 <= 0x7E) || (c2 >= 0x91 && c2 <= 0xFE);
}

static int Drawn(uint8_t c1, uint8_t c2) {
    if (c1 >= 0x84 && c1 <= 0xD3) return JohabSyllable(c1, c2) ? DRAWN : NOCODE;
    if (c1 == 0xD4) return c2 >= 0x80 ? DRAWN : NOCODE; // the library's graphics characters
    if (c1 >= 0xD9 && c1 <= 0xDE)
        // Symbols: the cells KS X 1001 leaves empty are empty in the font too.
        return RowPosition(c2) && JohabAssigned(c1, c2) != 0 ? DRAWN : NOCODE;
    if (c1 >= 0xE0 && c1 <= 0xF9) return RowPosition(c2) ? HANJA : NOCODE;
    return NOCODE;
}

void CheckTextLine(COMPILE_t *c, const RECORD_t *r) {
    const char *t = r->text;
    size_t len = strlen(t);
    long blanks = 0, firstat = 0;
    int firstkind = DRAWN;
    uint8_t b1 = 0, b2 = 0;

    for (size_t j = 0; j < len; j++) {
        uint8_t b = (uint8_t)t[j];
        if (b == '$') {
            char nx = t[j + 1];
            long col = ColumnOf(r, (long)j);
            if (nx >= '5' && nx <= '9')
                Warn(c, W_DOLLAR, r->line, col,
                     "$%c: there are 5 talk animations, 0 to 4 (the player does nothing and shows "
                     "neither character; use $0 to $4)",
                     nx);
            else if (nx == '\n' || nx == '\0')
                Warn(c, W_DOLLAR, r->line, col,
                     "$ at the end of the line (the player switches talk animation 0; a $ cannot "
                     "be shown, write $0 to $4 for an animation)");
            else if (nx < '0' || nx > '9')
                Warn(c, W_DOLLAR, r->line, col,
                     "$ followed by '%c' (the player switches talk animation 0 and does not show "
                     "the '%c'; a $ cannot be shown, write $0 to $4 for an animation)",
                     (uint8_t)nx < 0x80 ? nx : '?', (uint8_t)nx < 0x80 ? nx : '?');
            if (nx != '\0') j++;
            continue;
        }
        if (b < 0x80 || j + 1 >= len) continue;
        uint8_t b2here = (uint8_t)t[j + 1];
        int kind = c->u8script ? DRAWN : Drawn(b, b2here);
        if (kind != DRAWN) {
            if (blanks++ == 0) {
                firstat = ColumnOf(r, (long)j);
                firstkind = kind;
                b1 = b;
                b2 = b2here;
            }
        }
        j++;
    }
    if (blanks == 0) return;
    char more[48] = "";
    if (blanks > 1) snprintf(more, sizeof more, _(" (and %ld more on this line)"), blanks - 1);
    if (firstkind == HANJA)
        Warn(c, W_GLYPH, r->line, firstat,
             "Hanja%s (the player has no Hanja font and draws a blank cell; write it in Hangul)",
             more);
    else
        Warn(c, W_GLYPH, r->line, firstat,
             "bytes 0x%02X 0x%02X are no character the player can draw%s (it draws a blank "
             "cell; write another character)",
             b1, b2, more);
}
