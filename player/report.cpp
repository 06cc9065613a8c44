// Notices on stderr as well as on the screen, so that a headless run is a
// test of a story: `storyplay --headless NAME 2>errors`.
#include <cstdio>

#include "player/player.h"

void NoticeReport(const char *str) {
    if (STORYNAME[0] == '\0' || RECORDNO == 0)
        fprintf(stderr, "storyplay: notice \"%s\"\n", str);
    else if (RECORDNO == RECORDLINE)
        fprintf(stderr, "storyplay: %s.str record %ld (line %ld of %s.txt): notice \"%s\"\n",
                STORYNAME, RECORDNO, RECORDLINE, STORYNAME, str);
    else
        fprintf(stderr,
                "storyplay: %s.str record %ld (line %ld of %s.txt: a line of more than 254 "
                "bytes up to here was split over several records): notice \"%s\"\n",
                STORYNAME, RECORDNO, RECORDLINE, STORYNAME, str);
    fflush(stderr);
}
