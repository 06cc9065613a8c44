// Draws the demo's scene as an author's paint program would save it: PNG
// pictures in true colour, the figure and the face with transparent parts.
// picconv then gives them one palette together.
//
//   scene_paint OUTDIR   writes DUSK, STARS (640 x 480), FOX (200 x 160) and
//                        KID0-2 (96 x 96, the mouth shut, half open, open) .png
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Paints four kinds of picture in memory as RGBA pixels and writes them out as PNG files. The
// shapes work out a coverage for each pixel and hand it to put, the one place where pixels change,
// so later shapes lie over earlier ones and the order of the calls is the depth order. The
// landscapes fill their whole canvas and end up opaque, while the fox and the face leave the
// pixels they don't touch transparent. The noise and the star places are computed from coordinates
// and indices, so each run gives the same pictures. main builds the canvases and stops at the
// first one that save can't write.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgba; // 4 bytes a pixel, all clear at first
    Canvas(int width, int height)
        : w(width), h(height), rgba(static_cast<size_t>(width) * height * 4, 0) {}
    // Lays colour (r, g, b) over the pixel with coverage a (0 to 1).
    void put(int x, int y, double r, double g, double b, double a = 1) {
        // Shapes may reach over the border, as what falls outside is dropped here. Zero coverage
        // must leave too: on a clear pixel it would make out zero, and out is a divisor below.
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        uint8_t *p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        // The stored colour isn't multiplied by its alpha, so the mix is divided by the new alpha.
        // Half coverage on a clear pixel gives out = 0.5 and keeps the full colour, with alpha
        // 128; on an opaque pixel out stays 1.
        const double under = p[3] / 255.0, out = a + under * (1 - a);
        const double c[3] = {r, g, b};
        for (int k = 0; k < 3; k++)
            p[k] = static_cast<uint8_t>(
                std::clamp((c[k] * a + p[k] * under * (1 - a)) / out, 0.0, 255.0));
        p[3] = static_cast<uint8_t>(std::lround(out * 255));
    }
    // A filled ellipse with a soft edge one pixel wide.
    void ellipse(double cx, double cy, double rx, double ry, double r, double g, double b) {
        // The box is a pixel larger on each side, to leave room for the soft edge and for the cut
        // to whole numbers.
        for (int y = static_cast<int>(cy - ry - 1); y <= cy + ry + 1; y++)
            for (int x = static_cast<int>(cx - rx - 1); x <= cx + rx + 1; x++) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                // Turns the relative distance from the outline into pixels, negative inside; for a
                // circle it is exact. A pixel centre right on the outline has d = 0 and gets half
                // coverage.
                const double d = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
                put(x, y, r, g, b, std::clamp(0.5 - d, 0.0, 1.0));
            }
    }
    // A filled triangle, its edges softened.
    void triangle(double x0, double y0, double x1, double y1, double x2, double y2, double r,
                  double g, double b) {
        const int left = static_cast<int>(std::min({x0, x1, x2})) - 1,
                  right = static_cast<int>(std::max({x0, x1, x2})) + 1,
                  top = static_cast<int>(std::min({y0, y1, y2})) - 1,
                  bottom = static_cast<int>(std::max({y0, y1, y2})) + 1;
        // Signed distance of (px, py) from the line through a and b: the cross product divided by
        // the side's length. The three corners must therefore differ from each other.
        auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
            const double len = std::hypot(bx - ax, by - ay);
            return ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / len;
        };
        // The corners may come in either turning direction; s flips the signs so that inside is
        // positive. The fox's first ear, (48, 42), (58, 8), (72, 36), has the cross product 10 *
        // -6 + 34 * 24 = 756, so s is 1.
        const double s = edge(x0, y0, x1, y1, x2, y2) > 0 ? 1 : -1;
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++) {
                const double px = x + 0.5, py = y + 0.5;
                // The smallest of the three distances belongs to the nearest side, and it is
                // negative as soon as the point lies outside one of them.
                const double d =
                    std::min({s * edge(x0, y0, x1, y1, px, py), s * edge(x1, y1, x2, y2, px, py),
                              s * edge(x2, y2, x0, y0, px, py)});
                put(x, y, r, g, b, std::clamp(d + 0.5, 0.0, 1.0));
            }
    }
};

