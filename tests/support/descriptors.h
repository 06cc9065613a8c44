// The descriptors this process has open, to show that a routine closes what
// it opens (and which ones it left).
#pragma once

#include <set>

namespace support {

// The numbers in /proc/self/fd, without the one that reads them.
std::set<int> open_descriptors();

} // namespace support
