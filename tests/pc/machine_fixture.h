// A freshly reset machine for each test, and small helpers over its ports.
#pragma once

#include <gtest/gtest.h>

#include "pc/dos.h"
#include "pc/machine.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { pc::reset(); }
    void TearDown() override { pc::reset(); }
};

// Programs channel 0 as the music code does: 0x34, low byte, high byte.
inline void program_timer(unsigned divisor) {
    outportb(0x43, 0x34);
    outportb(0x40, divisor & 0xFF);
    outportb(0x40, (divisor >> 8) & 0xFF);
}

inline void send_eoi() {
    outportb(0x20, 0x20);
}
