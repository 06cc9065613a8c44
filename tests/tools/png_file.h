// PNG files for picconv's tests, written through libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>

// A PNG of `width` x `height` pixels, 3 bytes a pixel (RGB) or, with
// `alpha`, 4 (RGBA); false when libpng could not write it.
inline bool write_png(const std::string &path, int width, int height, const uint8_t *pixels,
                      bool alpha) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}
