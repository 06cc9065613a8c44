// winprobe: one measured run of a windowed program on the X display in
// $DISPLAY (an Xvfb of the caller's, started with a black root window).
//
//   winprobe [-C DIR] [--settle S] [--seconds S] [--keys N] [--watch X Y W H]
//            [--log FILE] -- PROGRAM ARGS...
//
// Starts PROGRAM in DIR, polls the server until one of its windows shows a
// frame with content (two or more pixel values; a window not yet drawn is all
// one colour), waits S seconds of --settle for the program to reach its
// prompt, then measures for --seconds. Prints one line of key=value:
//   startup_ms   from the spawn to the first frame with content
//   cpu_percent  user + system time of all its threads over the measured
//                span, as a share of one core
//   rss_kb       resident memory at the end of the span (VmRSS)
//   hwm_kb       the peak resident memory (VmHWM)
//   threads      threads at the end
// With --keys N, after the measured span it then presses Return N times
// (through the XTest extension, the pointer over the window), each time
// waiting until the window shows a new frame (--watch: a change inside that
// rectangle of the window, in window pixels; the whole window by default),
// and prints as well:
//   key_ms       the median time from a key to the frame it brings
//   key_max_ms   the longest of them
//   key_missed   keys after which nothing changed within 5 seconds
// The program is then ended (SIGTERM, SIGKILL after two seconds). Exit status
// 0 when all was measured, 1 when the program ended early or showed nothing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleep_s(double s) {
    const auto whole = static_cast<time_t>(s);
    timespec ts{whole, static_cast<long>((s - static_cast<double>(whole)) * 1e9)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

bool alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// utime + stime of the whole process (its threads, living and ended), seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long status_kb(pid_t pid, const char *key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// True when the visible window holds two or more pixel values.
bool has_content(Display *dpy, Window w, int width, int height) {
    XImage *img = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return false;
    bool found = false;
    const unsigned long first = XGetPixel(img, 0, 0);
    for (int y = 0; y < height && !found; y += 2)
        for (int x = 0; x < width; ++x)
            if (XGetPixel(img, x, y) != first) {
                found = true;
                break;
            }
    XDestroyImage(img);
    return found;
}

// A mapped top-level window of a useful size that shows content. The server
// is ours, so any such window is the program's (once the last run's is gone).
bool frame_shown(Display *dpy, Window *found = nullptr) {
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a)) continue;
        if (a.map_state != IsViewable || a.width < 320 || a.height < 200) continue;
        shown = has_content(dpy, children[i], a.width, a.height);
        if (shown && found) *found = children[i];
    }
    if (children) XFree(children);
    return shown;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0; // w == 0: the whole window
};

// A checksum of the rectangle of the window as the server shows it.
uint64_t frame_sum(Display *dpy, Window w, Rect r) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return 0;
    if (r.w == 0) r = {0, 0, a.width, a.height};
    r.w = std::min(r.w, a.width - r.x);
    r.h = std::min(r.h, a.height - r.y);
    if (r.w <= 0 || r.h <= 0) return 0;
    XImage *img = XGetImage(dpy, w, r.x, r.y, static_cast<unsigned>(r.w),
                            static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (!img) return 0;
    uint64_t sum = 1469598103934665603ull;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            sum = (sum ^ XGetPixel(img, x, y)) * 1099511628211ull;
    XDestroyImage(img);
    return sum;
}

struct KeyTimes {
    std::vector<double> ms;
    int missed = 0;
};

// Presses Return `count` times, each time timing the first change of the
// watched rectangle that follows.
KeyTimes time_keys(Display *dpy, Window w, Rect watch, int count) {
    KeyTimes out;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return out;
    // No window manager gives the focus: take it for the program's window.
    XWarpPointer(dpy, None, w, 0, 0, 0, 0, a.width / 2, a.height / 2);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XSync(dpy, False);
    sleep_s(0.2);
    const unsigned code = XKeysymToKeycode(dpy, XK_Return);
    for (int k = 0; k < count; ++k) {
        const uint64_t before = frame_sum(dpy, w, watch);
        const double t0 = now_s();
        XTestFakeKeyEvent(dpy, code, True, 0);
        XTestFakeKeyEvent(dpy, code, False, 0);
        XFlush(dpy);
        bool changed = false;
        while (now_s() - t0 < 5) {
            if (frame_sum(dpy, w, watch) != before) {
                changed = true;
                break;
            }
            sleep_s(0.0005);
        }
        if (changed)
            out.ms.push_back((now_s() - t0) * 1000);
        else
            ++out.missed;
        sleep_s(0.3); // let the page settle before the next key
    }
    return out;
}

