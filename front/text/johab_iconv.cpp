// Johab characters through glibc's iconv, which knows the Johab character
// set: Hangul syllables and jamo, the symbols and hanja of its two-byte range.

#include <iconv.h>

#include "front/text/johab_char.h"

namespace pc::front {

bool johab_char_to_utf8(uint8_t lead, uint8_t trail, std::string &out) {
    static iconv_t cd = iconv_open("UTF-8", "JOHAB");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char buf[8];
    char *inp = in, *outp = buf;
    size_t inleft = sizeof in, outleft = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0)
        return false;
    out.append(buf, static_cast<size_t>(outp - buf));
    return true;
}

} // namespace pc::front
