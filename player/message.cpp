// The message window: story text four lines at a time over the bottom of the
// screen, drawn character by character over the picture, with the talk
// animations stepping meanwhile and the screen under the text put back after
// every page.
#include <cstdlib>
#include <cstring>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"
#include "screen/screen.h"

#define MESSAGE_ROWS 90    // the area is the bottom 91 pixel rows
#define MESSAGE_LINES 4    // lines a page
#define ANIMATE_STEP 0.2   // seconds between two animation steps at most
#define CHARACTER_WAIT 0.1 // seconds before each character of a TS message

// The BIOS tick count (18.2 a second), read without waiting. clock() takes a
// reading equal to the last one for a poll that found nothing new and lets
// time pass; here the clock is only looked at, once for every character.
static uint32_t Ticks(void) {
    disable();
    uint32_t t = (uint32_t)peek(0x40, 0x6C) | (uint32_t)peek(0x40, 0x6E) << 16;
    enable();
    return t;
}

static double Elapsed(uint32_t since, uint32_t now) {
    return (double)(uint32_t)(now - since) / CLK_TCK;
}

MESSAGEUNDER_t MESSAGEUNDER;
int16_t MESSAGEBAND = BAND_NONE;
int16_t MESSAGEBANDCOLOUR = 0;

// The band behind the four text rows, a few pixels round them, inside the
// area the message puts back.
static void Band(int16_t top) {
    if (MESSAGEBAND == BAND_NONE) return;
    int16_t y1 = (int16_t)((top - 1) * _CW->linespace - 4);
    int16_t y2 = (int16_t)((top - 1 + MESSAGE_LINES) * _CW->linespace + 3);
    if (y1 < _pymax - MESSAGE_ROWS) y1 = (int16_t)(_pymax - MESSAGE_ROWS);
    if (y2 > _pymax) y2 = _pymax;
    DrawBand(4, y1, (int16_t)(_pxmax - 4), y2, MESSAGEBAND, MESSAGEBANDCOLOUR);
}

void BandMenu(const char *src) {
    int16_t mode = (int16_t)GetOptionNum(src, 2);
    MESSAGEBAND = mode == BAND_SHADED || mode == BAND_SOLID ? mode : BAND_NONE;
    MESSAGEBANDCOLOUR = (int16_t)(GetOptionNum(src, 3) & 15);
}

// The page's text as drawn (the talk marks are not), told to the platform for
// readers who do not see the screen once the page is complete.
#define PAGE_TEXT_MAX 128
static char PAGETEXT[MESSAGE_LINES][PAGE_TEXT_MAX];
static int16_t PAGELINES = 0;

static void PageLineBegins(int16_t line) {
    PAGETEXT[line][0] = '\0';
    PAGELINES = (int16_t)(line + 1);
}

static void PageTextAdds(int16_t line, char c) {
    size_t n = strlen(PAGETEXT[line]);
    if (n + 1 >= PAGE_TEXT_MAX) return;
    PAGETEXT[line][n] = c;
    PAGETEXT[line][n + 1] = '\0';
}

static void TellPage(void) {
    const char *lines[MESSAGE_LINES];
    for (int16_t i = 0; i < PAGELINES; i++)
        lines[i] = PAGETEXT[i];
    struct dos_shown_t shown = {SHOWN_PAGE, PAGELINES, 0, lines};
    dos_shown(&shown);
}

// The page prompt, then any key, then the screen under the text comes back.
// The platform is told that this wait is a page and how much text it shows.
// F5 and F9 are not keys of the page, and ESC opens the reader's menu, after
// which the page waits again. PAGE_LOAD when a load now waits (the message is
// left as it is), PAGE_ENDED when the reader ended the story in the menu.
#define PAGE_TURNED 0
#define PAGE_LOAD 1
#define PAGE_ENDED 2
// A page's place: the story file, the record of its message and which page
// of the message it is, made one number (FNV-1a), never 0.
static uint32_t PagePlace(int16_t page) {
    uint32_t h = 2166136261u;
    uint8_t bytes[6] = {(uint8_t)RECORDPOS,
                        (uint8_t)(RECORDPOS >> 8),
                        (uint8_t)(RECORDPOS >> 16),
                        (uint8_t)(RECORDPOS >> 24),
                        (uint8_t)page,
                        (uint8_t)(page >> 8)};
    for (const char *p = STORYNAME; *p; p++)
        h = (h ^ (uint8_t)(*p >= 'a' && *p <= 'z' ? *p - 32 : *p)) * 16777619u;
    for (int i = 0; i < 6; i++)
        h = (h ^ bytes[i]) * 16777619u;
    return h != 0 ? h : 1;
}

static int16_t PagePrompt(const unsigned char *buffer, int16_t shown, int16_t page) {
    hprintfpxy((int16_t)(_pxmax - 30), (int16_t)(_pymax - 30), "\xD4\xFA");
    TellPage();
    struct dos_prompt_t prompt = {PROMPT_PAGE, shown, 0, 0, 0, 0, 0, 0, 0, 0, PagePlace(page)};
    int16_t quick;
    TellPromptState();
    dos_prompt(&prompt);
    for (;;) {
        int16_t key = getxch();
        if (key == KEY_ESC) {
            int16_t ended = UserMenu() < 0;
            if (ended || LOADPENDING) {
                dos_prompt(NULL);
                return ended ? PAGE_ENDED : PAGE_LOAD;
            }
            TellPromptState();
            dos_prompt(&prompt); // the same page waits again
            continue;
        }
        quick = QuickKey(key);
        if (quick <= 0) break;
    }
    dos_prompt(NULL);
    if (quick < 0) return PAGE_LOAD;
    hputimage(0, (int16_t)(_pymax - MESSAGE_ROWS), buffer);
    return PAGE_TURNED;
}