bool save(const Canvas &c, const std::string &path) {
    png_image image;
    // The library wants the structure zeroed, with its version set, before the call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(c.w);
    image.height = static_cast<png_uint_32>(c.h);
    image.format = PNG_FORMAT_RGBA;
    // The 0 before the pixels asks for no conversion to 8 bits; the one after them is the row
    // stride, which the library then takes from the width, as the rows lie without gaps.
    if (png_image_write_to_file(&image, path.c_str(), 0, c.rgba.data(), 0, nullptr)) return true;
    std::fprintf(stderr, "scene_paint: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
}

// Small noise, the same for the same place.
double grain(int x, int y) {
    // Unsigned arithmetic wraps by definition, which the mixing relies on. The result uses the top
    // byte, the best mixed one, and lies between -0.5 and 0.5: for (0, 0) the byte is 60, giving
    // about -0.26.
    uint32_t s = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 24) / 255.0 - 0.5;
}

// Rolling hills under a sky from `top` at the top to `low` at the horizon.
Canvas landscape(const double top[3], const double low[3], const double hill[3],
                 const double far_hill[3], bool stars) {
    Canvas c(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // Squaring t holds the upper colour longer: at row 150 t is 0.5, so the blend has gone
            // only a quarter of the way. From row 300 down it stays at `low`.
            const double t = std::min(1.0, y / 300.0);
            double v[3];
            for (int k = 0; k < 3; k++)
                v[k] = top[k] + (low[k] - top[k]) * t * t + 6 * grain(x, y);
            c.put(x, y, v[0], v[1], v[2]);
        }
    if (stars)
        for (int i = 0; i < 90; i++) {
            // The x comes from one wrapped product and the y from a further step, so the stars
            // don't line up. Star 0 lands at (185, 50). Rows stay below 250, above the highest
            // possible far hill at 263.
            uint32_t s = static_cast<uint32_t>(i) * 2654435761u + 12345u;
            const int x = static_cast<int>(s % 640);
            s = s * 1664525u + 1013904223u;
            const int y = static_cast<int>((s >> 8) % 250);
            c.ellipse(x, y, 1.2, 1.2, 250, 250, 220);
        }
    // Each column is painted far hill first, then the near one over it, both down to the bottom
    // edge. The far hill gets lighter downwards and the near one darker.
    for (int x = 0; x < 640; x++) {
        const double far_top = 300 + 25 * std::sin(x / 70.0) + 12 * std::sin(x / 23.0);
        const double near_top = 350 + 35 * std::sin(x / 110.0 + 1.3) + 8 * std::sin(x / 31.0);
        for (int y = static_cast<int>(far_top); y < 480; y++) {
            const double shade = 0.85 + 0.15 * (y - far_top) / 180 + 0.08 * grain(x, y);
            c.put(x, y, far_hill[0] * shade, far_hill[1] * shade, far_hill[2] * shade);
        }
        for (int y = static_cast<int>(near_top); y < 480; y++) {
            const double shade = 1.0 - 0.35 * (y - near_top) / 130 + 0.1 * grain(x, y);
            c.put(x, y, hill[0] * shade, hill[1] * shade, hill[2] * shade);
        }
    }
    return c;
}

