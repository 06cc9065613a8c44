// The screen as a PNG file, through libpng. Neither writer ever opens a file
// through a link: a snapshot is written aside and renamed over its name, a
// screenshot is a file created anew.

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "front/host/snapshot.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

bool drawable(const Screen &screen, std::string &error) {
    if (screen.width <= 0 || screen.height <= 0 ||
        screen.rgb.size() != static_cast<size_t>(screen.width) * screen.height * 3) {
        error = _("no picture to write");
        return false;
    }
    return true;
}

// The picture into the file `fd`, which is closed; false with the reason.
bool write_to(int fd, const std::string &path, const Screen &screen, std::string &error) {
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        error = _("cannot write '") + path + "': " + std::strerror(errno);
        close(fd);
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(screen.width);
    image.height = static_cast<png_uint_32>(screen.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&image, f, 0, screen.rgb.data(), 0, nullptr) != 0;
    const int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = _("cannot write '") + path + "': " +
                (written            ? std::strerror(errno)
                 : image.message[0] ? image.message
                                    : std::strerror(err));
        png_image_free(&image);
        return false;
    }
    return true;
}

// A new file's permissions: what the user's umask leaves of rw-rw-rw-.
void usual_mode(int fd) {
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        // The file merely stays private to its owner.
    }
}

} // namespace

bool write_png(const std::string &path, const Screen &screen, std::string &error) {
    if (!drawable(screen, error)) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = _("cannot write '") + path + "': " + std::strerror(errno);
        return false;
    }
    dos_temp_add(temp.c_str());
    usual_mode(fd);
    bool ok = write_to(fd, path, screen, error);
    // The rename replaces whatever has the name, a link too, and follows none.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = _("cannot write '") + path + "': " + std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    dos_temp_drop(temp.c_str());
    return ok;
}

int create_png(const std::string &path, const Screen &screen, std::string &error) {
    if (!drawable(screen, error)) return -1;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return 0; // a file, a folder or a link: the name is taken
        error = _("cannot write '") + path + "': " + std::strerror(errno);
        return -1;
    }
    dos_temp_add(path.c_str()); // until it is whole
    const bool ok = write_to(fd, path, screen, error);
    if (!ok) unlink(path.c_str());
    dos_temp_drop(path.c_str());
    return ok ? 1 : -1;
}

} // namespace pc::front
