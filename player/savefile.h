// The save file: everything a running story needs to go on from a record
// as if it had never stopped. One file a slot in the story's folder.
//
// Numbers are little-endian.
//
//   offset  0   8  SAVE_MAGIC ("QSKSAVE" and ^Z, so that TYPE stops there)
//           8   2  SAVE_VERSION
//          10   2  0
//          12   4  length of the body
//          16   4  CRC-32 of the body
//          20      the body:
//
//   body    0   8  when it was saved: year (16 bits), month, day, hour,
//                  minute, second, 0
//           8   9  the story file's name without ".str", zero-padded
//          17   4  offset in the story file of the record carried out next
//          21   1  VARCOUNT
//          22   2  MENUCOUNT
//          24   2  the window's foreground colour, 0-15
//          26   2  its background colour, 0-15
//          28   1  text output: 0 opaque, 1 transparent
//          29   1  the band behind the message text: its mode (0 none, 1
//                  shaded, 2 solid) in bits 4-5, its colour in bits 0-3; 0
//                  for none
//          30 768  the DAC: 256 red, green, blue triplets of 6 bits
//         798 768  the palette of the last fade-out: 256 reds, greens, blues
//        1566  13  the song playing, zero-padded; empty when none
//        1579 240  five talk-animation slots of 48 bytes: x, y (16 bits),
//                  on (bit 0; with bit 1 the frames have the clear colour of
//                  bits 4-7, TAT, and with bit 2 one of them was drawn over
//                  the screen, which holds what is under it), the frame drawn
//                  next (0-2), then for each of
//                  the three frames its GDF file (13 bytes, empty when the
//                  frame is not loaded) and its picture index
//        1819   2  the page of the message that the record carried out
//                  next shows first: 0 for its first page, or when that
//                  record is no message
//        1821   4  length V of the variable file, then its V bytes
//                  the screen: the head of an image block of the whole
//                  screen (width, height, bit offset 0, row length; 16 bits
//                  each), then its planes 3, 2, 1, 0 packed to the end of the
//                  body: a byte n of 0-127 is followed by n + 1 bytes taken
//                  as they are, a byte n of 129-255 by one byte taken 257 - n
//                  times (128 is not used), each row of each plane packed
//                  on its own
//
// Version 1 had no page: its variable file's length is at 1819 and the
// page is 0. SaveFileRead takes both; SaveFileHead writes SAVE_VERSION.
//
// SaveFileRead checks a file's bytes and nothing else: it opens no file and
// touches no screen, so whatever keeps the story folder's files (the disk,
// a browser's storage) can hand it the bytes.
#pragma once

#include <cstdint>

#define SAVE_MAGIC "QSKSAVE\x1a"
#define SAVE_MAGIC_SIZE 8
#define SAVE_VERSION 2
#define SAVE_VERSION_NO_PAGE 1 // still read, its page 0
#define SAVE_HEAD_SIZE 20
#define SAVE_FIXED_SIZE 1825         // the body up to the variables
#define SAVE_FIXED_SIZE_NO_PAGE 1823 // of version 1
#define SAVE_SLOTS 9
#define SAVE_NAME_SIZE 13 // an 8.3 name and its zero
#define SAVE_STORY_SIZE 9 // a story name and its zero
#define SAVE_TALK_SLOTS 5
#define SAVE_TALK_FRAMES 3
#define SAVE_VARS_MAX 65536L // VW numbers are 16 bits

// SaveFileRead's results.
#define SAVE_OK 0
#define SAVE_DAMAGED (-1)       // not a save file, cut short, or a field out of range
#define SAVE_OTHER_VERSION (-2) // a save file of another format version

typedef struct {
    int16_t x, y;
    uint8_t state; // 1 = on
    int16_t clear; // the frames' clear colour (TAT), -1 for none
    uint8_t drawn; // with a clear colour: a frame is on the screen (not saved in it)
    uint8_t num;   // the frame drawn next
    char name[SAVE_TALK_FRAMES][SAVE_NAME_SIZE];
    uint8_t picture[SAVE_TALK_FRAMES];
} SAVETALK_t;

typedef struct {
    uint16_t version; // of the file read; SAVE_VERSION for one written
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    char story[SAVE_STORY_SIZE];
    uint32_t offset;
    uint8_t varcount;
    int16_t menucount;
    int16_t forecolor, backcolor;
    uint8_t transparent;
    int16_t band, bandcolour; // MESSAGEBAND, MESSAGEBANDCOLOUR
    uint8_t dac[768];
    uint8_t fadered[256], fadegreen[256], fadeblue[256];
    char song[SAVE_NAME_SIZE];
    SAVETALK_t talk[SAVE_TALK_SLOTS];
    uint16_t page; // of the message the record at `offset` shows, 0 = its first
    uint32_t varsize;
    const uint8_t *vars; // varsize bytes
    // Written: the screen, an image block of 16 colours at bit offset 0.
    const uint8_t *screen;
    // Read: the screen field, its block head and the packed planes.
    uint32_t packedsize;
    const uint8_t *packed;
} SAVEFILE_t;

// The file name of slot 1-9 ("QSLOTn.SAV") into `name` (SAVE_NAME_SIZE bytes).
void SaveSlotName(int16_t slot, char *name);

// The header and the fixed part of the body of `save` into `head`
// (SAVE_HEAD_SIZE + SAVE_FIXED_SIZE bytes), the checksum taken over the whole
// body (the variables and the packed screen included). The file is `head`,
// then save->vars, then what SaveFileScreen hands out.
void SaveFileHead(const SAVEFILE_t *save, uint8_t *head);
// Hands the screen field of `save` to `put` piece by piece, packed.
void SaveFileScreen(const SAVEFILE_t *save, void (*put)(const uint8_t *p, uint32_t n, void *to),
                    void *to);

// The most bytes the file of `save` can take, its screen packed as badly as
// it can be: room enough to write it in one pass.
uint32_t SaveFileMostBytes(const SAVEFILE_t *save);

// Checks the `size` bytes of a save file and fills `save`, whose vars and
// packed screen then point into `data`. SAVE_OK, SAVE_DAMAGED or
// SAVE_OTHER_VERSION. A file that passes has a story name, a song name and
// frame names that are DOS names, colours, frames and palette values in
// range, and packed planes that make exactly the block its head describes;
// the story file it names, its record offset and the screen's size are the
// caller's to check.
int16_t SaveFileRead(const uint8_t *data, uint32_t size, SAVEFILE_t *save);

// The screen of a save SaveFileRead passed: its size in bytes as an image
// block, and the block itself into `block` of that size.
uint32_t SaveScreenSize(const SAVEFILE_t *save);
void SaveScreenBlock(const SAVEFILE_t *save, uint8_t *block);

// Only the header and the time and story name of a save file's first bytes
// (SAVE_HEAD_SIZE + 17 of them at least): SAVE_OK with those fields of `save`
// set, else as SaveFileRead. For the slot menu, which does not read the
// whole file.
int16_t SaveFilePeek(const uint8_t *data, uint32_t size, SAVEFILE_t *save);

// 1 when `name` is a DOS name SaveFileRead accepts: up to eight characters
// and, with `ext`, a dot and up to three more.
int16_t SaveDosName(const char *name, int16_t ext);

// CRC-32 (the one of zip and PNG) of n bytes, continuing from `crc` (0 to start).
uint32_t SaveCrc(uint32_t crc, const uint8_t *p, uint32_t n);
