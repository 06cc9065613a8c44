/*
 * Starts the kit's programs and turns the files they leave into values a test can compare.
 * Pictures go through read_png into compare and describe. MIDI takes two paths that end in the
 * same Message lists: read_midi_log and song_starts for what the player sent, smf_start for what
 * the song's file asks for, with to_hex making either printable. The program and folder lookups
 * read QSK_E2E_ROOT afresh on each call, so it has to stay the same throughout a test.
 */
#include "tests/e2e/support.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/process.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The folder QSK_E2E_ROOT names, empty when it is not set.
std::string installed_root() {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char *root = std::getenv("QSK_E2E_ROOT");
    return root != nullptr ? root : "";
}

} // namespace

std::string storyplay() {
    const std::string root = installed_root();
    return root.empty() ? STORYPLAY : root + "/usr/bin/storyplay";
}

std::string storycomp() {
    const std::string root = installed_root();
    return root.empty() ? STORYCOMP : root + "/usr/bin/storycomp";
}

std::string demo_files() {
    const std::string root = installed_root();
    return root.empty() ? DEMO_FILES : root + "/usr/share/quonfield-story-kit/demo";
}

std::string work_folder(const std::string &name) {
    const std::string root = installed_root();
    // The suffix is joined as text, not as a path, so a root of /tmp/kit puts the work beside it
    // in /tmp/kit.work, outside the unpacked package.
    fs::path p = (root.empty() ? fs::path(E2E_WORK_DIR) : fs::path(root + ".work")) / name;
    std::error_code ec;
    fs::remove_all(p, ec);
    // Unlike the removal above, this throws on failure and so stops the test.
    fs::create_directories(p);
    return p.string();
}

void copy_files(const std::string &from, const std::string &to) {
    for (const auto &e : fs::directory_iterator(from))
        if (e.is_regular_file())
            fs::copy_file(e.path(), fs::path(to) / e.path().filename(),
                          fs::copy_options::overwrite_existing);
}

int run(const std::vector<std::string> &argv, const std::string &cwd, std::string &output,
        const std::vector<std::string> &unset) {
    const support::Outcome r =
        support::run({.argv = argv, .dir = cwd, .err = support::Keep::with_output, .unset = unset});
    output = r.out;
    return r.status;
}

// --------------------------------------------------------------- pictures

Image read_png(const std::string &path) {
    Image img;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer from it: three
    // bytes a pixel here, whatever the file's own colour type.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return img;
    // The size is filled in after the last step that can fail, so every early return leaves width
    // 0.
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgb = std::move(rgb);
    return img;
}

std::string snapshot_name(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.png", n);
    return buf;
}

// Counting stops at the first gap: with 0001, 0002 and 0004 present the answer is 2. A missing
// folder gives 0.
int count_snapshots(const std::string &dir) {
    int n = 0;
    while (fs::exists(dir + "/" + snapshot_name(n + 1)))
        n++;
    return n;
}

// Two unreadable pictures are both 0 by 0 and compare as equal, so callers check the width first.
Difference compare(const Image &a, const Image &b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
        d.sizes_differ = true;
        return d;
    }
    // The box starts inside out, with x1 and y1 at -1, so the first differing pixel sets all four
    // edges. With no difference it stays that way, and describe leaves it out.
    d.x0 = a.width;
    d.y0 = a.height;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            if (std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i])) continue;
            d.pixels++;
            d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
        }
    return d;
}

std::string describe(const Difference &d) {
    if (d.sizes_differ) return "the sizes differ";
    std::ostringstream s;
    s << d.pixels << " pixels differ";
    if (d.pixels > 0)
        s << ", within (" << d.x0 << ", " << d.y0 << ")-(" << d.x1 << ", " << d.y1 << ")";
    return s.str();
}

// ------------------------------------------------------------------- MIDI

std::string to_hex(const std::vector<Message> &messages) {
    // Times are left out, so a log and a file can be compared. Messages 90 3C 40 and C1 05 give "
    // 90 3c 40 | c1 05".
    std::string s;
    char buf[4];
    for (const Message &m : messages) {
        if (!s.empty()) s += " |";
        for (uint8_t b : m.bytes) {
            std::snprintf(buf, sizeof buf, " %02x", b);
            s += buf;
        }
    }
    return s;
}

