// Whole runs of the storyplay binary, headless, in a scratch folder, and what
// a run leaves: exit status, stderr, PNG snapshots, QUON.SAV, the MIDI log.
#pragma once

#include "tests/player/files.h"

namespace playtest {

// --------------------------------------------------------------- snapshots
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const;
    // Pixels of the rectangle (corners inclusive) that are not `background`.
    int count_not(int x0, int y0, int x1, int y1, Rgb background) const;
    bool same_rect(const Image &o, int x0, int y0, int x1, int y1) const;
    bool operator==(const Image &o) const;
};
Image read_png(const std::string &path);

// -------------------------------------------------------------------- runs
struct MidiByte {
    uint64_t us;
    uint8_t byte;
};

struct Result {
    int status = -1; // exit status; -1 when the program did not exit normally
    std::string err;
    std::vector<Image> snaps; // 0001.png, 0002.png ... in order
    Bytes quon;               // QUON.SAV after the run
    std::vector<MidiByte> midi;
    Bytes midi_log; // the log file's bytes, for comparing runs

    // Times (microseconds) at which a song was started (its channel volumes
    // go out) and stopped (all sound off on every channel).
    std::vector<uint64_t> song_starts() const;
    std::vector<uint64_t> song_stops() const;
    // Times of note-ons of `key` (any key when -1).
    std::vector<uint64_t> notes(int key = -1) const;
    uint8_t var(size_t n) const { return n < quon.size() ? quon[n] : 0xEE; }
};

struct RunOptions {
    std::string keys; // --keys, when given
    bool keys_given = false;
    double max_time = -1;           // --max-time, when 0 or more
    long fsize_limit = 0;           // RLIMIT_FSIZE of the run, when above 0
    bool snapshots = true;          // --snap
    std::vector<std::string> extra; // more platform options
    std::vector<std::string> env;   // NAME=value for the run
    // The run as a user who cannot write a folder whose mode says so: root
    // writes any folder, so a run of root's is made as nobody's (setpriv).
    bool unprivileged = false;
};
RunOptions keys(const std::string &list);

// Runs storyplay headless in `folder` with `args` after the platform options
// (usually the story name), with snapshots and the MIDI log in a folder of
// their own. Checks on every run that the timer vector was left as found.
Result play(const Folder &folder, const std::vector<std::string> &args,
            const RunOptions &options = {});
Result play(const Folder &folder, const std::string &story, const RunOptions &options = {});

// Text rows and columns of the player's screen (8 x 16 cells, 1-based).
constexpr int row_y(int row) {
    return (row - 1) * 16;
}
constexpr int col_x(int col) {
    return (col - 1) * 8;
}

// True when text row `row` of `img` holds drawn pixels from column 2 on
// (other than `background`), left of the page prompt's place.
bool row_has_text(const Image &img, int row, Rgb background);

} // namespace playtest
