/*
 * Puts the music kernel's variables back by plain assignment. No kernel function is called, so
 * nothing is sent and no interrupt vector is restored; a playing song must be stopped beforehand.
 */
#include "tests/music/music_globals.h"

#include "music/midiker.h"

// The old blocks are not freed: they went with the machine's heap.
void resetMusicGlobals() {
    flagMidiPlay = 0;
    playMidiLoopCounter = 1;
    currentPlayMidiLoop = 1;
    oldTimerINT8 = nullptr;
    oldTimerTick = 0;
    _currentDivisor = 0;
    speedMidiPlay = 100;
    inTimerTickStamp = 0;
    MPU401BaseIO = 0x320;
    midiMainVolume = 100;
    for (int16_t &v : currentMidiChannelVolume)
        v = 127;
    for (uint8_t *&p : _tmpMidiPtr)
        p = nullptr;
    midiImageSize = 0;
    for (uint32_t &e : midiTrackEnd)
        e = 0;
    MP = _MIDIPLAY_{};
    for (_MIDITRACK_ &t : MT)
        t = _MIDITRACK_{};
}
