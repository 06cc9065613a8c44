// Which encoding a script is written in: UTF-8, CP949 (EUC-KR and the
// Windows code page that extends it) or Johab, the story file's own, told
// apart by a byte-order mark, by validity and by the byte ranges Korean text
// takes in each.
#pragma once

#include <cstddef>

enum {
    ENC_AUTO = 0,  // told from the text
    ENC_UTF8 = 1,  // converted to Johab
    ENC_CP949 = 2, // converted to Johab
    ENC_JOHAB = 3, // stored as it stands
    ENC_ASCII = 4, // found: no byte beyond ASCII, stored as it stands
};

// The name of an encoding for messages: "UTF-8", "CP949 (EUC-KR)", "Johab".
const char *EncodingName(int encoding);

// The encoding of the `len` bytes at `text` (as read in text mode). -1 when
// none of the three reads the whole text; *bad is then the offset of the
// first byte that the one reading furthest refuses, and *utf8 says whether
// that one was UTF-8 (for counting the column).
int DetectEncoding(const char *text, size_t len, size_t *bad, int *utf8);

// Converts `len` bytes of CP949 at `src` to UTF-8 into *dest (grown as need
// be, *cap its size). Returns the UTF-8 length, or -1 with *bad the offset of
// the first byte that is no CP949 character (or -2 when memory runs out).
long Cp949ToUtf8(const char *src, size_t len, char **dest, size_t *cap, size_t *bad);

// Lets the converters go.
void EncodingClose(void);
