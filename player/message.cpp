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

static double Elapsed(long since) {
    return (double)(dos_clock() - since) / CLK_TCK;
}

// The page prompt, then any key, then the screen under the text comes back.
static void PagePrompt(const unsigned char *buffer) {
    hprintfpxy((int16_t)(_pxmax - 30), (int16_t)(_pymax - 30), "\xD4\xFA");
    getxch();
    hputimage(0, (int16_t)(_pymax - MESSAGE_ROWS), buffer);
}

// The typing delay of a TS message. Any key but ESC ends it at once; ESC opens
// the reader's menu, and ending the story there ends the program.
static void CharacterWait(void) {
    long start2 = dos_clock();
    while (Elapsed(start2) < CHARACTER_WAIT) {
        if (!kbhit()) continue;
        int key = getch();
        if (key == KEY_ESC) {
            if (UserMenu() < 0) {
                StopMusic();
                exit(1);
            }
            continue;
        }
        // A key without a character comes as 0 and its scan code: one key.
        if (key == 0 && kbhit()) getch();
        break;
    }
}

void Message(char **message, int16_t max, int16_t wait) {
    long start = dos_clock();
    int16_t line = -1;
    int16_t top = (int16_t)(_CW->height / _CW->linespace - MESSAGE_LINES);

    _CW->backcolor = _colormap[7];

    int32_t size = himagesize(0, (int16_t)(_pymax - MESSAGE_ROWS), _pxmax, _pymax);
    unsigned char *buffer = size > 0 ? (unsigned char *)farmalloc((unsigned long)size) : NULL;
    if (buffer == NULL) {
        NoticeBox("Memory Error..Menu..");
        StopMusic();
        exit(1);
    }
    hgetimage(0, (int16_t)(_pymax - MESSAGE_ROWS), _pxmax, _pymax, buffer);

    for (int16_t i = 0; i < max; i++) {
        const char *text = message[i];
        if (line == MESSAGE_LINES - 1) {
            PagePrompt(buffer);
            line = -1;
        }
        line++;
        hgotoxy(2, (int16_t)(top + line));

        for (size_t j = 0; j < strlen(text); j++) {
            if (text[j] == '$') {
                // The byte after it alone is the slot number; a non-digit is 0.
                char digit[2] = {text[j + 1], '\0'};
                TalkAniOn((int16_t)atol(digit));
                if (text[j + 1] != '\0') j++;
                continue;
            }
            if (Elapsed(start) >= ANIMATE_STEP) {
                start = dos_clock();
                PlayTalkAnimate();
            }
            if (wait) CharacterWait();
            hputch((int16_t)(unsigned char)text[j]);
        }
    }
    PagePrompt(buffer);
    farfree(buffer);
}
