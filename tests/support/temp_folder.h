// A fresh folder under the system's temporary folder (TMPDIR, else /tmp),
// removed with all it holds when the object goes.
#pragma once

#include <string>

namespace support {

class TempFolder {
  public:
    // `prefix` starts the folder's name; throws std::runtime_error when no
    // folder can be made.
    explicit TempFolder(const std::string &prefix = "qsk_test");
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

} // namespace support
