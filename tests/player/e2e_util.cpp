/*
 * Starts the storyplay binary as a child process and turns what it leaves behind into values a
 * test can compare. play builds the command line, waits for the run, then loads the exit status,
 * error text, snapshots, variable file and MIDI log into a Result. The Image methods answer
 * questions about pixels of those snapshots, and the Result methods search the logged bytes for
 * songs and notes. Trouble reading a snapshot is reported as a test failure, and play still
 * returns.
 */
#include "tests/player/e2e_util.h"

#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace playtest {

namespace fs = std::filesystem;

// --------------------------------------------------------------- snapshots

Rgb Image::at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    // A point outside the image gives the marker colour 1, 2, 3, so count_not counts it as drawn
    // against any other background.
    if (x < 0 || y < 0 || x >= width || y >= height) return {1, 2, 3};
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

int Image::count_not(int x0, int y0, int x1, int y1, Rgb background) const {
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (!(at(x, y) == background)) n++;
    return n;
}

bool Image::same_rect(const Image &o, int x0, int y0, int x1, int y1) const {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (!(at(x, y) == o.at(x, y))) return false;
    return true;
}

bool Image::operator==(const Image &o) const {
    return width == o.width && height == o.height && rgb == o.rgb;
}

Image read_png(const std::string &path) {
    Image img;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return img;
    }
    png.format = PNG_FORMAT_RGB;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode " << path;
        // Dropping the size as well makes at() give its marker colour everywhere instead of
        // half-decoded pixels.
        img = Image{};
    }
    return img;
}

bool row_has_text(const Image &img, int row, Rgb background) {
    // Row 3, for example, covers x 8 to 600 and y 32 to 47.
    return img.count_not(col_x(2), row_y(row), 600, row_y(row) + 15, background) > 0;
}

// -------------------------------------------------------------------- runs

std::vector<uint64_t> Result::song_starts() const {
    std::vector<uint64_t> t;
    // Only channel 0's volume message is matched, so a start that sets every channel counts once.
    // Writing i + 1 on the left keeps an empty log from wrapping size() - 1.
    for (size_t i = 0; i + 1 < midi.size(); i++)
        if (midi[i].byte == 0xB0 && midi[i + 1].byte == 0x07) t.push_back(midi[i].us);
    return t;
}

std::vector<uint64_t> Result::song_stops() const {
    std::vector<uint64_t> t;
    for (size_t i = 0; i + 1 < midi.size(); i++)
        if (midi[i].byte == 0xB0 && midi[i + 1].byte == 0x78) t.push_back(midi[i].us);
    return t;
}

std::vector<uint64_t> Result::notes(int key) const {
    std::vector<uint64_t> t;
    // A note-on with velocity 0 is a note-off in MIDI, so it is left out.
    for (size_t i = 0; i + 2 < midi.size(); i++)
        if (midi[i].byte == 0x90 && (key < 0 || midi[i + 1].byte == key) && midi[i + 2].byte != 0)
            t.push_back(midi[i].us);
    return t;
}

RunOptions keys(const std::string &list) {
    RunOptions o;
    o.keys = list;
    // Set even for an empty list, so that --keys is still passed.
    o.keys_given = true;
    return o;
}

Result play(const Folder &folder, const std::vector<std::string> &args, const RunOptions &options) {
    Result r;
    // This folder goes when play returns, so everything wanted from it must be read into r first.
    Folder out; // snapshots and log apart from the story's folder
    std::string snaps = out.file("snaps"), log = out.file("midi.log");
    std::vector<std::string> argv = {STORYPLAY, "--headless", "--no-sound", "--midi-log", log};
    if (options.snapshots) argv.insert(argv.end(), {"--snap", snaps});
    if (options.keys_given) argv.insert(argv.end(), {"--keys", options.keys});
    if (options.max_time >= 0)
        argv.insert(argv.end(), {"--max-time", std::to_string(options.max_time)});
    argv.insert(argv.end(), options.extra.begin(), options.extra.end());
    argv.insert(argv.end(), args.begin(), args.end());
    if (options.unprivileged) {
        // Its snapshots and log are still written.
        fs::permissions(out.path(), fs::perms::all);
        // The prefix goes in front, making storyplay the command that setpriv starts; other users
        // need no switch.
        if (geteuid() == 0)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    }

    // A run that waits for something that never comes is ended, not waited for.
    const support::Outcome ran = support::run({.argv = argv,
                                               .dir = folder.path(),
                                               .err = support::Keep::with_output,
                                               .env = options.env,
                                               .fsize_limit = options.fsize_limit,
                                               .time_limit = 120});
    r.status = ran.status;
    r.err = ran.out;
    EXPECT_EQ(r.err.find("timer vector 8 left installed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("timer left at divisor"), std::string::npos) << r.err;

    // With the error code, a missing snapshot folder gives an empty loop instead of an exception.
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(snaps, ec))
        names.push_back(e.path().string());
    // Directory order is unspecified; the zero-padded names sort into the order taken.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        r.snaps.push_back(read_png(n));

    r.quon = folder.read("QUON.SAV");
    std::string text = support::read_text(log);
    r.midi_log.assign(text.begin(), text.end());
    std::istringstream lines(text);
    unsigned long long us;
    std::string hex;
    // Each entry is a decimal time and a hex byte: "1500 90" becomes time 1500, byte 0x90.
    while (lines >> us >> hex)
        r.midi.push_back({us, static_cast<uint8_t>(std::stoul(hex, nullptr, 16))});
    return r;
}

Result play(const Folder &folder, const std::string &story, const RunOptions &options) {
    return play(folder, std::vector<std::string>{story}, options);
}

} // namespace playtest
