// PM and SM: background music.
#include "music/music.h"
#include "player/player.h"

#define NAME_SIZE 14 // an 8.3 name, its blank and the zero

void MusicMenu(const char *src) {
    char option[STORY_STRING_SIZE], name[NAME_SIZE];
    GetOption(src, option, 2);
    CopyName(name, option, NAME_SIZE);
    // A file that cannot be played leaves the song that plays playing.
    PlayMusic(name);
}

void MusicStopMenu(void) {
    StopMusic();
}
