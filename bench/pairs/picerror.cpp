// picerror [--both] SOURCE.png SHOWN.png [ROWS]: the mean colour error of a
// picture made from SOURCE against it, as picconv reports it: SHOWN's colours
// taken as the adapter shows them (6 bits a component), over the first ROWS
// rows (default all). --both adds the plain per-pixel distance. For
// bench/run, which holds picconv against netpbm with it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/picture/picture.h"

// The mean distance in RGB of each pixel on its own.
double per_pixel(const pc::picture::Rgb &a, const pc::picture::Rgb &b) {
    double total = 0;
    for (size_t i = 0; i + 2 < a.data.size(); i += 3) {
        double d2 = 0;
        for (size_t c = 0; c < 3; ++c) {
            const double d = a.data[i + c] - b.data[i + c];
            d2 += d * d;
        }
        total += std::sqrt(d2);
    }
    return total / static_cast<double>(a.data.size() / 3);
}

int main(int argc, char **argv) {
    const bool both = argc > 1 && std::string(argv[1]) == "--both";
    if (both) {
        ++argv;
        --argc;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: picerror [--both] SOURCE.png SHOWN.png [ROWS]\n");
        return 2;
    }
    using namespace pc::picture;
    Rgb a, b;
    std::string error;
    const piccolor_t black{0, 0, 0};
    if (!read_png(argv[1], black, a, error) || !read_png(argv[2], black, b, error)) {
        std::fprintf(stderr, "picerror: %s\n", error.c_str());
        return 1;
    }
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "picerror: %d x %d against %d x %d\n", a.width, a.height, b.width,
                     b.height);
        return 1;
    }
    const int rows = argc == 4 ? std::atoi(argv[3]) : a.height;
    if (rows < 1 || rows > a.height) return 2;
    a.height = b.height = rows;
    a.data.resize(static_cast<size_t>(a.width) * rows * 3);
    b.data.resize(a.data.size());
    for (auto &v : b.data)
        v = shown(v);
    if (both)
        std::printf("%.3f %.3f\n", picture_error(a, b), per_pixel(a, b));
    else
        std::printf("%.3f\n", picture_error(a, b));
    return 0;
}
