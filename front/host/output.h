// A file that a platform option names (--wav, --midi-log). A regular file,
// or a name not yet taken, is written aside and renamed over the name once
// complete, so that a failed run leaves the old file as it was and a signal
// leaves no half-written one; anything else (a pipe, a device) is written in
// place, since renaming over it would replace the device by a file.
#pragma once

#include <cstdio>
#include <string>

namespace pc::front {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool open(const std::string &path, std::string &error);
    FILE *stream() const { return file_; }
    // Closes the file and puts it in place: false, with the reason, when any
    // write failed (the new file is then given up).
    bool commit(std::string &error);
    void discard();

  private:
    FILE *file_ = nullptr;
    std::string path_, temp_; // temp_ empty: written in place
};

} // namespace pc::front
