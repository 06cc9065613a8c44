// Draws the demo's pictures as 16-colour, four-plane PCX files, all with one
// shared palette, so that pictures shown together agree in their colours.
//
//   paint OUTDIR     writes LOGOA, LOGOB, VILLAGE, NIGHT, TREE, FACE0-2, BLACK .pcx
//
// BLACK.pcx is an empty picture whose palette is all black: converted, its
// PAL lets a story draw a picture unseen and then fade it in.
//
// Every picture is a 640x480 canvas; the partial pictures (logo, farewell,
// tree, face) are drawn in its top-left corner, the rectangle the converter
// keeps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int W = 640, H = 480;

// Components are multiples of 4, so they come back unchanged from the
// adapter's 6-bit colour registers.
const std::array<std::array<uint8_t, 3>, 16> kPalette = {{
    {0, 0, 0},       // 0 black
    {16, 24, 72},    // 1 night blue
    {96, 148, 220},  // 2 sky blue
    {172, 204, 244}, // 3 pale sky
    {160, 32, 32},   // 4 deep red
    {232, 140, 48},  // 5 orange
    {112, 68, 36},   // 6 brown
    {136, 136, 144}, // 7 grey (box faces; the cleared screen behind text)
    {40, 40, 48},    // 8 dark grey (menu items)
    {40, 96, 40},    // 9 dark green
    {96, 164, 64},   // 10 green
    {244, 216, 96},  // 11 yellow
    {240, 196, 156}, // 12 skin
    {228, 132, 156}, // 13 pink
    {176, 124, 72},  // 14 wood
    {252, 252, 252}, // 15 white
}};

// clang-format off
enum Colour : uint8_t {
    BLACK, NIGHT, SKY, PALE, RED, ORANGE, BROWN, LGREY,
    DGREY, DGREEN, GREEN, YELLOW, SKIN, PINK, WOOD, WHITE
};
// clang-format on