static size_t data_length(uint8_t status) {
    uint8_t kind = status & 0xF0;
    // Program change (C0) and channel pressure (D0) carry one data byte, the other channel
    // messages two.
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

std::vector<Message> read_midi_log(const std::string &path) {
    std::vector<Message> out;
    std::istringstream lines(read_text(path));
    unsigned long long us;
    std::string hex;
    uint8_t running = 0;
    while (lines >> us >> hex) {
        uint8_t b = static_cast<uint8_t>(std::stoul(hex, nullptr, 16));
        // These may fall between the bytes of another message, so they are dropped before they can
        // touch the running status or the message being filled.
        if (b >= 0xF8) continue; // real-time bytes stand alone
        // A data byte after a full message begins a new one under the running status: 90 3C 40 3E
        // 40 becomes 90 3C 40 and 90 3E 40, the second timed by its 3E.
        bool complete =
            !out.empty() && out.back().bytes.size() == 1 + data_length(out.back().bytes[0]);
        if (b & 0x80) {
            running = b;
            out.push_back({us, {b}});
        } else if (out.empty() || complete) {
            if (running == 0) continue; // data before any status
            out.push_back({us, {running, b}});
        } else {
            out.back().bytes.push_back(b);
        }
    }
    return out;
}

// `kind` is compared without the channel, and -1 for `d1` or `d2` accepts any value. The size
// checks matter because a log may end in the middle of a message.
static bool is(const Message &m, uint8_t kind, int d1 = -1, int d2 = -1) {
    if (m.bytes.empty() || (m.bytes[0] & 0xF0) != kind) return false;
    if (d1 >= 0 && (m.bytes.size() < 2 || m.bytes[1] != d1)) return false;
    if (d2 >= 0 && (m.bytes.size() < 3 || m.bytes[2] != d2)) return false;
    return true;
}

static bool note_off(const Message &m) {
    // A note-on with velocity 0 counts as a note-off in MIDI.
    return is(m, 0x80) || (is(m, 0x90) && m.bytes.size() == 3 && m.bytes[2] == 0);
}

// Sixteen messages from `at` on: kind `kind` with data `d1`, `d2` on
// channels 0 to 15 in order.
static bool all_channels(const std::vector<Message> &log, size_t at, uint8_t kind, int d1, int d2) {
    if (at + 16 > log.size()) return false;
    for (int ch = 0; ch < 16; ch++)
        if (!is(log[at + ch], kind, d1, d2) || (log[at + ch].bytes[0] & 0x0F) != ch) return false;
    return true;
}

std::vector<std::vector<Message>> song_starts(const std::vector<Message> &log) {
    std::vector<std::vector<Message>> starts;
    for (size_t i = 0; i < log.size(); i++) {
        if (!all_channels(log, i, 0xB0, 7, 127)) continue;
        std::vector<Message> start;
        size_t j = i + 16;
        for (; j < log.size() && !note_off(log[j]); j++) {
            if (all_channels(log, j, 0xB0, 7, 127) || all_channels(log, j, 0xB0, 0x78, 0)) break;
            if (is(log[j], 0xB0) || is(log[j], 0xC0)) start.push_back(log[j]);
        }
        starts.push_back(start);
        // The loop's own i++ then lands on j, so a new start that ended this one is examined in
        // its turn.
        i = j - 1;
    }
    return starts;
}

bool ends_silenced(const std::vector<Message> &log) {
    // The size is tested first because the unsigned subtraction would wrap on a shorter log.
    return log.size() >= 16 && all_channels(log, log.size() - 16, 0xB0, 0x78, 0);
}

// ------------------------------------------------------------ MIDI files

namespace {

// A cursor that stays within `at` <= `end`. Once a read fails, `ok` stays false, so callers can
// read several fields and check once afterwards.
struct Reader {
    const Bytes &b;
    size_t at, end;
    bool ok = true;

    uint8_t byte() {
        if (at >= end) {
            ok = false;
            return 0;
        }
        return b[at++];
    }
    uint32_t be(int n) {
        uint32_t v = 0;
        while (n--)
            v = v << 8 | byte();
        return v;
    }
    // Seven bits a byte, high bit set on all but the last: 81 48 is 1 * 128 + 72 = 200. A fourth
    // byte that still has the high bit set is an error.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            uint8_t c = byte();
            v = v << 7 | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        ok = false;
        return v;
    }
    void skip(uint32_t n) {
        // Compared with what is left, so a huge `n` cannot overflow; a failed skip moves to the
        // end.
        if (n > end - at) ok = false;
        at = ok ? at + n : end;
    }
};

} // namespace

// `error` is not cleared on success, so callers pass it in empty.
std::vector<Message> smf_start(const std::string &path, std::string &error) {
    Bytes file = read_file(path);
    std::vector<Message> start;
    Reader head{file, 0, file.size()};
    if (head.be(4) != 0x4D546864 /* MThd */) {
        error = path + ": no MThd chunk";
        return {};
    }
    uint32_t hlen = head.be(4);
    head.skip(2); // format
    uint32_t tracks = head.be(2);
    // A usual length of 6 leaves the two division bytes to skip. A length below 4 wraps to a huge
    // number, which fails the skip and is reported after the loop.
    head.skip(hlen - 4);
    for (uint32_t t = 0; t < tracks && head.ok; t++) {
        if (head.be(4) != 0x4D54726B /* MTrk */) {
            error = path + ": track " + std::to_string(t) + " is not an MTrk chunk";
            return {};
        }
        uint32_t len = head.be(4);
        // Each track gets its own reader, limited to its chunk, so a bad event cannot run on into
        // the next track.
        Reader r{file, head.at, std::min(file.size(), head.at + len)};
        head.skip(len);
        uint8_t running = 0;
        uint32_t tick = 0;
        while (r.ok && r.at < r.end) {
            tick += r.vlq();
            uint8_t s = r.byte();
            if (s == 0xFF) {
                r.byte();
                r.skip(r.vlq());
                continue;
            }
            if (s == 0xF0 || s == 0xF7) {
                r.skip(r.vlq());
                continue;
            }
            Message m;
            if (s & 0x80) {
                running = s;
                m.bytes.push_back(s);
            } else {
                // Running status: `s` is already the first data byte.
                m.bytes = {running, s};
            }
            while (m.bytes.size() < 1 + data_length(running))
                m.bytes.push_back(r.byte());
            if (tick == 0 && (is(m, 0xB0) || is(m, 0xC0))) start.push_back(m);
        }
        if (!r.ok) {
            error = path + ": track " + std::to_string(t) + " is cut short";
            return {};
        }
    }
    if (!head.ok) {
        error = path + ": the file is cut short";
        return {};
    }
    return start;
}

} // namespace e2e
