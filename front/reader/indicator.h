// The corner indicator's lettering: a few words in capitals and figures
// ("HURRY", "AUTO", "VOLUME 70%", "BACK 3"), as dots of a small 3x5 font, so
// that any front can draw it over its picture without a font of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::front {

// Dots of the text, one byte a dot (1 lit), row by row; lines ('\n') one
// under the other, left-aligned. Characters the font lacks are blank.
struct Dots {
    int width = 0, height = 0;
    std::vector<uint8_t> lit;
};
Dots indicator_dots(const std::string &text);

} // namespace pc::front
