/*
 * Makes a uniquely named folder in the constructor and removes its whole tree in the destructor.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace support {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string &prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    const std::string templ = (base / (prefix + ".XXXXXX")).string();
    // mkdtemp writes the final name over the X characters, so it needs a writable, NUL-terminated
    // copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a folder " + templ);
    path_ = buf.data();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error.
    fs::remove_all(path_, ignored);
}

} // namespace support
