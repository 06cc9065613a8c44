// The host's picture service for picconv: a PNG of any kind read, its
// transparency laid on a background colour, scaled to the size a story
// picture has, and given the kit's 16 colours. Reading is libpng's work and
// choosing and placing the colours (with Floyd-Steinberg dithering)
// libimagequant's; neither library is seen outside pc/front.
//
// The first half is the plain interface the image tool calls; the second the
// steps behind it, for the tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct {
    uint8_t r, g, b;
} piccolor_t;

typedef struct {
    int16_t width, height; // the picture made: the PNG fits inside, aspect kept, centred
    piccolor_t background; // under transparent pixels and around the fitted PNG
    uint16_t keep;         // bit i set: colour i of the palette is fixed[i]
    piccolor_t fixed[16];
    int16_t dither; // 1: Floyd-Steinberg dithering; 0: each pixel its nearest colour
} picrequest_t;

typedef struct {
    int32_t srcwidth, srcheight; // the PNG's own size
    uint8_t *pixels;             // width x height colour numbers 0-15, row after row
    // Components are multiples of 4 from 0 to 252, what the adapter's 6-bit
    // colour registers hold and a PAL file stores.
    piccolor_t palette[16];
    int16_t used;  // colours of the palette the pixels use
    double error;  // mean colour error, see picture_error below
    char why[300]; // what went wrong, for a failed call
} picresult_t;

// 0, or -1 with `why` set (nothing to free then). pic_free releases `pixels`.
int pic_convert(const char *pngfile, const picrequest_t *request, picresult_t *result);
void pic_free(picresult_t *result);

namespace pc::picture {

// 8-bit red, green, blue, row after row.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
};

// Any PNG (palette, grey, 16 bits, with or without alpha) as 8-bit RGB, alpha
// laid on `background`. False with `error` set.
bool read_png(const std::string &path, piccolor_t background, Rgb &out, std::string &error);
// The picture scaled to fit inside width x height with its aspect kept
// (averaging the pixels it shrinks, interpolating those it enlarges),
// centred, `background` around it.
Rgb fit(const Rgb &in, int width, int height, piccolor_t background);
// What the screen shows for a palette component of 6 bits held as a multiple
// of 4: the adapter's 6-bit value widened to 8 bits (63 becomes 255).
uint8_t shown(uint8_t component);
// Mean colour error of `b` against `a` (same size; -1 otherwise): the mean
// over the pixels of the distance in RGB, 0 to 255 a component, between the
// two colours seen there, each pixel taken with its eight neighbours as the
// eye blends them. So a dithered area counts by the colour it makes, not by
// each dot's distance from the source.
double picture_error(const Rgb &a, const Rgb &b);

} // namespace pc::picture
