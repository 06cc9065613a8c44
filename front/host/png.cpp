// The screen as a PNG file, through libpng.

#include <png.h>

#include <cstring>

#include "front/host/snapshot.h"

namespace pc::front {

bool write_png(const std::string &path, const Screen &screen, std::string &error) {
    if (screen.width <= 0 || screen.height <= 0 ||
        screen.rgb.size() != static_cast<size_t>(screen.width) * screen.height * 3) {
        error = "no picture to write";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(screen.width);
    image.height = static_cast<png_uint_32>(screen.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, screen.rgb.data(), 0, nullptr)) {
        error = "cannot write '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace pc::front
