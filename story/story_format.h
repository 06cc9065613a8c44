// The story file as storycomp writes it and the player reads it. Both sides
// take these values from here and nowhere else.
//
//   offset 0   26 bytes  STORY_HEADER_TEXT and its zero byte
//   offset 26   1 byte   STORY_EOF_BYTE (^Z, so that TYPE stops before the records)
//   offset 27  ...       records: a length byte L, then L bytes of shifted text
#pragma once

#include <cstddef>
#include <cstdint>

#define STORY_HEADER_TEXT "Quonfield Story Data File"
constexpr size_t STORY_HEADER_SIZE = 26; // the text and its zero byte

const uint8_t STORY_EOF_BYTE = 0x1A;

// The compiler adds STORY_SHIFT to every byte of a line and the player
// subtracts it, both modulo 256. Two shifted values are dangerous: 0x00 ends
// the text (the compiler's shift and the player's unshift both stop there) and
// 0x0A makes the compiler cut the record. The bytes that land on them are
// 0x100 - SHIFT and 0x10A - SHIFT, ten apart. Script text is tab, newline,
// 0x20-0x7E and the Johab range 0x84-0xFE, so we want both of those source
// bytes outside it. 0xF0 sends 0x10 (DLE, which no editor writes) to 0x00 and
// 0x1A (^Z, which ends a file read in text mode, so it never reaches the
// compiler) to 0x0A. Newline becomes 0xFA, tab 0xF9, blank 0x10, ASCII text
// 0x10-0x6E and Johab text 0x74-0xEE: no script character is lost.
const uint8_t STORY_SHIFT = 0xF0;

// The compiler reads a script line at most this many bytes at a time: a
// longer line goes on in the next record.
constexpr size_t STORY_PIECE_MAX = 254;

// The player reads a record into an 81-byte buffer: 80 bytes of text (its
// newline included) and the terminating zero.
constexpr size_t STORY_RECORD_TEXT = 80;
constexpr size_t STORY_STRING_SIZE = STORY_RECORD_TEXT + 1;
