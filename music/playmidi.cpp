// The player's three music calls and the loader that reads a whole MIDI
// file into memory and starts it.
#include <cstdio>

#include "music/midiker.h"

volatile int16_t flagMidiPlay = 0;
volatile int16_t playMidiLoopCounter = 1;
volatile int16_t currentPlayMidiLoop = 1;

#define KEY_ESC 27

void PlayMusic(const char *fn) {
    playMidiLoopCounter = 10;
    playMidiData(fn);
}

void WaitMusic(const char *fn) {
    playMidiLoopCounter = 1;
    playMidiData(fn);
    // Not a prompt: it waits for the music as much as for a key.
    while (flagMidiPlay) {
        if (kbhit() && getch() == KEY_ESC) break;
    }
    endMidiPlay();
    // A song that ended by itself left its blocks for the main line.
    releaseMidiBlocks();
}

void StopMusic(void) {
    endMidiPlay();
    releaseMidiBlocks();
}

void releaseMidiBlocks(void) {
    int i;
    for (i = 0; i < MIDI_MAX_BLOCKS; i++) {
        if (_tmpMidiPtr[i] != NULL) farfree(_tmpMidiPtr[i]);
        _tmpMidiPtr[i] = NULL;
    }
    midiImageSize = 0;
}

// Reads the open file into blocks of 32,768 bytes. MIDI_NO_MEMORY when a block
// cannot be had; the blocks already taken are given back then.
static int16_t loadMidiImage(FILE *fp, long fs) {
    uint32_t whole = (uint32_t)fs >> 15;
    uint32_t rest = (uint32_t)fs & 0x7FFF;
    uint32_t blocks = whole + (rest != 0 ? 1 : 0);
    uint32_t i, want;
    size_t got;

    for (i = 0; i < blocks; i++) {
        want = i < whole ? (uint32_t)MIDI_BLOCK_BYTES : rest;
        _tmpMidiPtr[i] = (uint8_t *)farmalloc(want);
        if (_tmpMidiPtr[i] == NULL) {
            releaseMidiBlocks();
            return MIDI_NO_MEMORY;
        }
        got = fread(_tmpMidiPtr[i], 1, want, fp);
        // Only bytes that really came from the file count as the image.
        if (midiImageSize == i * (uint32_t)MIDI_BLOCK_BYTES) midiImageSize += (uint32_t)got;
    }
    return MIDI_PLAYING;
}

int16_t playMidiData(const char *fn) {
    FILE *fp;
    long fs;
    int16_t result;
    int channel;

    fp = dos_fopen(fn, "rb");
    if (fp == NULL) return MIDI_CANNOT_OPEN;
    fs = filelength(fileno(fp));
    if (fs < 0) {
        fclose(fp);
        return MIDI_CANNOT_OPEN;
    }
    if (flagMidiPlay) endMidiPlay();
    releaseMidiBlocks();
    if (fs > MIDI_MAX_FILE) {
        fclose(fp);
        return MIDI_TOO_LONG;
    }
    result = loadMidiImage(fp, fs);
    fclose(fp);
    if (result != MIDI_PLAYING) return result;

    if (initMidiDevice() != 0) return MIDI_NO_DEVICE;

    // The set-up programs the timer for the default tempo, so the speed must
    // be back at 100 first, and no interrupt may come between that and the
    // handler's installation.
    speedMidiPlay = 100;
    disable();
    if (setUpMidiTrack(0, MT, &MP) < 0) {
        enable();
        return MIDI_NOT_ACCEPTED;
    }
    for (channel = 0; channel < 16; channel++)
        setMidiChannelVolume(0xB0 + channel, 7, 127);
    oldTimerINT8 = getvect(8);
    setvect(8, timerTickStamp);
    // Set before interrupts come back: the first tick may end the song.
    flagMidiPlay = 1;
    currentPlayMidiLoop = 1;
    enable();
    return MIDI_PLAYING;
}