// The typing delay of a TS message. Any key but ESC ends it at once; ESC opens
// the reader's menu, and ending the story there ends the program at once: the
// reader's choice, so with status 0. Waiting
// for a key lets the time pass. 1 when a load chosen in the menu now waits.
static int16_t CharacterWait(uint32_t start2, double delay) {
    for (;;) {
        if (kbhit()) {
            int key = getch();
            if (key == KEY_ESC) {
                if (UserMenu() < 0) {
                    StopMusic();
                    exit(0);
                }
                if (LOADPENDING) return 1;
            } else {
                // A key without a character comes as 0 and its scan code: one key.
                if (key == 0 && kbhit()) getch();
                return 0;
            }
        }
        if (Elapsed(start2, Ticks()) >= delay) return 0;
    }
}

// What a save made during the message keeps of the time before it.
static void MessageBegins(const unsigned char *buffer, int16_t backcolor) {
    MESSAGEUNDER.buffer = buffer;
    MESSAGEUNDER.page = 0;
    MESSAGEUNDER.top = (int16_t)(_pymax - MESSAGE_ROWS);
    MESSAGEUNDER.forecolor = _CW->forecolor;
    MESSAGEUNDER.backcolor = backcolor;
    for (int i = 0; i < TALKANI_SLOTS; i++) {
        MESSAGEUNDER.num[i] = TALKANINUM[i];
        MESSAGEUNDER.state[i] = TALKANISTATE[i];
    }
}

static void MessageEnds(unsigned char *buffer) {
    MESSAGEUNDER.buffer = NULL;
    farfree(buffer);
}

// "$" and the byte after it, taken alone as a slot number (a non-digit is 0),
// switch that slot's animation and draw nothing. The index of the mark's last
// byte: "$" as the line's last byte takes nothing after it.
static size_t TalkMark(const char *text, size_t j) {
    char digit[2] = {text[j + 1], '\0'};
    TalkAniOn((int16_t)atol(digit));
    return text[j + 1] != '\0' ? j + 1 : j;
}

// The page a load went on at, or the message's last page when it has fewer
// (its story file changed since the save).
static int16_t FirstPage(int16_t max) {
    int16_t last = max > 0 ? (int16_t)((max - 1) / MESSAGE_LINES) : 0;
    int16_t first = LOADPAGE;
    LOADPAGE = 0;
    return first < 0 ? 0 : first > last ? last : first;
}

void Message(char **message, int16_t max, int16_t wait) {
    uint32_t start = Ticks();
    // The reader may have the typing slower or faster than the system's.
    double delay = CHARACTER_WAIT * dos_text_delay() / 100.0;
    int16_t line = -1;
    int16_t shown = 0; // bytes of text on the page so far
    int16_t page = 0;  // of the message
    int16_t top = (int16_t)(_CW->height / _CW->linespace - MESSAGE_LINES);
    int16_t backcolor = _CW->backcolor;

    PAGELINES = 0;
    _CW->backcolor = _colormap[7];

    int32_t size = himagesize(0, (int16_t)(_pymax - MESSAGE_ROWS), _pxmax, _pymax);
    unsigned char *buffer = size > 0 ? (unsigned char *)farmalloc((unsigned long)size) : NULL;
    if (buffer == NULL) {
        NoticeBox("Memory Error..Menu..");
        StopMusic();
        exit(1);
    }
    hgetimage(0, (int16_t)(_pymax - MESSAGE_ROWS), _pxmax, _pymax, buffer);
    MessageBegins(buffer, backcolor);
    Band(top);
    // After a load at a later page, the pages before it are passed over: not
    // drawn, typed or waited for, but their talk marks are taken, so that the
    // faces talk as they did when that page was reached.
    int16_t first = FirstPage(max);

    for (int16_t i = 0; i < max; i++) {
        const char *text = message[i];
        if (line == MESSAGE_LINES - 1) {
            if (page >= first) {
                if (PagePrompt(buffer, shown, page) != PAGE_TURNED) {
                    MessageEnds(buffer);
                    return;
                }
                Band(top);
            }
            page++;
            MESSAGEUNDER.page = page;
            line = -1;
            shown = 0;
        }
        line++;
        if (page < first) {
            for (size_t j = 0; j < strlen(text); j++)
                if (text[j] == '$') j = TalkMark(text, j);
            continue;
        }
        hgotoxy(2, (int16_t)(top + line));
        PageLineBegins(line);

        for (size_t j = 0; j < strlen(text); j++) {
            if (text[j] == '$') {
                j = TalkMark(text, j);
                continue;
            }
            uint32_t now = Ticks();
            if (Elapsed(start, now) >= ANIMATE_STEP) {
                start = now;
                PlayTalkAnimate();
            }
            if (wait && CharacterWait(now, delay)) {
                MessageEnds(buffer);
                return;
            }
            hputch((int16_t)(unsigned char)text[j]);
            PageTextAdds(line, text[j]);
            shown++;
        }
    }
    PagePrompt(buffer, shown, page);
    MessageEnds(buffer);
}
