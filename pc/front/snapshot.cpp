// Snapshots: the screen as PNG through libpng.

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/front/platform.h"

namespace pc::front {
namespace {

// The size of the all-black picture that stands in when no frame can be had.
constexpr int kTextWidth = 640, kTextHeight = 480;

Screen black_screen() {
    Screen s;
    s.width = kTextWidth;
    s.height = kTextHeight;
    s.rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    return s;
}

// mkdir -p
bool make_dirs(const std::string &dir, std::string &error) {
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash, so "/a/b" makes "/a" and then, once
        // find returns npos and substr takes the whole string, "/a/b".
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (path.empty()) continue;
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot make folder '" + path + "': " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the end result is checked
    // here. An empty `dir` fails here too.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "'" + dir + "' is not a folder";
        return false;
    }
    return true;
}

} // namespace

bool write_png(const std::string &path, const Screen &screen, std::string &error) {
    // libpng is handed only a pointer, so the buffer must hold exactly width x height x 3 bytes or
    // it would read past the end.
    if (screen.width <= 0 || screen.height <= 0 ||
        screen.rgb.size() != static_cast<size_t>(screen.width) * screen.height * 3) {
        error = "no picture to write";
        return false;
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(screen.width);
    image.height = static_cast<png_uint_32>(screen.height);
    image.format = PNG_FORMAT_RGB;
    // The zero row stride means rows packed without padding, as Screen holds them.
    if (!png_image_write_to_file(&image, path.c_str(), 0, screen.rgb.data(), 0, nullptr)) {
        error = "cannot write '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

Screen snapshot_screen() {
    Screen s = render_screen();
    if (s.width <= 0 || s.height <= 0) return black_screen();
    return s;
}

Screen final_screen() {
    Screen s = render_screen();
    if (s.width > 0 && s.height > 0) return s;
    // Unlike snapshot_screen, this falls back on the last graphics frame before giving black.
    const Screen &kept = last_graphics_frame();
    if (kept.width > 0 && kept.height > 0) return kept;
    return black_screen();
}

bool Snapshots::open(const std::string &dir, std::string &error) {
    if (!make_dirs(dir, error)) return false;
    // Set only once the folder exists: an empty dir_ is what makes take() do nothing. Numbering
    // restarts, so opening the same folder again overwrites its pictures.
    dir_ = dir;
    count_ = 0;
    return true;
}

void Snapshots::take(const Screen &screen) {
    if (dir_.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", ++count_);
    std::string error;
    // Every picture is still tried after a failure, but only the first failure is reported. A
    // failed one uses up its number.
    if (!write_png(dir_ + name, screen, error) && !warned_) {
        std::fprintf(stderr, "pc: snapshot: %s\n", error.c_str());
        warned_ = true;
    }
}

} // namespace pc::front
