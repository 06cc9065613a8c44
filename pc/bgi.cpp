// The host graphics library of the image tools (see pc/bgi.h). It knows the
// modes of the one driver there is, the EGA/VGA driver; entering a mode is a
// video BIOS mode set, checked by reading the mode back, so an adapter whose
// BIOS cannot show the mode is refused rather than assumed.

#include "pc/bgi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dos.h"

// Keeps the state of one graphics session and turns calls on it into video BIOS requests or stored
// settings. The free functions at the end forward to a single shared object, g_host, which holds
// the registered drivers, the current mode and the last failure. A driver has to be registered
// before initgraph can succeed, because the requested number is looked up in the registered
// drivers' codes, then in the mode table, then against the detected adapter. Page, colour, fill
// and viewport calls need an open session and check their arguments against the current mode's
// row.
bgi_driver_t EGAVGA_driver_far = {{'Q', 'S', 'K', 'G', 'D', 'R', 'V', 0},
                                  {'E', 'G', 'A', 'V', 'G', 'A', 0, 0, 0},
                                  {BGI_EGA, BGI_EGA64, BGI_VGA, 0}};

namespace pc::bgi {
namespace {

constexpr char kSignature[8] = {'Q', 'S', 'K', 'G', 'D', 'R', 'V', 0};
// With ten entries, user driver numbers run from 128 to 137.
constexpr size_t kUserDrivers = 10;

struct ModeInfo {
    int driver, mode;
    uint8_t bios; // video BIOS mode number
    int width, height, maxcolor, pages;
};

// Driver and mode together form the key. BIOS mode 10h appears under three drivers with different
// limits: on the EGA64 it has colours 0 to 3 and one page, on the other two 0 to 15 and two pages.
constexpr std::array<ModeInfo, 7> kModes = {{
    {BGI_VGA, 0, 0x0E, 640, 200, 15, 4},
    {BGI_VGA, 1, 0x10, 640, 350, 15, 2},
    {BGI_VGA, 2, 0x12, 640, 480, 15, 1},
    {BGI_EGA, 0, 0x0E, 640, 200, 15, 4},
    {BGI_EGA, 1, 0x10, 640, 350, 15, 2},
    {BGI_EGA64, 0, 0x0E, 640, 200, 15, 1},
    {BGI_EGA64, 1, 0x10, 640, 350, 3, 1},
}};

const ModeInfo *find_mode(int driver, int mode) {
    for (const auto &m : kModes)
        if (m.driver == driver && m.mode == mode) return &m;
    return nullptr;
}

// Whether an adapter (its detected driver number) can show a driver's modes:
// a VGA shows the EGA's, an EGA with full memory the EGA64's.
bool adapter_shows(int adapter, int driver) {
    switch (driver) {
    case BGI_VGA:
        return adapter == BGI_VGA;
    case BGI_EGA:
        return adapter == BGI_EGA || adapter == BGI_VGA;
    case BGI_EGA64:
        return adapter == BGI_EGA64 || adapter == BGI_EGA || adapter == BGI_VGA;
    default:
        return false;
    }
}

REGS video(uint16_t ax, uint16_t bx = 0) {
    REGS r{};
    r.x.ax = ax;
    r.x.bx = bx;
    int86(0x10, &r, &r);
    return r;
}

// Bit 7 of the reported mode says that the screen was not cleared; masking it lets the number be
// compared with the table.
uint8_t bios_mode() {
    return video(0x0F00).h.al & 0x7F;
}

// The adapter, found as a program finds it: the VGA BIOS's display
// combination, the EGA BIOS's information call, then the Hercules card's
// status bit that follows the retrace.
int detect_adapter(int &mode) {
    REGS r = video(0x1A00);
    if (r.h.al == 0x1A && (r.h.bl == 0x07 || r.h.bl == 0x08)) {
        mode = 2;
        return BGI_VGA;
    }
    r = video(0x1200, 0xFF10); // BL = 10h, BH = FFh: unchanged when no EGA answers
    // With no EGA, BL is still 10h, which fails this test and lets the search go on to the
    // Hercules port.
    if (r.h.bl <= 3 && r.h.bh <= 1) {
        mode = 1;
        // The monochrome test comes before the memory size, so a monochrome EGA gets mode 3
        // whatever its memory. The mode table has no row for it.
        if (r.h.bh == 1) return mode = 3, BGI_EGAMONO;
        return r.h.bl == 0 ? BGI_EGA64 : BGI_EGA;
    }
    uint8_t last = inportb(0x3BA) & 0x80;
    int changes = 0;
    // Four changes are two full pulses of the bit. A port that reads a constant value counts none,
    // and the limit of 4096 reads ends the loop.
    for (int i = 0; i < 4096 && changes < 4; ++i) {
        uint8_t now = inportb(0x3BA) & 0x80;
        if (now != last) ++changes;
        last = now;
    }
    if (changes >= 4) {
        mode = 0;
        return BGI_HERCMONO;
    }
    mode = 0;
    return BGI_NOADAPTER;
}

// The position in users_ is the driver's number less BGI_USERDRIVER, so entries must not be
// reordered or removed singly.
struct UserDriver {
    std::string name;
    int (*detect)(void);
};

class HostGraphics {
  public:
    void reset() { *this = HostGraphics{}; }