struct Canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(W) * H, BLACK);

    void set(int x, int y, uint8_t c) {
        if (x >= 0 && x < W && y >= 0 && y < H) px[y * W + x] = c;
    }
    void rect(int x1, int y1, int x2, int y2, uint8_t c) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                set(x, y, c);
    }
    void ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
        for (int y = -ry; y <= ry; y++)
            for (int x = -rx; x <= rx; x++)
                if (double(x) * x / (double(rx) * rx) + double(y) * y / (double(ry) * ry) <= 1.0)
                    set(cx + x, cy + y, c);
    }
    void ring(int cx, int cy, int r1, int r2, uint8_t c) {
        for (int y = -r2; y <= r2; y++)
            for (int x = -r2; x <= r2; x++) {
                int d = x * x + y * y;
                if (d <= r2 * r2 && d >= r1 * r1) set(cx + x, cy + y, c);
            }
    }
    // Filled polygon by scan lines (even-odd rule).
    void polygon(const std::vector<std::pair<int, int>> &pts, uint8_t c) {
        int ymin = H, ymax = -1;
        for (auto [x, y] : pts)
            ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        for (int y = std::max(ymin, 0); y <= std::min(ymax, H - 1); y++) {
            std::vector<double> xs;
            for (size_t i = 0; i < pts.size(); i++) {
                auto [x1, y1] = pts[i];
                auto [x2, y2] = pts[(i + 1) % pts.size()];
                if ((y1 <= y && y < y2) || (y2 <= y && y < y1))
                    xs.push_back(x1 + double(y - y1) * (x2 - x1) / (y2 - y1));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = int(std::ceil(xs[i])); x <= int(std::floor(xs[i + 1])); x++)
                    set(x, y, c);
        }
    }
    void line(int x1, int y1, int x2, int y2, int width, uint8_t c) {
        int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int i = 0; i <= steps; i++) {
            int x = x1 + (steps ? (x2 - x1) * i / steps : 0);
            int y = y1 + (steps ? (y2 - y1) * i / steps : 0);
            rect(x - width / 2, y - width / 2, x + (width - 1) / 2, y + (width - 1) / 2, c);
        }
    }
    // Vertical blend from colour a to colour b with an ordered 4x4 dither.
    void gradient(int x1, int y1, int x2, int y2, uint8_t a, uint8_t b) {
        static const int bayer[4][4] = {
            {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        for (int y = y1; y <= y2; y++) {
            int level = (y - y1) * 17 / std::max(1, y2 - y1 + 1);
            for (int x = x1; x <= x2; x++)
                set(x, y, bayer[y & 3][x & 3] < level ? b : a);
        }
    }
};

void write_pcx(const std::string &path, const Canvas &cv, bool dark_palette = false) {
    std::vector<uint8_t> out(128, 0);
    out[0] = 10; // manufacturer
    out[1] = 5;  // version
    out[2] = 1;  // run-length encoding
    out[3] = 1;  // bits per pixel per plane
    auto put16 = [&](size_t at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    put16(8, W - 1);
    put16(10, H - 1);
    put16(12, 96);
    put16(14, 96);
    for (int i = 0; i < 16; i++)
        for (int k = 0; k < 3; k++)
            out[16 + i * 3 + k] = dark_palette ? 0 : kPalette[i][k];
    out[65] = 4;      // planes
    put16(66, W / 8); // bytes per plane line
    put16(68, 1);     // colour palette
    for (int y = 0; y < H; y++) {
        for (int plane = 0; plane < 4; plane++) {
            std::vector<uint8_t> line(W / 8, 0);
            for (int x = 0; x < W; x++)
                if (cv.px[y * W + x] & (1 << plane)) line[x / 8] |= uint8_t(0x80 >> (x % 8));
            for (size_t i = 0; i < line.size();) {
                size_t run = 1;
                while (i + run < line.size() && line[i + run] == line[i] && run < 63)
                    run++;
                if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
                out.push_back(line[i]);
                i += run;
            }
        }
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
    if (!f) {
        std::cerr << "paint: cannot write " << path << "\n";
        std::exit(1);
    }
}

// A roof of a traditional house: a curved, upturned eave over a wooden body.
void house(Canvas &cv, int x, int ground, int w, uint8_t roof, bool lit) {
    int h = w / 2;
    cv.rect(x + w / 8, ground - h, x + w - w / 8, ground, WOOD);
    for (int i = 0; i < 3; i++) {
        int wx = x + w / 8 + 8 + i * (w * 3 / 4 - 16) / 3;
        cv.rect(wx, ground - h + 12, wx + w / 8, ground - h / 3, lit ? YELLOW : PALE);
        cv.rect(wx + w / 16 - 1, ground - h + 12, wx + w / 16, ground - h / 3, BROWN);
    }
    std::vector<std::pair<int, int>> pts;
    int top = ground - h - w / 4;
    for (int i = 0; i <= 20; i++) {
        double t = i / 20.0;
        int px = x - w / 8 + int(t * double(w + w / 4));
        int sag = int(std::sin(t * M_PI) * w / 16.0);
        pts.push_back({px, ground - h + 4 - (i == 0 || i == 20 ? 10 : 0) + sag - w / 16});
    }
    pts.push_back({x + w - w / 5, top});
    pts.push_back({x + w / 5, top});
    cv.polygon(pts, roof);
    cv.line(x + w / 5, top, x + w - w / 5, top, 3, BLACK);
}

void tree(Canvas &cv, int x, int ground, int size, bool fruit) {
    cv.rect(x - size / 10, ground - size, x + size / 10, ground, BROWN);
    cv.line(x, ground - size * 3 / 4, x - size / 2, ground - size * 5 / 4, size / 12 + 1, BROWN);
    cv.line(x, ground - size * 3 / 4, x + size / 2, ground - size * 5 / 4, size / 12 + 1, BROWN);
    cv.ellipse(x, ground - size * 5 / 4, size * 3 / 4, size / 2, DGREEN);
    cv.ellipse(x - size / 4, ground - size * 11 / 8, size / 3, size / 4, GREEN);
    if (fruit)
        for (int i = 0; i < 9; i++)
            cv.ellipse(x - size / 2 + (i * 37) % size,
                       ground - size * 5 / 4 + (i * 23) % (size / 2) - size / 4, size / 20 + 2,
                       size / 20 + 2, ORANGE);
}

Canvas village() {
    Canvas cv;
    cv.gradient(0, 0, W - 1, 330, SKY, PALE);
    cv.ellipse(380, 70, 34, 34, YELLOW);
    cv.polygon({{0, 300},
                {120, 190},
                {240, 280},
                {380, 170},
                {520, 260},
                {639, 200},
                {639, 330},
                {0, 330}},
               DGREEN);
    cv.gradient(0, 300, W - 1, H - 1, GREEN, DGREEN);
    cv.polygon({{300, 479}, {360, 479}, {330, 330}, {318, 330}}, WOOD);
    house(cv, 60, 340, 160, DGREY, false);
    house(cv, 400, 330, 180, BROWN, false);
    tree(cv, 280, 360, 70, true);
    tree(cv, 600, 380, 50, false);
    // The bottom band carries the messages: keep it dark and quiet.
    cv.gradient(0, 389, W - 1, H - 1, DGREEN, BLACK);
    return cv;
}

Canvas night() {
    Canvas cv;
    cv.gradient(0, 0, W - 1, 300, BLACK, NIGHT);
    for (int i = 0; i < 120; i++) {
        int x = (i * 197 + 31) % W, y = (i * 89 + 17) % 260;
        cv.set(x, y, i % 7 ? WHITE : YELLOW);
        if (i % 11 == 0) cv.rect(x - 1, y, x + 1, y, WHITE), cv.rect(x, y - 1, x, y + 1, WHITE);
    }
    cv.ellipse(120, 90, 40, 40, PALE);
    cv.ellipse(138, 80, 36, 36, NIGHT);
    cv.polygon({{0, 320}, {160, 230}, {300, 300}, {460, 220}, {639, 290}, {639, 479}, {0, 479}},
               BLACK);
    house(cv, 220, 360, 200, DGREY, true);
    tree(cv, 90, 380, 60, false);
    cv.gradient(0, 389, W - 1, H - 1, BLACK, BLACK);
    return cv;
}

// The logo emblem, 400x300: a ring with a tail on a bordered tile.
Canvas logo() {
    Canvas cv;
    cv.rect(0, 0, 399, 299, NIGHT);
    cv.gradient(8, 8, 391, 291, NIGHT, BLACK);
    cv.rect(0, 0, 399, 3, YELLOW), cv.rect(0, 296, 399, 299, YELLOW);
    cv.rect(0, 0, 3, 299, YELLOW), cv.rect(396, 0, 399, 299, YELLOW);
    cv.ring(200, 140, 70, 100, ORANGE);
    cv.ring(200, 140, 76, 94, YELLOW);
    cv.line(250, 190, 310, 260, 18, ORANGE);
    cv.line(252, 192, 306, 254, 8, YELLOW);
    for (int i = 0; i < 5; i++)
        cv.ellipse(150 + i * 25, 140, 8, 8, i == 2 ? RED : WHITE);
    return cv;
}

// The farewell picture, 366x250: a sunset over a calm sea.
Canvas farewell() {
    Canvas cv;
    cv.gradient(0, 0, 365, 150, ORANGE, PINK);
    cv.ellipse(183, 150, 50, 50, YELLOW);
    cv.gradient(0, 150, 365, 249, NIGHT, BLACK);
    for (int y = 160; y < 250; y += 9)
        cv.rect(183 - (y - 140) / 3, y, 183 + (y - 140) / 3, y + 1, ORANGE);
    cv.polygon({{0, 150}, {60, 110}, {120, 150}}, BROWN);
    cv.polygon({{250, 150}, {320, 100}, {365, 130}, {365, 150}}, BROWN);
    return cv;
}

// A persimmon tree for a partial picture, 160x200: an inset in a wooden frame.
Canvas persimmon() {
    Canvas cv;
    cv.rect(0, 0, 159, 199, BLACK);
    cv.rect(1, 1, 158, 198, WOOD);
    cv.rect(6, 6, 153, 193, BROWN);
    cv.gradient(7, 7, 152, 150, SKY, PALE);
    cv.gradient(7, 150, 152, 192, GREEN, DGREEN);
    tree(cv, 80, 186, 96, true);
    cv.rect(6, 6, 153, 6, BLACK), cv.rect(6, 6, 6, 193, BLACK);
    return cv;
}

// The talking face, 120x120, with three mouth positions.
Canvas face(int mouth) {
    Canvas cv;
    cv.rect(0, 0, 119, 119, LGREY);
    cv.rect(2, 2, 117, 117, SKY);
    cv.ellipse(60, 66, 40, 46, SKIN);
    cv.ellipse(60, 30, 44, 22, BLACK); // hair
    cv.rect(16, 30, 24, 70, BLACK);
    cv.rect(96, 30, 104, 70, BLACK);
    cv.ellipse(44, 60, 6, 5, WHITE), cv.ellipse(44, 61, 3, 3, BLACK);
    cv.ellipse(76, 60, 6, 5, WHITE), cv.ellipse(76, 61, 3, 3, BLACK);
    cv.ellipse(34, 80, 6, 3, PINK), cv.ellipse(86, 80, 6, 3, PINK);
    cv.line(60, 66, 58, 80, 2, BROWN);
    if (mouth == 0) cv.line(50, 94, 70, 94, 3, RED);
    if (mouth == 1) cv.ellipse(60, 94, 10, 4, RED);
    if (mouth == 2) cv.ellipse(60, 95, 9, 8, RED), cv.ellipse(60, 99, 5, 3, PINK);
    cv.rect(20, 112, 100, 119, RED); // collar
    return cv;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: paint OUTDIR\n";
        return 2;
    }
    std::string dir = argv[1];
    write_pcx(dir + "/LOGOA.pcx", logo());
    write_pcx(dir + "/LOGOB.pcx", farewell());
    write_pcx(dir + "/VILLAGE.pcx", village());
    write_pcx(dir + "/NIGHT.pcx", night());
    write_pcx(dir + "/TREE.pcx", persimmon());
    for (int i = 0; i < 3; i++)
        write_pcx(dir + "/FACE" + std::to_string(i) + ".pcx", face(i));
    write_pcx(dir + "/BLACK.pcx", Canvas{}, true);
    return 0;
}
