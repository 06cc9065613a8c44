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

// Johab back to UTF-8, for messages that quote the script: converts the
// zero-terminated `src` into `dest` of `size` bytes. Returns 1, or -1 when
// the C library cannot convert it (dest is then empty).
int JohabToUtf8(const char *src, char *dest, size_t size);

// 1 when the two-byte code c1 c2 is a character of KS X 1001 as Johab has it
// (the C library knows it), 0 when it is not, -1 when there is no converter.
int JohabAssigned(unsigned char c1, unsigned char c2);