    void detect(int *driver, int *mode) {
        int m = 0;
        int d = detect_adapter(m);
        if (d < 0) fail(d);
        if (driver) *driver = d;
        if (mode) *mode = m;
    }

    // Keeps the pointer, not a copy, so the driver object must outlive its registration.
    // Registering the same object twice stores it once. If its name was installed first as number
    // 128, the answer is 0; otherwise it is the first code, 3 for EGAVGA_driver_far.
    int register_driver(void *p) {
        auto *drv = static_cast<const bgi_driver_t *>(p);
        if (!drv || std::memcmp(drv->signature, kSignature, sizeof kSignature) != 0)
            return fail(BGI_NOTDRIVER);
        if (std::find(registered_.begin(), registered_.end(), drv) == registered_.end())
            registered_.push_back(drv);
        // A driver installed by name answers with its user number's offset.
        for (size_t i = 0; i < users_.size(); ++i)
            if (users_[i].name == name_of(drv)) return static_cast<int>(i);
        return drv->codes[0];
    }

    // A known name gets its old number back, even when the table is full, and the new detect
    // function is then ignored.
    int install(const char *name, int (*detect)(void)) {
        if (!name) return fail(BGI_BADARG);
        for (size_t i = 0; i < users_.size(); ++i)
            if (users_[i].name == name) return BGI_USERDRIVER + static_cast<int>(i);
        if (users_.size() >= kUserDrivers) return fail(BGI_TABLEFULL);
        users_.push_back({name, detect});
        return BGI_USERDRIVER + static_cast<int>(users_.size() - 1);
    }

    // A null driver pointer means detection, a null mode pointer mode 0. Every refusal before
    // enter() happens without a mode set.
    void init(int *driver, int *mode) {
        int d = driver ? *driver : BGI_DETECT;
        int m = mode ? *mode : 0;
        int best = 0;
        const int adapter = detect_adapter(best);
        auto refuse = [&](int r) {
            fail(r);
            if (driver) *driver = r;
        };
        if (d == BGI_DETECT) {
            if (adapter < 0) return refuse(BGI_NOADAPTER);
            d = adapter;
            m = best;
        } else if (d >= BGI_USERDRIVER) {
            // Nothing is loaded from disk: a user driver works only when a
            // registered driver carries its name, and then stands for it.
            size_t i = static_cast<size_t>(d - BGI_USERDRIVER);
            const bgi_driver_t *drv =
                i < users_.size() ? registered_named(users_[i].name) : nullptr;
            if (!drv) return refuse(BGI_NODRIVER);
            if (users_[i].detect) m = users_[i].detect();
            // The adapter's number replaces the user number: 128 becomes 9 on a VGA. With no
            // adapter it is negative, and serving() then refuses it.
            d = adapter;
        }
        if (!serving(d)) return refuse(BGI_NODRIVER);
        const ModeInfo *info = find_mode(d, m);
        if (!info) return refuse(BGI_BADMODE);
        if (!adapter_shows(adapter, d)) return refuse(BGI_NOADAPTER);

        // Read only while closed: a second initgraph without closegraph would otherwise record a
        // graphics mode as the text mode to return to.
        if (!open_) text_mode_ = bios_mode();
        if (!enter(*info)) return refuse(BGI_NOADAPTER);
        open_ = true;
        driver_ = d;
        if (driver) *driver = d;
        if (mode) *mode = m;
    }

