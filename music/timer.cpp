// The timer side of playback: our vector-8 handler, one MIDI tick per
// interrupt, and the arithmetic from tempo to timer divisor.
#include <climits>

#include "music/midiker.h"

#define PIT_MODE 0x43
#define PIT_COUNTER0 0x40
#define PIT_CH0_RATE 0x34 // channel 0, low then high byte, mode 2, binary
#define PIC_CMD 0x20
#define PIC_EOI 0x20
#define COUNTS_PER_BIOS_TICK 65536L
#define COUNTS_PER_MS 1193L
// The shortest tick we program: a tenth of a millisecond. At a few counts a
// tick the handler alone takes as long as the tick, so the interrupts would
// follow one another without a gap and the program would never run again
// until the song ends (a fine division at a fast tempo asks for 1).
#define MIN_TIMER_DIVISOR 119

isr_t oldTimerINT8;
int32_t oldTimerTick;
int32_t _currentDivisor;
int16_t speedMidiPlay = 100;
volatile int16_t inTimerTickStamp;

void timerTickStamp(void) {
    int chained = 0;

    inTimerTickStamp = 1;
    midiTickEvent();
    // The system's own timer work runs once per 65,536 counts, as it would
    // without us.
    if (oldTimerTick >= COUNTS_PER_BIOS_TICK) {
        if (oldTimerINT8 != NULL) {
            oldTimerINT8();
            chained = 1;
        }
        oldTimerTick -= COUNTS_PER_BIOS_TICK;
    }
    MP.currentTime = (int32_t)((uint32_t)MP.currentTime + 1);
    oldTimerTick += MP.timer0Divisor;
    // The chained handler has acknowledged this interrupt already; a second
    // end-of-interrupt could end one the controller took since.
    if (!chained) outportb(PIC_CMD, PIC_EOI);
    inTimerTickStamp = 0;
    enable();
}

static int32_t clampToLong(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

void setMidiTempo(int32_t uSecPerQNote) {
    int32_t ms = uSecPerQNote / 1000;
    int32_t divisor;

    if (ms == 0 || MP.tickPerQNote == 0)
        divisor = 65536;
    else
        divisor = clampToLong((int64_t)COUNTS_PER_MS * ms / MP.tickPerQNote);
    setRelativeMusicTempo(divisor);
}

void setRelativeMusicTempo(int32_t divisor) {
    _currentDivisor = divisor;
    setTimer0(clampToLong((int64_t)divisor * speedMidiPlay / 100));
}

void setMidiPlaySpeed(int16_t speed) {
    if (!flagMidiPlay) return;
    disable();
    speedMidiPlay = speed;
    setTimer0(clampToLong((int64_t)_currentDivisor * speed / 100));
    enable();
}

void setTimer0(int32_t divisor) {
    oldTimerTick = 0;
    // A negative divisor (a negative speed) is treated as 0, the standard rate.
    if (divisor < 0) divisor = 0;
    if (divisor > 0 && divisor < MIN_TIMER_DIVISOR) divisor = MIN_TIMER_DIVISOR;
    MP.timer0Divisor = divisor != 0 ? divisor : 65536;
    if (MP.timer0Divisor > 65536) {
        MP.timer0Divisor = 65536;
        divisor = 0;
    }
    outportb(PIT_MODE, PIT_CH0_RATE);
    outportb(PIT_COUNTER0, (uint8_t)(divisor & 0xFF));
    outportb(PIT_COUNTER0, (uint8_t)((divisor >> 8) & 0xFF));
}
