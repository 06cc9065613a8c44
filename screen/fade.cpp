// Palette fades on the VGA colour table (the DAC): the picture is left alone
// while the colours behind it are dimmed or brought back.
#include "pc/dos.h"
#include "screen/screen.h"

#define DAC_READINDEX 0x3C7
#define DAC_WRITEINDEX 0x3C8
#define DAC_DATA 0x3C9
#define VRETRACE 0x08 // input status bit: vertical retrace

uint8_t red[256], green[256], blue[256];
int16_t in_rate = 100;
int16_t out_rate = 100;

void Fade_In(void) {
    Fade(red, green, blue, 1);
}

void Fade_Out(void) {
    LoadRGB(red, green, blue);
    Fade(red, green, blue, 0);
}

void hite_In(void) {
    White(red, green, blue, 1);
}

void White_Out(void) {
    White(red, green, blue, 0);
}

void SetInRate(int16_t time) {
    in_rate = time;
}

void SetOutRate(int16_t time) {
    out_rate = time;
}

void WaitVerticalRetrace(void) {
    // Waiting on every entry would make a fade last minutes: one in 31.
    static int16_t pass = 30;
    if (pass != 30) {
        pass++;
        return;
    }
    unsigned status = peek(0x40, 0x63) + 6; // CRT controller base + 6
    while (inportb(status) & VRETRACE) {
    }
    while (!(inportb(status) & VRETRACE)) {
    }
    pass = 0;
}

// A step count of 0 would divide by zero: it counts as 1.
static int FadeSteps(int16_t rate) {
    return rate == 0 ? 1 : rate;
}

// One step: every entry scaled by i / rate. The index wraps from 255 back to
// 0, so each step starts over at entry 0 without a new index.
static void FadeStep(const uint8_t *r, const uint8_t *g, const uint8_t *b, int i, int rate) {
    for (int j = 0; j < 256; j++) {
        WaitVerticalRetrace();
        outportb(DAC_DATA, (uint8_t)(r[j] * i / rate));
        outportb(DAC_DATA, (uint8_t)(g[j] * i / rate));
        outportb(DAC_DATA, (uint8_t)(b[j] * i / rate));
    }
}

void Fade(uint8_t *red, uint8_t *green, uint8_t *blue, int8_t mode) {
    outportb(DAC_WRITEINDEX, 0);
    if (mode == 1) {
        int rate = FadeSteps(in_rate);
        for (int i = 0; i <= rate; i++)
            FadeStep(red, green, blue, i, rate);
    } else if (mode == 0) {
        int rate = FadeSteps(out_rate);
        for (int i = rate; i >= 1; i--)
            FadeStep(red, green, blue, i, rate);
    }
}

// Towards white: each component moves i / rate of its way up to 63. Not paced.
static void WhiteStep(const uint8_t *r, const uint8_t *g, const uint8_t *b, int i, int rate) {
    for (int j = 0; j < 256; j++) {
        outportb(DAC_DATA, (uint8_t)(r[j] + (63 - r[j]) * i / rate));
        outportb(DAC_DATA, (uint8_t)(g[j] + (63 - g[j]) * i / rate));
        outportb(DAC_DATA, (uint8_t)(b[j] + (63 - b[j]) * i / rate));
    }
}

void White(uint8_t *red, uint8_t *green, uint8_t *blue, int8_t mode) {
    outportb(DAC_WRITEINDEX, 0);
    if (mode == 0) {
        int rate = FadeSteps(out_rate);
        for (int i = 0; i <= rate; i++)
            WhiteStep(red, green, blue, i, rate);
    } else if (mode == 1) {
        int rate = FadeSteps(in_rate);
        for (int i = rate; i >= 1; i--)
            WhiteStep(red, green, blue, i, rate);
    }
}

void LoadRGB(uint8_t *red, uint8_t *green, uint8_t *blue) {
    outportb(DAC_READINDEX, 0);
    for (int j = 0; j < 256; j++) {
        red[j] = inportb(DAC_DATA);
        green[j] = inportb(DAC_DATA);
        blue[j] = inportb(DAC_DATA);
    }
}

void SetRGB(uint8_t *red, uint8_t *green, uint8_t *blue) {
    outportb(DAC_WRITEINDEX, 0);
    for (int j = 0; j < 256; j++) {
        outportb(DAC_DATA, red[j]);
        outportb(DAC_DATA, green[j]);
        outportb(DAC_DATA, blue[j]);
    }
}

void WaitRetraceStart(void) {
    unsigned status = peek(0x40, 0x63) + 6; // CRT controller base + 6
    while (inportb(status) & VRETRACE) {
    }
    while (!(inportb(status) & VRETRACE)) {
    }
}

// Every entry at i / n of the tables, from entry 0.
static void ScaledStep(int i, int n) {
    outportb(DAC_WRITEINDEX, 0);
    for (int j = 0; j < 256; j++) {
        outportb(DAC_DATA, (uint8_t)(red[j] * i / n));
        outportb(DAC_DATA, (uint8_t)(green[j] * i / n));
        outportb(DAC_DATA, (uint8_t)(blue[j] * i / n));
    }
}

void FadeOutFor(int16_t retraces) {
    LoadRGB(red, green, blue);
    int n = retraces > 0 ? retraces : 1;
    // Each step shows from the retrace that follows it.
    for (int i = n - 1; i >= 0; i--) {
        ScaledStep(i, n);
        if (retraces > 0) WaitRetraceStart();
    }
}

void FadeInFor(int16_t retraces) {
    int n = retraces > 0 ? retraces : 1;
    for (int i = 1; i <= n; i++) {
        ScaledStep(i, n);
        if (retraces > 0) WaitRetraceStart();
    }
}
