// The music kernel's own state and routines: the loaded file image, the song
// and track records, the scheduler, the timer handler and the MPU-401 output.
// Only music/ and its tests include this; the player uses music.h.
#pragma once

#include <cstdint>

#include "music/music.h"
#include "pc/dos.h"

// ------------------------------------------------------------ file image
#define MIDI_BLOCK_BYTES 32768L
#define MIDI_MAX_BLOCKS 32
#define MIDI_MAX_FILE (MIDI_BLOCK_BYTES * MIDI_MAX_BLOCKS) // 1,048,576 bytes
#define MIDI_MAX_TRACKS 32

// playMidiData's results.
#define MIDI_PLAYING 1
#define MIDI_CANNOT_OPEN (-1)
#define MIDI_NO_MEMORY (-2) // a block could not be allocated
#define MIDI_TOO_LONG (-3)  // more than MIDI_MAX_FILE bytes
#define MIDI_NO_DEVICE (-4) // no MPU-401 answered
#define MIDI_NOT_ACCEPTED (-5)

// setUpMidiTrack's failures.
#define SETUP_NO_MTHD (-1)
#define SETUP_NO_MTRK (-2)
#define SETUP_FORMAT (-3)
#define SETUP_SMPTE (-4)
#define SETUP_NO_DIVISION (-5) // zero ticks per quarter note

#define TRACK_LIVE 0x90
#define TRACK_ENDED 0x2F
#define TIME_NEVER 0x7FFFFFFF

// The song and track records keep the names the rest of the system knows
// them by, leading underscores included.
typedef struct {           // NOLINT(bugprone-reserved-identifier)
    uint32_t ptr;          // offset of MThd; a repeated loop restarts here
    uint16_t tickPerQNote; // time division
    int32_t uSecPerQNote;  // current tempo
    int32_t currentTime;   // ticks since the current loop began
    int32_t willPlayTime;  // time of the earliest pending event
    int16_t willPlayTrack; // the track that holds it
    int32_t timer0Divisor; // divisor in force, 1..65536
    uint16_t numOfTrack;   // tracks used, at most 32
    uint8_t allTrackEnd;   // 1 once every track has ended
} _MIDIPLAY_;              // NOLINT(bugprone-reserved-identifier)

typedef struct {
    uint32_t ptr;      // next unread byte
    uint8_t message;   // running status
    uint8_t status;    // TRACK_LIVE or TRACK_ENDED
    int32_t size;      // the chunk's length field
    int32_t timeStamp; // absolute tick of the next event; TIME_NEVER once ended
} _MIDITRACK_;         // NOLINT(bugprone-reserved-identifier)

// The file in blocks of 32,768 bytes: byte p is _tmpMidiPtr[p >> 15][p & 0x7FFF].
extern uint8_t *_tmpMidiPtr[MIDI_MAX_BLOCKS]; // NOLINT(bugprone-reserved-identifier)
// Bytes of the file actually in the blocks; nothing at or past it is read.
extern uint32_t midiImageSize;
// For each track, the offset just past its last byte: the end of its chunk
// or of the image, whichever comes first.
extern uint32_t midiTrackEnd[MIDI_MAX_TRACKS];

extern _MIDIPLAY_ MP;
extern _MIDITRACK_ MT[MIDI_MAX_TRACKS];

extern volatile int16_t playMidiLoopCounter; // times the song is played through
extern volatile int16_t currentPlayMidiLoop; // the loop now playing, from 1

// ------------------------------------------------------ loading (playmidi)
int16_t playMidiData(const char *fn);
// Frees every allocated block; only while no handler can read them.
void releaseMidiBlocks(void);

// --------------------------------------------------- file image (midifile)
int16_t setUpMidiTrack(uint32_t midiPtr, _MIDITRACK_ *MT, _MIDIPLAY_ *MP);
uint8_t RetVal(uint32_t curp);
int16_t is4CharCmp(uint32_t name1, const char *name2);
int32_t get4ByteLong(uint32_t ptr);
uint16_t get2ByteInt(uint32_t ptr);
int32_t getMidiLength(uint32_t *ptr);

// ---------------------------------------------------------------- scheduler
void midiTickEvent(void);
void playTrack(_MIDITRACK_ *MT, _MIDIPLAY_ *MP);
void calcWillPlayTrack(_MIDITRACK_ *MT, _MIDIPLAY_ *MP);
// `T` is an element of MT.
void sendMessage(uint8_t message, _MIDITRACK_ *T);
void endMidiPlay(void);

// -------------------------------------------------------------------- timer
// The vector table entry of interrupt 8 (0000:0020).
#define TimerVector (vector_entry(8))

extern isr_t oldTimerINT8;   // the handler before ours; null when ours is out
extern int32_t oldTimerTick; // timer counts since oldTimerINT8 last ran
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern int32_t _currentDivisor;           // divisor of the current tempo, before the speed
extern int16_t speedMidiPlay;             // percent of the tick period; 100 as written
extern volatile int16_t inTimerTickStamp; // 1 while timerTickStamp runs

void timerTickStamp(void);
void setMidiTempo(int32_t uSecPerQNote);
void setRelativeMusicTempo(int32_t divisor);
void setMidiPlaySpeed(int16_t speed);
void setTimer0(int32_t divisor);

// ------------------------------------------------------------------ MPU-401
extern int16_t MPU401BaseIO;
extern int16_t midiMainVolume;
extern int16_t currentMidiChannelVolume[16];

int sendMPU401Command(int cmd);
int sendMPU401Data(int data);
int initMPU401(int BaseIO);
int autoDetectMPU401(void);
int sendMidiData(int16_t message, int16_t data1, int16_t data2);
int initMidiDevice(void);
void send3Midi(int m1, int m2, int m3);
void send2Midi(int m1, int m2);
void send1Midi(int m1);
void setMidiChannelVolume(int m1, int m2, int m3);
void ChannelSound(int ison);
void setMidiMainVolume(int volume);