// A sitting fox, facing left.
Canvas fox() {
    // Painted from back to front: the tail goes under the body, and the dark inner ears over the
    // fur ones.
    Canvas c(200, 160);
    const double fur[3] = {236, 124, 52}, light[3] = {250, 226, 196}, dark[3] = {64, 36, 28};
    c.ellipse(150, 118, 34, 26, fur[0] * 0.9, fur[1] * 0.9, fur[2]); // tail
    c.ellipse(172, 126, 14, 11, light[0], light[1], light[2]);       // its tip
    c.ellipse(105, 108, 42, 46, fur[0], fur[1], fur[2]);             // body
    c.ellipse(98, 122, 22, 30, light[0], light[1], light[2]);        // chest
    c.ellipse(70, 58, 30, 26, fur[0], fur[1], fur[2]);               // head
    c.triangle(48, 42, 58, 8, 72, 36, fur[0], fur[1], fur[2]);       // ears
    c.triangle(72, 36, 88, 6, 94, 40, fur[0], fur[1], fur[2]);
    c.triangle(54, 36, 59, 18, 66, 34, dark[0], dark[1], dark[2]);
    c.triangle(78, 34, 87, 16, 89, 38, dark[0], dark[1], dark[2]);
    c.triangle(30, 66, 52, 50, 56, 76, light[0], light[1], light[2]); // muzzle
    c.ellipse(32, 66, 4, 4, dark[0], dark[1], dark[2]);               // nose
    c.ellipse(62, 52, 3.5, 4.5, dark[0], dark[1], dark[2]);           // eye
    c.ellipse(86, 150, 9, 6, dark[0], dark[1], dark[2]);              // paws
    c.ellipse(118, 152, 9, 6, dark[0], dark[1], dark[2]);
    return c;
}

// A child's face; `mouth` 0 shut, 1 half open, 2 open.
Canvas face(int mouth) {
    Canvas c(96, 96);
    c.ellipse(48, 44, 40, 36, 64, 36, 28);    // hair
    c.ellipse(48, 54, 34, 36, 250, 220, 188); // face
    c.ellipse(48, 24, 36, 16, 64, 36, 28);    // fringe
    c.ellipse(34, 52, 4, 5, 64, 36, 28);      // eyes
    c.ellipse(62, 52, 4, 5, 64, 36, 28);
    c.ellipse(24, 66, 7, 4, 250, 160, 100); // cheeks
    c.ellipse(72, 66, 7, 4, 250, 160, 100);
    // The mouth's half height, indexed by `mouth`, which must be 0 to 2. A shut mouth gets a dark
    // line over the thin red ellipse.
    const double open[3] = {2, 5, 9};
    c.ellipse(48, 74, 10, open[mouth], 168, 0, 0);
    if (mouth == 0) c.ellipse(48, 74, 10, 1.5, 64, 36, 28);
    return c;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_paint OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    const double dusk_top[3] = {70, 60, 140}, dusk_low[3] = {250, 150, 80},
                 dusk_hill[3] = {70, 120, 60}, dusk_far[3] = {120, 110, 130};
    const double night_top[3] = {8, 10, 40}, night_low[3] = {40, 50, 110},
                 night_hill[3] = {20, 44, 36}, night_far[3] = {36, 40, 70};
    Canvas dusk = landscape(dusk_top, dusk_low, dusk_hill, dusk_far, false);
    // Drawn after the hills, so it would cover them where they met; its lowest row is 290, and the
    // far hill below it starts near 322.
    dusk.ellipse(470, 250, 40, 40, 255, 220, 120); // the sun going down
    Canvas stars = landscape(night_top, night_low, night_hill, night_far, true);
    stars.ellipse(500, 90, 30, 30, 250, 246, 210); // the moon
    // The && chain stops at the first failure, and the loop below then doesn't start. Files
    // already written stay, and the exit code is 1.
    bool ok = save(dusk, out + "/DUSK.png") && save(stars, out + "/STARS.png") &&
              save(fox(), out + "/FOX.png");
    for (int m = 0; m < 3 && ok; m++)
        ok = save(face(m), out + "/KID" + std::to_string(m) + ".png");
    return ok ? 0 : 1;
}
