// A picture of many colours reduced to 16 and written as a PCX file by
// netpbm, an encoder that is not ours, for the converters' tests and
// benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace support {

// Writes into `dir` src.ppm (640 x 480: red rising to the right, green
// downwards, blue as `blue` gives it for each pixel), q.ppm (pnmquant 16 of
// it) and PIC.pcx (ppmtopcx -planes 4 of q.ppm). False when netpbm is not
// there or fails.
bool netpbm_picture(const std::string &dir, const std::function<uint8_t(int x, int y)> &blue);

} // namespace support
