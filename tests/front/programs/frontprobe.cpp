// frontprobe: a small program for whole runs of the window front. It enters
// 640x480 16-colour graphics, draws through the adapter's registers and
// memory, then reads keys at a prompt (INT 16h, enhanced read) and prints each
// key word, drawing a block for each, until ESC.
// "frontprobe ega" does the same in 640x350 (mode 10h).
// "frontprobe song" also plays notes to the MPU-401 from a timer handler at
// 960 interrupts a second (chained to the BIOS's at 18.2 a second), stopped
// by an exit handler. At exit it prints the window front's figures.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front/window/window.h"
#include "pc/dos.h"

const dos_program_info dos_program = {"frontprobe", "[song|ega]", "draws, plays and echoes keys"};

namespace {

constexpr unsigned kMpu = 0x330;
constexpr long kDivisor = 1243; // 960 Hz
constexpr long kTicksPerNote = 115;

isr_t bios_timer = nullptr;
long chain = 0;
long ticks = 0;
bool playing = false;

void mpu_wait_ready() {
    for (int i = 0; i < 1000 && (inportb(kMpu + 1) & 0x40); ++i) {
    }
}
void mpu_data(uint8_t b) {
    mpu_wait_ready();
    outportb(kMpu, b);
}
bool mpu_command(uint8_t cmd) {
    mpu_wait_ready();
    outportb(kMpu + 1, cmd);
    for (int i = 0; i < 1000; ++i)
        if ((inportb(kMpu + 1) & 0x80) == 0) return inportb(kMpu) == 0xFE;
    return false;
}

void set_timer(long divisor) {
    outportb(0x43, 0x34);
    outportb(0x40, static_cast<uint8_t>(divisor & 0xFF));
    outportb(0x40, static_cast<uint8_t>((divisor >> 8) & 0xFF));
}

void timer_handler() {
    if (ticks % kTicksPerNote == 0) {
        const long n = ticks / kTicksPerNote;
        static const uint8_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
        mpu_data(0x80);
        mpu_data(scale[(n + 7) % 8]);
        mpu_data(0);
        mpu_data(0x90);
        mpu_data(scale[n % 8]);
        mpu_data(90);
    }
    if (ticks % (kTicksPerNote / 2) == 0) {
        mpu_data(0x99);
        mpu_data(42); // closed hi-hat
        mpu_data(70);
    }
    ++ticks;
    chain += kDivisor;
    if (chain >= 65536) {
        chain -= 65536;
        bios_timer(); // it acknowledges the interrupt controller
    } else {
        outportb(0x20, 0x20);
    }
}

void start_song() {
    if (!mpu_command(0xFF) && !mpu_command(0xFF)) return;
    if (!mpu_command(0x3F)) return;
    mpu_data(0xC0);
    mpu_data(0); // piano
    disable();
    bios_timer = getvect(8);
    setvect(8, timer_handler);
    set_timer(kDivisor);
    playing = true;
    enable();
}

void stop_song() {
    if (!playing) return;
    disable();
    setvect(8, bios_timer);
    set_timer(0);
    playing = false;
    enable();
    for (int ch = 0; ch < 16; ++ch) {
        mpu_data(static_cast<uint8_t>(0xB0 + ch));
        mpu_data(0x78); // all sound off
        mpu_data(0);
    }
    std::printf("music stopped\n");
}

void at_exit() {
    stop_song();
    const pc::front::WindowStats s = pc::front::window_stats();
    std::printf("window frames=%" PRIu64 " keys=%" PRIu64 " key_frames=%" PRIu64
                " key_to_frame_avg_ms=%.2f key_to_frame_max_ms=%.2f\n",
                s.frames, s.keys, s.key_frames,
                s.key_frames ? s.key_to_frame_total_ms / static_cast<double>(s.key_frames) : 0.0,
                s.key_to_frame_max_ms);
    std::fflush(stdout);
}

void set_mode(uint8_t mode) {
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = mode;
    int86(0x10, &r, &r);
}

void graphics(uint8_t index, uint8_t value) {
    outport(0x3CE, static_cast<unsigned>(value) << 8 | index);
}

// Rows first..last filled with `colour` through set/reset.
void fill_rows(int first, int last, uint8_t colour) {
    graphics(0x00, colour);
    graphics(0x01, 0x0F);
    pokefill(0xA000, static_cast<unsigned>(first * 80), 0xFF,
             static_cast<size_t>((last - first + 1) * 80));
    graphics(0x01, 0x00);
}

// A 16x16 block at byte column `col` (8 pixels each), top row `row`.
void block(int col, int row, uint8_t colour) {
    graphics(0x00, colour);
    graphics(0x01, 0x0F);
    for (int y = row; y < row + 16; ++y)
        pokefill(0xA000, static_cast<unsigned>(y * 80 + col), 0xFF, 2);
    graphics(0x01, 0x00);
}

void draw() {
    // DAC entry 1 (colour 1's) to orange, entry 20 (colour 6's) to pale green.
    outportb(0x3C8, 1);
    outportb(0x3C9, 63);
    outportb(0x3C9, 32);
    outportb(0x3C9, 0);
    outportb(0x3C8, 20);
    outportb(0x3C9, 40);
    outportb(0x3C9, 63);
    outportb(0x3C9, 40);

    fill_rows(40, 120, 1);
    // Red stripes written to plane 2 alone.
    outport(0x3C4, 0x0402);
    pokefill(0xA000, 200 * 80, 0xF0, size_t{60} * 80);
    outport(0x3C4, 0x0F02);
    // Write mode 2 through a bit mask: two columns of colour 6 per byte.
    graphics(0x05, 0x02);
    graphics(0x08, 0x81);
    for (unsigned off = 300 * 80; off < 340 * 80; ++off) {
        (void)peekb(0xA000, off); // load the latches
        pokeb(0xA000, off, 6);
    }
    graphics(0x08, 0xFF);
    graphics(0x05, 0x00);
    // A diagonal in colour 15, one pixel at a time through the bit mask.
    graphics(0x00, 15);
    graphics(0x01, 0x0F);
    for (int i = 0; i < 480; ++i) {
        const unsigned off = static_cast<unsigned>(i * 80 + i / 8);
        graphics(0x08, static_cast<uint8_t>(0x80 >> (i % 8)));
        (void)peekb(0xA000, off);
        pokeb(0xA000, off, 0xFF);
    }
    graphics(0x08, 0xFF);
    graphics(0x01, 0x00);
}

} // namespace

int dos_main(int argc, char *argv[]) {
    const bool song = argc > 1 && std::strcmp(argv[1], "song") == 0;
    const bool ega = argc > 1 && std::strcmp(argv[1], "ega") == 0;
    std::atexit(at_exit);
    set_mode(ega ? 0x10 : 0x12);
    draw();
    if (song) start_song();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        REGS r{};
        r.h.ah = 0x10;
        int86(0x16, &r, &r);
        const uint16_t word = r.x.ax;
        std::printf("key %04X\n", word);
        std::fflush(stdout);
        if (word == 0x011B) break;
        block((n * 2) % 80, 440 + 16 * ((n / 40) % 2), static_cast<uint8_t>(n % 15 + 1));
    }
    stop_song();
    set_mode(0x03);
    return 0;
}
