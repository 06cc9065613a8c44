// One two-byte Johab character to UTF-8: through glibc's iconv on the
// desktop (johab_iconv.cpp), through a table made from it at build time in
// the web page, whose C library has no Johab (johab_table.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace pc::front {

// Appends the character's UTF-8 to `out`; false when the pair is no Johab
// character.
bool johab_char_to_utf8(uint8_t lead, uint8_t trail, std::string &out);

} // namespace pc::front
