// How many descriptors this process has open, to show that a routine closes
// what it opens.
#pragma once

namespace support {

// The entries of /proc/self/fd (the count includes the descriptor that reads
// them, and "." and "..": compare two counts, not a count with a number).
int open_descriptors();

} // namespace support
