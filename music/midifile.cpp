// The loaded file image and what reads it: byte readers by file offset and
// the header and track-chunk parser that sets a song up for playing.
#include "music/midiker.h"

uint8_t *_tmpMidiPtr[MIDI_MAX_BLOCKS];
uint32_t midiImageSize;
uint32_t midiTrackEnd[MIDI_MAX_TRACKS];
_MIDIPLAY_ MP;
_MIDITRACK_ MT[MIDI_MAX_TRACKS];

// Outside the image every byte reads as 0: a file that claims more than it
// holds is cut short there instead of reading past its last block.
uint8_t RetVal(uint32_t curp) {
    uint8_t *block;
    if (curp >= midiImageSize) return 0;
    block = _tmpMidiPtr[curp >> 15];
    return block != NULL ? block[curp & 0x7FFF] : 0;
}

int16_t is4CharCmp(uint32_t name1, const char *name2) {
    int i;
    for (i = 0; i < 4; i++)
        if (RetVal(name1 + i) != (uint8_t)name2[i]) return -1;
    return 1;
}

int32_t get4ByteLong(uint32_t ptr) {
    return (int32_t)(((uint32_t)RetVal(ptr) << 24) | ((uint32_t)RetVal(ptr + 1) << 16) |
                     ((uint32_t)RetVal(ptr + 2) << 8) | RetVal(ptr + 3));
}

uint16_t get2ByteInt(uint32_t ptr) {
    return (uint16_t)((RetVal(ptr) << 8) | RetVal(ptr + 1));
}

// A variable-length quantity: 7 bits a byte, high bit set on all but the
// last. Bits shifted out of 32 are lost.
int32_t getMidiLength(uint32_t *ptr) {
    uint32_t p = *ptr;
    uint8_t b = RetVal(p++);
    uint32_t value = b & 0x7F;
    while (b & 0x80) {
        b = RetVal(p++);
        value = (value << 7) | (b & 0x7F);
    }
    *ptr = p;
    return (int32_t)value;
}

// `base` + `length`, kept at or below the end of the image so that a huge or
// negative length cannot wrap an offset back into the file.
static uint32_t offsetWithin(uint32_t base, uint32_t length) {
    uint64_t p = (uint64_t)base + length;
    return p > midiImageSize ? midiImageSize : (uint32_t)p;
}

int16_t setUpMidiTrack(uint32_t midiPtr, _MIDITRACK_ *MT, _MIDIPLAY_ *MP) {
    uint32_t headerLength, offset, chunkLength;
    uint16_t tracks, t;

    if (is4CharCmp(midiPtr, "MThd") != 1) return SETUP_NO_MTHD;
    MP->ptr = midiPtr;
    headerLength = (uint32_t)get4ByteLong(midiPtr + 4);
    if (get2ByteInt(midiPtr + 8) > 1) return SETUP_FORMAT;
    tracks = get2ByteInt(midiPtr + 10);
    if (tracks > MIDI_MAX_TRACKS) tracks = MIDI_MAX_TRACKS;
    MP->numOfTrack = tracks;
    MP->tickPerQNote = get2ByteInt(midiPtr + 12);
    if (MP->tickPerQNote & 0x8000) return SETUP_SMPTE;
    if (MP->tickPerQNote == 0) return SETUP_NO_DIVISION;

    offset = offsetWithin(offsetWithin(midiPtr, headerLength), 8);
    for (t = 0; t < tracks; t++) {
        if (is4CharCmp(offset, "MTrk") != 1) return SETUP_NO_MTRK;
        MT[t].ptr = offset + 8;
        MT[t].size = get4ByteLong(offset + 4);
        chunkLength = (uint32_t)MT[t].size;
        midiTrackEnd[t] = offsetWithin(offsetWithin(offset, 8), chunkLength);
        offset = midiTrackEnd[t];
        MT[t].message = TRACK_LIVE;
        MT[t].status = TRACK_LIVE;
        MT[t].timeStamp = getMidiLength(&MT[t].ptr);
        if (MT[t].ptr >= midiTrackEnd[t]) {
            // Not one event in the chunk.
            MT[t].status = TRACK_ENDED;
            MT[t].message = TRACK_ENDED;
            MT[t].timeStamp = TIME_NEVER;
        }
    }

    MP->currentTime = 0;
    MP->uSecPerQNote = 500000;
    MP->allTrackEnd = 0;
    MP->timer0Divisor = 65536;
    // The timer runs at the default tempo from the first tick, also when a
    // loop restarts after a tempo change.
    setMidiTempo(MP->uSecPerQNote);
    calcWillPlayTrack(MT, MP);
    return 1;
}
