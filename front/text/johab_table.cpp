// Johab characters through the table mkjohab made at build time from glibc's
// iconv (johab_data.cpp in the build tree): the web page's way, since its C
// library has no Johab (the native tests hold it against iconv).

#include <algorithm>
#include <iterator>

#include "front/text/johab_char.h"
#include "front/text/johab_data.h"

namespace pc::front {

bool johab_table_to_utf8(uint8_t lead, uint8_t trail, std::string &out) {
    const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
    const JohabEntry *end = kJohabTable + kJohabTableSize;
    const JohabEntry *e = std::lower_bound(
        kJohabTable, end, code, [](const JohabEntry &a, uint16_t c) { return a.code < c; });
    if (e == end || e->code != code) return false;
    const uint32_t cp = e->unicode;
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
    return true;
}

#ifdef __EMSCRIPTEN__
bool johab_char_to_utf8(uint8_t lead, uint8_t trail, std::string &out) {
    return johab_table_to_utf8(lead, trail, out);
}
#endif

} // namespace pc::front
