/*
 * Draws a 640 by 480 colour picture in memory and has pnmquant and ppmtopcx turn it into PIC.pcx
 * in `dir`. The first step that fails ends the work with false.
 */
#include "tests/support/netpbm.h"

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace support {

bool netpbm_picture(const std::string &dir, const std::function<uint8_t(int x, int y)> &blue) {
    std::string ppm = "P6\n640 480\n255\n";
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // Scales 0..639 to 0..255 in whole numbers: x = 320 gives 81600 / 639 = 127, and x =
            // 639 gives 255.
            ppm += static_cast<char>((x * 255) / 639);
            ppm += static_cast<char>((y * 255) / 479);
            ppm += static_cast<char>(blue(x, y));
        }
    if (!write_file(dir + "/src.ppm", ppm)) return false;
    // Each program's output is the next one's file.
    const struct {
        std::vector<std::string> argv;
        const char *writes;
    } steps[] = {{{"pnmquant", "16", "src.ppm"}, "q.ppm"},
                 {{"ppmtopcx", "-planes", "4", "q.ppm"}, "PIC.pcx"}};
    for (const auto &step : steps) {
        const Outcome r = run({.argv = step.argv, .dir = dir, .err = Keep::dropped});
        if (r.status != 0 || !write_file(dir + "/" + step.writes, r.out)) return false;
    }
    return true;
}

} // namespace support
