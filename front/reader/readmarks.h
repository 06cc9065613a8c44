// The pages a reader has read, per story folder and across runs, so that
// hurrying passes only what was read before: each page's place in the story
// (as the program tells it at the page's prompt), one a line in 8 hex digits,
// appended as pages are read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

namespace pc::front {

class ReadMarks {
  public:
    // The pages read in earlier runs, from the file at `path`, which the
    // pages read from now on are added to; "" keeps them for this run only.
    // A file that is missing is none read; one damaged, or too long, is read
    // as far as it goes.
    void open(const std::string &path);
    bool read(uint32_t place) const { return places_.count(place) != 0; }
    // Marks a page read (its first time only is written).
    void mark(uint32_t place);
    size_t size() const { return places_.size(); }

  private:
    std::string path_;
    std::unordered_set<uint32_t> places_;
    bool told_ = false;
};

} // namespace pc::front
