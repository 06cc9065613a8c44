// Every two-byte Johab character and its Unicode code point, sorted by code:
// made at build time by mkjohab from glibc's iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::front {

struct JohabEntry {
    uint16_t code; // lead byte << 8 | trail byte
    uint32_t unicode;
};
extern const JohabEntry kJohabTable[];
extern const size_t kJohabTableSize;

// The character through the table (johab_table.cpp), as johab_char_to_utf8.
bool johab_table_to_utf8(uint8_t lead, uint8_t trail, std::string &out);

} // namespace pc::front
