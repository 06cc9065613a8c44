// Notices on stderr as well as on the screen, so that a headless run is a
// test of a story: `storyplay --headless NAME 2>errors`.
#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "pc/dos.h"
#include "player/player.h"

void ReportText(const char *johab, char *text, size_t size) {
    static iconv_t cd = (iconv_t)-1;
    static int16_t tried = 0;
    if (!tried) {
        tried = 1;
        cd = iconv_open("UTF-8", "JOHAB");
    }
    snprintf(text, size, "%s", johab);
    if (cd == (iconv_t)-1 || size == 0) return;
    char *in = (char *)johab, *out = text;
    size_t inleft = strlen(johab), outleft = size - 1;
    iconv(cd, NULL, NULL, NULL, NULL);
    // A byte that is no Johab stops the text there.
    iconv(cd, &in, &inleft, &out, &outleft);
    *out = '\0';
}

void NoticeReport(const char *johab) {
    char str[256];
    ReportText(johab, str, sizeof str);
    if (STORYNAME[0] == '\0' || RECORDNO == 0)
        fprintf(stderr, _("storyplay: notice \"%s\"\n"), str);
    else if (RECORDNO == RECORDLINE)
        fprintf(stderr, _("storyplay: %s.str record %ld (line %ld of %s.txt): notice \"%s\"\n"),
                STORYNAME, RECORDNO, RECORDLINE, STORYNAME, str);
    else
        fprintf(stderr,
                _("storyplay: %s.str record %ld (line %ld of %s.txt: a line of more than 254 "
                  "bytes up to here was split over several records): notice \"%s\"\n"),
                STORYNAME, RECORDNO, RECORDLINE, STORYNAME, str);
    fflush(stderr);
}
