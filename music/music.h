// Background music for the story player: a Standard MIDI File is loaded
// whole into memory and played through the MPU-401 by the system timer's
// interrupt while the story goes on.
#pragma once

#include <cstdint>

// Plays `fn` in the background, ten times through.
void PlayMusic(const char *fn);
// Plays `fn` once and returns when it has ended or ESC was pressed.
void WaitMusic(const char *fn);
// Stops whatever plays and gives the song's memory back.
void StopMusic(void);

// 1 while a song's timer handler is installed. Written by the interrupt.
extern volatile int16_t flagMidiPlay;
