// Helpers of the story-file tests: a scratch folder, files in it, story
// files built by hand or taken apart, and runs of the storycomp binary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "story/story_format.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace storytest {

using TempDir = support::TempFolder;

// Throws std::runtime_error when the file cannot be written.
void write_file(const std::string &path, const std::string &bytes);
using support::read_text; // empty when it cannot be read
bool exists(const std::string &path);
std::vector<std::string> list_dir(const std::string &path); // sorted, without . and ..

// Shifting as the story file stores text.
std::string shift(const std::string &text);
std::string unshift(const std::string &text);

// The 27 bytes every story file begins with.
std::string story_header();
// A story file: the header, then each text as a record (shifted, length-prefixed).
std::string story_file(const std::vector<std::string> &texts);

// A story file taken apart. ok is false when the header is wrong or a record
// runs past the end of the file.
struct Parsed {
    bool ok = false;
    std::vector<std::string> records; // unshifted texts
};
Parsed parse_story(const std::string &bytes);

// The lines of a program's standard error, each without its newline.
std::vector<std::string> stderr_lines(const std::string &err);

// The records fgets gives for `script`: lines, at most 254 bytes at a time.
std::vector<std::string> pieces(const std::string &script);

// A parameterised case's description as a test name: letters and digits, _ for the rest.
std::string test_name(const std::string &what);

// The player's reader opens story files in the current folder. A fixture
// that goes into its scratch folder keeps one of these: it remembers where
// the test began, and on the way out closes the story file left open and goes
// back there.
class ReaderHome {
  public:
    ReaderHome();
    ~ReaderHome();
    ReaderHome(const ReaderHome &) = delete;
    ReaderHome &operator=(const ReaderHome &) = delete;

  private:
    std::string path_;
};

using RunResult = support::Outcome;
// Runs the program `exe` with `args` in folder `dir`, standard input empty.
// `fsize_limit` > 0 limits the size of every file it writes (RLIMIT_FSIZE).
RunResult run_program(const std::string &exe, const std::vector<std::string> &args,
                      const std::string &dir, long fsize_limit = 0);

} // namespace storytest
