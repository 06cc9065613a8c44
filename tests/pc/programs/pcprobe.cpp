// pcprobe: a small program on the machine, for whole-run tests of the fronts.
// It enters 640x480 16-colour graphics, draws bands through the adapter,
// plays notes to the MPU-401 from its own timer handler (chained to the
// BIOS's at divisor 6213), waits at two prompts, stops the music and goes back
// to text mode. "pcprobe leave" skips stopping the music at exit; "pcprobe
// fail" ends with status 1 after the first prompt.

#include <cstdlib>
#include <cstring>

#include "pc/dos.h"

const dos_program_info dos_program = {"pcprobe", "[leave|fail]",
                                      "draws, plays and waits, for tests"};

namespace {

constexpr unsigned kMpu = 0x330;
constexpr long kDivisor = 6213;

isr_t old_timer = nullptr;
long accumulator = 0;
long ticks = 0;
bool playing = false;

bool mpu_ready() {
    for (int i = 0; i < 0x2000; ++i)
        if ((inportb(kMpu + 1) & 0x40) == 0) return true;
    return false;
}

void mpu_data(uint8_t b) {
    if (mpu_ready()) outportb(kMpu, b);
}

bool mpu_command(uint8_t cmd) {
    if (!mpu_ready()) return false;
    outportb(kMpu + 1, cmd);
    for (int i = 0; i < 0x2000; ++i)
        if ((inportb(kMpu + 1) & 0x80) == 0) break;
    return inportb(kMpu) == 0xFE;
}

void set_timer(long divisor) {
    outportb(0x43, 0x34);
    outportb(0x40, divisor & 0xFF);
    outportb(0x40, (divisor >> 8) & 0xFF);
}

void tick_handler() {
    ++ticks;
    if (ticks % 24 == 0) {
        long n = ticks / 24;
        mpu_data(0x90);
        mpu_data(static_cast<uint8_t>(60 + n % 12));
        mpu_data(n % 2 ? 100 : 0);
    }
    if (accumulator >= 65536) {
        old_timer();
        accumulator -= 65536;
    }
    accumulator += kDivisor;
    outportb(0x20, 0x20);
}

void start_music() {
    if (!mpu_command(0xFF) && !mpu_command(0xFF)) return;
    if (!mpu_command(0x3F)) return;
    disable();
    old_timer = getvect(8);
    setvect(8, tick_handler);
    set_timer(kDivisor);
    enable();
    playing = true;
}

void stop_music() {
    if (!playing) return;
    disable();
    *vector_entry(8) = old_timer;
    set_timer(0);
    playing = false;
    enable();
    for (int ch = 0; ch < 16; ++ch) {
        mpu_data(static_cast<uint8_t>(0xB0 + ch));
        mpu_data(0x78);
        mpu_data(0);
    }
}

void set_mode(uint8_t mode) {
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = mode;
    int86(0x10, &r, &r);
}

// Rows first..last in the planes of `mask` (sequencer map mask), the other
// planes left as they are.
void band(int first, int last, uint8_t mask, uint8_t pattern) {
    outport(0x3C4, static_cast<unsigned>(mask) << 8 | 0x02);
    pokefill(0xA000, static_cast<unsigned>(first * 80), pattern,
             static_cast<size_t>((last - first + 1) * 80));
    outport(0x3C4, 0x0F02);
}

void at_exit() {
    stop_music();
}

} // namespace

int dos_main(int argc, char *argv[]) {
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "leave") != 0) std::atexit(at_exit);
    set_mode(0x12);
    band(40, 120, 0x0F, 0xFF);  // white
    band(200, 260, 0x04, 0xF0); // red stripes
    start_music();
    getch();
    if (std::strcmp(mode, "fail") == 0) {
        dos_write(2, "pcprobe: failing as asked\r\n", 27);
        std::exit(1);
    }
    band(300, 420, 0x01, 0xAA); // blue stripes
    getch();
    if (std::strcmp(mode, "leave") == 0) return 0;
    stop_music();
    set_mode(0x03);
    return 0;
}
