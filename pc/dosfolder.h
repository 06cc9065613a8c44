// Inside pc/: where dosfile.cpp keeps the files a program writes, for the
// guard that removes the temporary ones on a signal (dosguard.cpp).
#pragma once

#include <string>

namespace pc {

// The path of the file `name` the program writes: `name` itself in the
// current folder, or in the folder dos_keep_files named. A path (one that
// begins with '/') is given back as it is.
std::string kept_path(const char *name);

} // namespace pc
