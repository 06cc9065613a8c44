// A folder of the benchmark's own as the current folder, for the files the
// kit opens by name; made on the first call, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/temp_folder.h"

namespace bench {

inline void enter_scratch_folder(const std::string &prefix) {
    static std::unique_ptr<support::TempFolder> folder;
    if (folder) return;
    folder = std::make_unique<support::TempFolder>(prefix);
    if (chdir(folder->path().c_str()) != 0) std::abort();
}

} // namespace bench
