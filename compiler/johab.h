// UTF-8 script lines to Johab, for storycomp --utf8.
#pragma once

#include <cstddef>

// Opens the converter; -1 when the C library has no UTF-8 to Johab converter.
int JohabOpen(void);
void JohabClose(void);

// Where a line cannot be converted.
struct JOHABERROR_t {
    long column; // of the offending character, in characters from 1
    long code;   // its code point, or -1 when the bytes there are not UTF-8
};

// Converts `len` bytes of UTF-8 at `src` to Johab at `dest`, which has room
// for `len` bytes (Johab never needs more bytes than UTF-8). Byte values
// 0x00-0x7F are copied as they are. Returns the Johab length, or -1 with
// *error filled in.
long Utf8ToJohab(const char *src, size_t len, char *dest, JOHABERROR_t *error);
