// The host's picture service for picconv: a PNG of any kind read, its
// transparency laid on a background colour, scaled to the size a story
// picture has, and given the kit's 16 colours. Reading is libpng's work and
// choosing and placing the colours (with Floyd-Steinberg dithering)
// libimagequant's; neither library is seen outside front/picture.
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
    // -1: alpha is laid on `background`. 0-15: the PNG's transparent parts
    // (alpha below one half, and the room around the fitted PNG) become this
    // entry, which no other pixel of the picture then uses. Only
    // pic_convert_scene reads it.
    int16_t clear;
} picrequest_t;

typedef struct {
    int32_t srcwidth, srcheight; // the PNG's own size
    uint8_t *pixels;             // width x height colour numbers 0-15, row after row
    // Components are multiples of 4 from 0 to 252, what the adapter's 6-bit
    // colour registers hold and a PAL file stores.
    piccolor_t palette[16];
    int16_t used;    // colours of the palette the pixels use
    double error;    // mean colour error, see picture_error below; of a picture with
                     // transparent parts, the mean over its other pixels
    int32_t cleared; // pixels given the transparent entry
    char why[300];   // what went wrong, for a failed call
} picresult_t;

// 0, or -1 with `why` set (nothing to free then). pic_free releases `pixels`.
int pic_convert(const char *pngfile, const picrequest_t *request, picresult_t *result);
void pic_free(picresult_t *result);

// A scene: `count` pictures that are shown together and so share one palette.
// With `onto` null the 16 colours are chosen for all of them at once (each
// picture weighed by the square root of its size, so that a small figure
// keeps its own colours beside a whole-screen background), the entries in
// requests[0].keep holding requests[0].fixed; with `onto` given (16 colours
// in 6 bits, a palette of a PAL file) the pictures are mapped onto it as it
// is. Either way every result has the same palette. 0, or -1 with `why` set
// (naming the PNG at fault in `failed`, or -1); nothing to free then.
int pic_convert_scene(int count, const char *const *pngfiles, const picrequest_t *requests,
                      const piccolor_t *onto, picresult_t *results, int *failed, char *why,
                      size_t whysize);

namespace pc::picture {

// 8-bit red, green, blue, row after row; `alpha`, when not empty, the
// coverage of each pixel (0 to 255; the colour is laid on the background
// already).
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> alpha;
};

// Any PNG (palette, grey, 16 bits, with or without alpha) as 8-bit RGB, alpha
// laid on `background` (and kept in `alpha` when `keep_alpha`). False with
// `error` set.
bool read_png(const std::string &path, piccolor_t background, Rgb &out, std::string &error,
              bool keep_alpha = false);
// The picture scaled to fit inside width x height with its aspect kept
// (averaging the pixels it shrinks, interpolating those it enlarges),
// centred, `background` around it (transparent, when it has alpha).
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
