// A 16-colour picture as the four-plane run-length PCX the converters read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hanlib/bgihan.h"

// The PCX bytes of a width x height picture of colour numbers 0-15 (row
// after row) with `palette`, into a buffer from malloc: its length, or 0
// when memory is short (*out is then null).
size_t pcxencode(const uint8_t *pixels, int16_t width, int16_t height,
                 const rgbpalette_t palette[16], uint8_t **out);