    int result() {
        int r = result_;
        result_ = BGI_OK;
        return r;
    }

    // Entering a mode, even the current one, puts pages, colours, fill and viewport back to their
    // defaults.
    void set_mode(int m) {
        if (!open_) return (void)fail(BGI_NOTOPEN);
        const ModeInfo *info = find_mode(driver_, m);
        if (!info) return (void)fail(BGI_BADMODE);
        if (!enter(*info)) fail(BGI_NOADAPTER);
    }

    // The session stays open, so set_mode() still works and maxx() still answers for the last
    // graphics mode.
    void restore_text() {
        if (!open_) return (void)fail(BGI_NOTOPEN);
        leave();
    }

    void close() {
        if (!open_) return (void)fail(BGI_NOTOPEN);
        leave();
        open_ = false;
    }

    void visual_page(int page) {
        if (!check_page(page)) return;
        REGS r{};
        r.h.ah = 0x05;
        r.h.al = static_cast<uint8_t>(page);
        int86(0x10, &r, &r);
        s_.visual_page = page;
    }

    // Only recorded; unlike visual_page(), this makes no BIOS call.
    void active_page(int page) {
        if (check_page(page)) s_.active_page = page;
    }

    int maxx() { return opened() ? mode_.width - 1 : 0; }
    int maxy() { return opened() ? mode_.height - 1 : 0; }
    int maxcolor() { return opened() ? mode_.maxcolor : 0; }

    void aspect(int *xasp, int *yasp) {
        int x = 10000;
        // The screen is 4 wide to 3 high, whatever its pixels.
        if (opened()) x = (4 * 10000 * mode_.height + 3 * mode_.width / 2) / (3 * mode_.width);
        if (xasp) *xasp = x;
        if (yasp) *yasp = 10000;
    }

    void color(int c) {
        if (opened() && check_color(c)) s_.color = c;
    }
    // The limit is 15 in each mode, not the mode's maxcolor.
    void bkcolor(int c) {
        if (opened() && check(c >= 0 && c <= 15)) s_.bkcolor = c;
    }
    void fillstyle(int pattern, int c) {
        if (!opened() || !check(pattern >= 0 && pattern <= BGI_LAST_FILL) || !check_color(c))
            return;
        s_.fill_pattern = pattern;
        s_.fill_color = c;
    }
    void viewport(int left, int top, int right, int bottom, int clip) {
        if (!opened()) return;
        // Corners are inclusive screen coordinates, so a single pixel is valid. A rejected call
        // leaves the old viewport whole.
        if (!check(left >= 0 && top >= 0 && left <= right && top <= bottom && right < mode_.width &&
                   bottom < mode_.height))
            return;
        s_.vp_left = left, s_.vp_top = top, s_.vp_right = right, s_.vp_bottom = bottom;
        s_.vp_clip = clip;
    }

    // Copies result_ without clearing it, unlike result().
    State state() const {
        State s = s_;
        s.open = open_;
        s.driver = driver_;
        s.mode = mode_.mode;
        s.result = result_;
        return s;
    }

  private:
    int fail(int r) {
        result_ = r;
        return r;
    }
    bool check(bool ok) {
        if (!ok) fail(BGI_BADARG);
        return ok;
    }
    bool check_color(int c) { return check(c >= 0 && c <= mode_.maxcolor); }
    bool check_page(int page) { return opened() && check(page >= 0 && page < mode_.pages); }
    // More than a query: when closed it records BGI_NOTOPEN. Callers test it first, so that result
    // is not overwritten by BGI_BADARG.
    bool opened() {
        if (!open_) fail(BGI_NOTOPEN);
        return open_;
    }

