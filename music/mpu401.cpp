// MIDI output through an MPU-401 in UART mode: detection, the ready
// handshake with bounded waits, channel messages and channel volumes.
#include "music/midiker.h"

int16_t MPU401BaseIO = 0x320;
int16_t midiMainVolume = 100;
int16_t currentMidiChannelVolume[16] = {127, 127, 127, 127, 127, 127, 127, 127,
                                        127, 127, 127, 127, 127, 127, 127, 127};

#define MPU_DATA (unsigned)(MPU401BaseIO)
#define MPU_STAT (unsigned)(MPU401BaseIO + 1)
#define MPU_NOT_READY 0x40 // the interface cannot take a byte now
#define MPU_NO_DATA 0x80   // nothing for us to read
#define MPU_ACK 0xFE
#define MPU_WAIT 0x2000 // status reads before giving up

// Polls the status port until `bit` is clear; 0 if it cleared in time.
static int waitStatusClear(uint8_t bit) {
    int i;
    for (i = 0; i < MPU_WAIT; i++)
        if ((inportb(MPU_STAT) & bit) == 0) return 0;
    return -1;
}

int sendMPU401Command(int cmd) {
    if (waitStatusClear(MPU_NOT_READY) != 0) return -1;
    outportb(MPU_STAT, (uint8_t)cmd);
    // The answer is read even when the wait runs out: a missing one reads as
    // something other than the acknowledgement.
    waitStatusClear(MPU_NO_DATA);
    return inportb(MPU_DATA) == MPU_ACK ? 0 : -2;
}

int sendMPU401Data(int data) {
    if (waitStatusClear(MPU_NOT_READY) != 0) return -1;
    outportb(MPU_DATA, (uint8_t)data);
    return 0;
}

int initMPU401(int BaseIO) {
    MPU401BaseIO = (int16_t)BaseIO;
    // An interface already in UART mode may not acknowledge the first reset.
    if (sendMPU401Command(0xFF) != 0 && sendMPU401Command(0xFF) != 0) return -1;
    if (sendMPU401Command(0x3F) != 0) return -1;
    return 0;
}

int autoDetectMPU401(void) {
    int port;
    for (port = 0x320; port <= 0x330; port += 0x10)
        if (initMPU401(port) == 0) return 0;
    return -1;
}

int initMidiDevice(void) {
    return autoDetectMPU401();
}

int sendMidiData(int16_t message, int16_t data1, int16_t data2) {
    if (sendMPU401Data(message) != 0) return -1;
    if (sendMPU401Data(data1) != 0) return -1;
    if (data2 >= 0 && sendMPU401Data(data2) != 0) return -1;
    return 0;
}

void send3Midi(int m1, int m2, int m3) {
    if ((m1 & 0xF0) == 0xB0 && m2 == 7) {
        currentMidiChannelVolume[m1 & 0x0F] = (int16_t)m3;
        setMidiChannelVolume(m1, m2, m3);
        return;
    }
    sendMidiData((int16_t)m1, (int16_t)m2, (int16_t)m3);
}

void send2Midi(int m1, int m2) {
    sendMidiData((int16_t)m1, (int16_t)m2, -1);
}

void send1Midi(int m1) {
    sendMPU401Data(m1);
}

void setMidiChannelVolume(int m1, int m2, int m3) {
    int32_t value = (int32_t)m3 * midiMainVolume / 100;
    if (value > 127) value = 127;
    // A negative value would make sendMidiData drop the third byte and leave
    // a broken message on the line.
    if (value < 0) value = 0;
    sendMidiData((int16_t)m1, (int16_t)m2, (int16_t)value);
}

// With ison 0, All Sound Off on every channel. Nothing else is asked of it.
void ChannelSound(int ison) {
    int channel;
    if (ison != 0) return;
    for (channel = 0; channel < 16; channel++)
        sendMidiData((int16_t)(0xB0 + channel), 0x78, 0);
}

void setMidiMainVolume(int volume) {
    int channel;
    disable();
    midiMainVolume = (int16_t)volume;
    for (channel = 0; channel < 16; channel++)
        setMidiChannelVolume(0xB0 + channel, 7, currentMidiChannelVolume[channel]);
    enable();
}