int ignore_x_errors(Display *, XErrorEvent *) {
    return 0;
} // a window gone between calls

void end_program(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        sleep_s(0.01);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int usage() {
    std::fprintf(stderr, "usage: winprobe [-C DIR] [--settle S] [--seconds S] [--keys N] "
                         "[--watch X Y W H] [--log FILE] -- PROGRAM ARGS...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::string dir = ".", log = "/dev/null";
    double settle = 3, seconds = 20;
    int keys = 0;
    Rect watch;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return usage();
        if (a == "-C")
            dir = argv[++i];
        else if (a == "--settle")
            settle = std::atof(argv[++i]);
        else if (a == "--seconds")
            seconds = std::atof(argv[++i]);
        else if (a == "--keys")
            keys = std::atoi(argv[++i]);
        else if (a == "--watch" && i + 4 < argc) {
            watch.x = std::atoi(argv[++i]);
            watch.y = std::atoi(argv[++i]);
            watch.w = std::atoi(argv[++i]);
            watch.h = std::atoi(argv[++i]);
        } else if (a == "--log")
            log = argv[++i];
        else
            return usage();
    }
    if (i >= argc) return usage();

    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "winprobe: cannot open the display %s\n",
                     getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    // The window of a run before may take a moment to go.
    for (int n = 0; n < 500 && frame_shown(dpy); ++n)
        sleep_s(0.01);
    if (frame_shown(dpy)) {
        std::fprintf(stderr, "winprobe: another window is still on the screen\n");
        return 1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const double t0 = now_s();
    const int rc = posix_spawn(&pid, argv[i], &actions, nullptr, argv + i, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "winprobe: cannot start %s: %s\n", argv[i], strerror(rc));
        return 1;
    }

    double startup = -1;
    Window window = 0;
    while (now_s() - t0 < 30 && alive(pid)) {
        if (frame_shown(dpy, &window)) {
            startup = now_s() - t0;
            break;
        }
        sleep_s(0.001);
    }
    if (startup < 0) {
        std::fprintf(stderr, "winprobe: %s showed no frame\n", argv[i]);
        if (alive(pid)) end_program(pid);
        return 1;
    }

    sleep_s(settle);
    const double c0 = cpu_seconds(pid), w0 = now_s();
    sleep_s(seconds);
    const double c1 = cpu_seconds(pid), w1 = now_s();
    const long rss = status_kb(pid, "VmRSS"), hwm = status_kb(pid, "VmHWM");
    const long threads = status_kb(pid, "Threads");
    bool ok = alive(pid) && c0 >= 0 && c1 >= 0;
    KeyTimes key_times;
    if (ok && keys > 0) {
        key_times = time_keys(dpy, window, watch, keys);
        ok = alive(pid);
    }
    if (ok) end_program(pid);
    XCloseDisplay(dpy);
    if (!ok) {
        std::fprintf(stderr, "winprobe: %s ended before it was measured\n", argv[i]);
        return 1;
    }
    std::printf("startup_ms=%.1f cpu_percent=%.3f rss_kb=%ld hwm_kb=%ld threads=%ld",
                startup * 1000, 100 * (c1 - c0) / (w1 - w0), rss, hwm, threads);
    if (keys > 0) {
        std::vector<double> &ms = key_times.ms;
        std::sort(ms.begin(), ms.end());
        std::printf(" key_ms=%.2f key_max_ms=%.2f key_missed=%d",
                    ms.empty() ? -1 : ms[ms.size() / 2], ms.empty() ? -1 : ms.back(),
                    key_times.missed);
    }
    std::printf("\n");
    return 0;
}