    // The bounded length copes with a name that fills all nine bytes without a terminating zero.
    static std::string name_of(const bgi_driver_t *drv) {
        return std::string(drv->name, strnlen(drv->name, sizeof drv->name));
    }
    const bgi_driver_t *registered_named(const std::string &name) const {
        for (auto *drv : registered_)
            if (name_of(drv) == name) return drv;
        return nullptr;
    }
    // Unused code slots hold 0, as in {3, 4, 9, 0}, so without the test for d > 0 a request for 0
    // would match one.
    bool serving(int d) const {
        for (auto *drv : registered_)
            if (d > 0 &&
                std::find(std::begin(drv->codes), std::end(drv->codes), d) != std::end(drv->codes))
                return true;
        return false;
    }

    // Sets the mode through the BIOS; false when the BIOS did not take it.
    bool enter(const ModeInfo &info) {
        REGS r{};
        r.h.al = info.bios;
        int86(0x10, &r, &r);
        // Nothing kept here changes until the BIOS confirms the mode, so a failed entry leaves the
        // earlier mode_ and s_.
        if (bios_mode() != info.bios) return false;
        mode_ = info;
        s_ = State{};
        s_.graphics = true;
        s_.color = s_.fill_color = info.maxcolor;
        s_.fill_pattern = BGI_SOLID_FILL;
        s_.vp_right = info.width - 1;
        s_.vp_bottom = info.height - 1;
        s_.vp_clip = 1;
        return true;
    }

    // The guard lets closegraph follow restorecrtmode without setting the text mode a second time.
    void leave() {
        if (!s_.graphics) return;
        REGS r{};
        r.h.al = text_mode_;
        int86(0x10, &r, &r);
        s_.graphics = false;
    }

    // Not owned: these point to the callers' driver objects.
    std::vector<const bgi_driver_t *> registered_;
    std::vector<UserDriver> users_;
    bool open_ = false;
    int driver_ = 0;
    ModeInfo mode_{};
    uint8_t text_mode_ = 3;
    int result_ = BGI_OK;
    State s_;
};

HostGraphics g_host;

} // namespace

void reset() {
    g_host.reset();
}
State state() {
    return g_host.state();
}

} // namespace pc::bgi

using pc::bgi::g_host;

void detectgraph(int *driver, int *mode) {
    g_host.detect(driver, mode);
}
int registerfarbgidriver(void *driver) {
    return g_host.register_driver(driver);
}
int installuserdriver(const char *name, int (*detect)(void)) {
    return g_host.install(name, detect);
}
void initgraph(int *driver, int *mode, const char *path) {
    (void)path; // drivers come from memory
    g_host.init(driver, mode);
}
int graphresult(void) {
    return g_host.result();
}
void setvisualpage(int page) {
    g_host.visual_page(page);
}
void setactivepage(int page) {
    g_host.active_page(page);
}
int getmaxx(void) {
    return g_host.maxx();
}
int getmaxy(void) {
    return g_host.maxy();
}
// Gives 0 when no session is open; graphresult() then tells BGI_NOTOPEN.
int getmaxcolor(void) {
    return g_host.maxcolor();
}
void getaspectratio(int *xasp, int *yasp) {
    g_host.aspect(xasp, yasp);
}
void setgraphmode(int mode) {
    g_host.set_mode(mode);
}
void restorecrtmode(void) {
    g_host.restore_text();
}
// Registered and installed drivers are kept, so initgraph can open again without registering them
// anew.
void closegraph(void) {
    g_host.close();
}
void setcolor(int color) {
    g_host.color(color);
}
void setbkcolor(int color) {
    g_host.bkcolor(color);
}
void setfillstyle(int pattern, int color) {
    g_host.fillstyle(pattern, color);
}
void setviewport(int left, int top, int right, int bottom, int clip) {
    g_host.viewport(left, top, right, bottom, clip);
}
