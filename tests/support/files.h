// Whole files read and written in one call, for the tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace support {

using Bytes = std::vector<uint8_t>;

// The bytes of a regular file; empty when it is missing, not a regular file
// (a folder, a FIFO that would wait for a writer) or cannot be read.
Bytes read_file(const std::string &path);
std::string read_text(const std::string &path);

// Creates or empties the file and writes the bytes; false when they could not
// all be written.
bool write_file(const std::string &path, const void *data, size_t size);
bool write_file(const std::string &path, const Bytes &bytes);
bool write_file(const std::string &path, std::string_view bytes);

} // namespace support
