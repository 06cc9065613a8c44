// picerror SOURCE.png SHOWN.png [ROWS]: the mean colour error of a picture
// made from SOURCE against it, as picconv reports it: SHOWN's colours taken
// as the adapter shows them (6 bits a component), over the first ROWS rows
// (default all). For bench/run, which holds picconv against netpbm with it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/front/picture.h"

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: picerror SOURCE.png SHOWN.png [ROWS]\n");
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
    std::printf("%.3f\n", picture_error(a, b));
    return 0;
}
