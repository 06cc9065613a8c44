// Checks a snapshot of vgadraw: 640 x 480, the sixteen default colours in
// their bars, the diagonal white on black. Prints what differs and exits 1.

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Reads a PNG through libpng's simplified interface into packed RGB bytes and compares chosen
// pixels with exact values; the other pixels are not looked at. Reading and the size check come
// first, because the comparisons index the buffer as 640 x 480. The lambda counts mismatches, and
// that count decides the exit status.
struct Rgb {
    int r, g, b;
};

// The default colours of the sixteen palette registers, 8 bits a component.
const Rgb kColours[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                          {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                          {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                          {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgadraw_check FILE.png\n");
        return 2;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    // Set between the two read calls: the buffer size and the finishing call both depend on it,
    // giving three bytes a pixel whatever kind of PNG was opened.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    if (image.width != 640 || image.height != 480) {
        std::fprintf(stderr, "size %ux%u, expected 640x480\n", image.width, image.height);
        return 1;
    }
    int errors = 0;
    auto expect = [&](int x, int y, Rgb want, const char *what) {
        // Pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
        const unsigned char *p = &px[(static_cast<size_t>(y) * 640 + x) * 3];
        if (p[0] != want.r || p[1] != want.g || p[2] != want.b) {
            // Every mismatch is counted, but only the first 20 are printed.
            if (++errors <= 20)
                std::fprintf(stderr, "(%d, %d) %s: %d %d %d, expected %d %d %d\n", x, y, what, p[0],
                             p[1], p[2], want.r, want.g, want.b);
        }
    };
    for (int c = 0; c < 16; ++c)
        for (int y : {0, 120, 239})
            for (int x : {40 * c, 40 * c + 20, 40 * c + 39})
                expect(x, y, kColours[c], "bar");
    // For k = 5, row 245 must be white at x 10 and 11 and black at 9 and 12. Row 240 has no left
    // neighbour to test.
    for (int k = 0; k < 240; ++k) {
        int y = 240 + k;
        expect(2 * k, y, kColours[15], "diagonal");
        expect(2 * k + 1, y, kColours[15], "diagonal");
        if (k > 0) expect(2 * k - 1, y, kColours[0], "left of the diagonal");
        expect(2 * k + 2, y, kColours[0], "right of the diagonal");
        expect(639, y, kColours[0], "background");
    }
    if (errors) std::fprintf(stderr, "%d pixels differ\n", errors);
    return errors ? 1 : 0;
}
