// PM and SM: background music.
#include "music/music.h"
#include "player/player.h"

void MusicMenu(const char *src) {
    char name[NAME_SIZE];
    GetOptionName(src, 2, name);
    // A file that cannot be played leaves the song that plays playing.
    PlayMusic(name);
}

void MusicStopMenu(void) {
    StopMusic();
}
