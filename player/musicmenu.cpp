// PM and SM: background music.
#include <cstdio>
#include <cstring>

#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"

char MUSICNAME[SAVE_NAME_SIZE] = "";

void PlaySong(const char *name) {
    // A file that does not open leaves the song that plays playing; one that
    // opens stops it, and plays or not.
    FILE *fp = dos_fopen(name, "rb");
    int16_t opens = fp != NULL;
    if (fp != NULL) fclose(fp);
    PlayMusic(name);
    if (!opens) return;
    if (flagMidiPlay && strlen(name) < sizeof MUSICNAME)
        strcpy(MUSICNAME, name);
    else
        MUSICNAME[0] = '\0';
}

void MusicMenu(const char *src) {
    char name[NAME_SIZE];
    GetOptionName(src, 2, name);
    PlaySong(name);
}

void MusicStopMenu(void) {
    StopMusic();
    MUSICNAME[0] = '\0';
}
