// Snapshots: the screen at a prompt as DIR/0001.png, DIR/0002.png ...

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "front/host/snapshot.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

constexpr int kTextWidth = 640, kTextHeight = 480;

bool g_keep_last = false;
Screen g_last_graphics;                  // width 0 while none was kept
uint64_t g_last_generation = UINT64_MAX; // the screen generation it shows

Screen black_screen() {
    Screen s;
    s.width = kTextWidth;
    s.height = kTextHeight;
    // Three zero bytes a pixel, 640 x 480 x 3 = 921600, the size that the PNG writers check for.
    s.rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    return s;
}

// mkdir -p
bool make_dirs(const std::string &dir, std::string &error) {
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" gives "/a", then, with no
        // slash left, the whole "/a/b". An empty name makes nothing and fails at the stat below.
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (path.empty()) continue;
        // EEXIST is also what a plain file of that name gives; the stat after the loop catches
        // that for the last part.
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            error = _("cannot make folder '") + path + "': " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "'" + dir + _("' is not a folder");
        return false;
    }
    return true;
}

} // namespace

Screen snapshot_screen() {
    Screen s = render_screen();
    if (s.width <= 0 || s.height <= 0) return black_screen();
    return s;
}

Screen final_screen() {
    Screen s = render_screen();
    if (s.width > 0 && s.height > 0) return s;
    if (g_last_graphics.width > 0) return g_last_graphics;
    return black_screen();
}

void keep_last_graphics_screen(bool on) {
    g_keep_last = on;
}

// Renders at most once for each screen generation. The generation is noted even when the render is
// empty, so a text screen is not rendered again, and the graphics screen kept before it stays for
// final_screen().
void note_mode_changing() {
    if (!g_keep_last) return;
    const uint64_t generation = screen_generation();
    if (generation == g_last_generation) return; // kept already, or a text screen
    Screen s = render_screen();
    g_last_generation = generation;
    if (s.width > 0 && s.height > 0) g_last_graphics = std::move(s);
}

bool Snapshots::open(const std::string &dir, std::string &error) {
    if (!make_dirs(dir, error)) return false;
    // A folder given as a link (a story folder may ship one) would have the
    // snapshots land wherever it points.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
        error = "'" + dir + _("' is a symbolic link, not a folder of its own");
        return false;
    }
    // Set only once both checks have passed: until an open succeeds, dir_ stays empty and take()
    // does nothing.
    dir_ = dir;
    count_ = 0;
    return true;
}

void Snapshots::take(const Screen &screen) {
    if (dir_.empty()) return;
    char name[32];
    // The number goes up before the write, so a failed snapshot still uses its number and leaves a
    // gap. Four digits are a minimum: 12 gives "/0012.png", 10000 gives "/10000.png".
    std::snprintf(name, sizeof name, "/%04d.png", ++count_);
    std::string error;
    if (!write_png(dir_ + name, screen, error) && !warned_) {
        std::fprintf(stderr, _("pc: snapshot: %s\n"), error.c_str());
        warned_ = true;
    }
}

} // namespace pc::front
