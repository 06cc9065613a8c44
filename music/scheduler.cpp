// The track scheduler: once per timer tick, every due event of every track
// in time order, running status per track, Set Tempo and End of Track, the
// song's repeats, and the way back to idle.
#include "music/midiker.h"

// A track that runs into the end of its chunk (or of the image) without an
// End of Track event ends there, as if it had one.
static void cutTrack(_MIDITRACK_ *T) {
    T->status = TRACK_ENDED;
    T->message = TRACK_ENDED;
}

// `length` bytes from `ptr` lie inside the track.
static int fitsTrack(uint32_t ptr, uint32_t length, uint32_t end) {
    return ptr <= end && length <= end - ptr;
}

// Time stamps saturate below TIME_NEVER: a track that runs ever further
// into the future must not wrap round into the past or look ended.
static int32_t addDelta(int32_t timeStamp, int32_t delta) {
    int64_t t = (int64_t)timeStamp + delta;
    if (t >= TIME_NEVER) return TIME_NEVER - 1;
    if (t < INT32_MIN) return INT32_MIN;
    return (int32_t)t;
}

void midiTickEvent(void) {
    int16_t loop;
    // allTrackEnd guards a song without tracks, whose willPlayTime is stale.
    while (!MP.allTrackEnd && MP.currentTime >= MP.willPlayTime)
        playTrack(MT, &MP);
    if (!MP.allTrackEnd) return;
    loop = currentPlayMidiLoop;
    currentPlayMidiLoop = (int16_t)(loop + 1);
    if (loop < playMidiLoopCounter && setUpMidiTrack(MP.ptr, MT, &MP) == 1) return;
    endMidiPlay();
}

void playTrack(_MIDITRACK_ *MT, _MIDIPLAY_ *MP) {
    int16_t t = MP->willPlayTrack;
    _MIDITRACK_ *T = &MT[t];
    uint32_t end = midiTrackEnd[t];
    uint8_t b;
    int32_t delta;

    if (T->ptr >= end) {
        cutTrack(T);
    } else {
        b = RetVal(T->ptr);
        if (b < 0x80) {
            sendMessage(T->message, T); // running status
        } else {
            T->ptr++;
            sendMessage(b, T);
        }
    }

    if (T->status == TRACK_ENDED) {
        T->timeStamp = TIME_NEVER;
    } else {
        delta = getMidiLength(&T->ptr);
        if (T->ptr >= end) {
            // No event after this delta time.
            cutTrack(T);
            T->timeStamp = TIME_NEVER;
        } else {
            T->timeStamp = addDelta(T->timeStamp, delta);
        }
    }
    calcWillPlayTrack(MT, MP);
}

void calcWillPlayTrack(_MIDITRACK_ *MT, _MIDIPLAY_ *MP) {
    int16_t candidate = 0;
    int32_t candidateTime = MT[0].timeStamp;
    uint16_t i;

    MP->allTrackEnd = 1;
    for (i = 0; i < MP->numOfTrack; i++) {
        if (MT[i].status == TRACK_ENDED) continue;
        if (MT[i].timeStamp < candidateTime) {
            candidate = (int16_t)i;
            candidateTime = MT[i].timeStamp;
        }
        MP->allTrackEnd = 0;
    }
    MP->willPlayTrack = candidate;
    MP->willPlayTime = candidateTime;
}

// A meta event: only End of Track and Set Tempo matter; nothing is sent.
static void metaEvent(_MIDITRACK_ *T, uint32_t end) {
    uint8_t subMessage;
    uint32_t length;

    if (T->ptr >= end) {
        cutTrack(T);
        return;
    }
    subMessage = RetVal(T->ptr++);
    length = (uint32_t)getMidiLength(&T->ptr);
    if (!fitsTrack(T->ptr, length, end)) {
        cutTrack(T);
        return;
    }
    if (subMessage == 0x2F) {
        T->status = TRACK_ENDED;
        T->message = TRACK_ENDED;
    } else if (subMessage == 0x51 && length >= 3) {
        MP.uSecPerQNote = (int32_t)(((uint32_t)RetVal(T->ptr) << 16) |
                                    ((uint32_t)RetVal(T->ptr + 1) << 8) | RetVal(T->ptr + 2));
        setMidiTempo(MP.uSecPerQNote);
    }
    T->ptr += length;
}

void sendMessage(uint8_t message, _MIDITRACK_ *T) {
    uint32_t end = midiTrackEnd[T - MT];
    uint32_t length, i;
    uint8_t m2, m3;

    if (message < 0xF0) T->message = message;
    if (message == 0xFF) {
        metaEvent(T, end);
        return;
    }

    // Every channel message goes out with its status byte: no running status
    // on the line. An event cut off by the end of its track is not sent.
    switch (message & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        if (!fitsTrack(T->ptr, 2, end)) {
            cutTrack(T);
            return;
        }
        m2 = RetVal(T->ptr++);
        m3 = RetVal(T->ptr++);
        send3Midi(message, m2, m3);
        break;
    case 0xC0:
    case 0xD0:
        if (!fitsTrack(T->ptr, 1, end)) {
            cutTrack(T);
            return;
        }
        m2 = RetVal(T->ptr++);
        send2Midi(message, m2);
        break;
    case 0xF0:
        // System exclusive and escapes: a length, then that many bytes.
        length = (uint32_t)getMidiLength(&T->ptr);
        if (!fitsTrack(T->ptr, length, end)) {
            cutTrack(T);
            return;
        }
        send1Midi(message);
        for (i = 0; i < length; i++)
            send1Midi(RetVal(T->ptr++));
        break;
    default:
        break;
    }
}

void endMidiPlay(void) {
    if (!flagMidiPlay) return;
    disable();
    if (oldTimerINT8 != NULL) {
        *TimerVector = oldTimerINT8;
        oldTimerINT8 = NULL;
    }
    setTimer0(0);
    ChannelSound(0);
    flagMidiPlay = 0;
    // Inside the interrupt the main line may be in the middle of the heap:
    // the blocks then wait for the main line (StopMusic, WaitMusic or the
    // next load).
    if (!inTimerTickStamp) releaseMidiBlocks();
    enable();
}
