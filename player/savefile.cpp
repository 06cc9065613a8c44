// Writing and checking the bytes of a save file (the layout is in
// player/savefile.h).
#include "player/savefile.h"

#include <cstdio>
#include <cstring>

#define BODY_TIME 0
#define BODY_STORY 8
#define BODY_OFFSET 17
#define BODY_VARCOUNT 21
#define BODY_MENUCOUNT 22
#define BODY_FORECOLOR 24
#define BODY_BACKCOLOR 26
#define BODY_OUTPUT 28
#define BODY_DAC 30
#define BODY_FADE 798
#define BODY_SONG 1566
#define BODY_TALK 1579
#define TALK_SIZE 48
#define BODY_PAGE 1819
#define BODY_VARSIZE 1821
#define BODY_VARSIZE_NO_PAGE 1819 // version 1
#define PAGE_MAX 0x7FFF           // a message's pages are counted in 16 signed bits
#define BLOCK_HEAD 8              // width, height, bit offset, row length

void SaveSlotName(int16_t slot, char *name) {
    strcpy(name, "QSLOT0.SAV");
    name[5] = (char)('0' + slot % 10);
}

// The inversion on entry undoes the one at the end of the call before, so a body may be summed in
// pieces: the result for A, passed in with B, equals one pass over A then B.
uint32_t SaveCrc(uint32_t crc, const uint8_t *p, uint32_t n) {
    crc = ~crc;
    for (uint32_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Stored byte by byte, so the file does not depend on the machine's byte order and a field may
// begin at an odd offset, as BODY_OFFSET does.
static void Put16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void Put32(uint8_t *p, uint32_t v) {
    Put16(p, (uint16_t)v);
    Put16(p + 2, (uint16_t)(v >> 16));
}

static uint16_t Get16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

static uint32_t Get32(const uint8_t *p) {
    // The upper half is widened before the shift; as a plain int, a value of 0x8000 or more would
    // run into the sign bit.
    return Get16(p) | (uint32_t)Get16(p + 2) << 16;
}

// A name into its zero-padded field; the caller's names fit.
static void PutName(uint8_t *p, const char *name, size_t size) {
    memset(p, 0, size);
    size_t n = strnlen(name, size - 1);
    memcpy(p, name, n);
}

// ---------------------------------------------------------- packed planes

// Packs the n bytes of one row into `out` (n + n / 128 + 1 bytes at most).
// The most bytes PackRow makes of n: a byte taken as it is before a pair of
// equal ones costs two, so three bytes may take four.
#define PACKED_ROW_MOST(n) ((n) + (n) / 3 + 2)

// Packs the n bytes of one row into `out` (n + n / 128 + 1 bytes at most).
static uint32_t PackRow(const uint8_t *in, uint32_t n, uint8_t *out) {
    // Runs are tried first at every position. The bytes 1 2 3 3 3 become 1, 1, 2 (two bytes as
    // they are) and then 254, 3 (257 - 3 times the byte 3).
    uint32_t i = 0, o = 0;
    while (i < n) {
        uint32_t run = 1;
        while (i + run < n && run < 128 && in[i + run] == in[i])
            run++;
        if (run >= 2) {
            // A run is 2 to 128 long, which gives 255 down to 129, so the unused code 128 cannot
            // come out.
            out[o++] = (uint8_t)(257 - run);
            out[o++] = in[i];
            i += run;
            continue;
        }
        // Bytes as they are, up to the next pair of equal ones.
        uint32_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && in[i + lit] == in[i + lit + 1]))
            lit++;
        out[o++] = (uint8_t)(lit - 1);
        memcpy(out + o, in + i, lit);
        o += lit;
        i += lit;
    }
    return o;
}

// Unpacks `in` into `out` (`outsize` bytes; null only counts). The bytes
// made, or -1 when the packing is broken or makes more than outsize.
static int32_t Unpack(const uint8_t *in, uint32_t n, uint8_t *out, uint32_t outsize) {
    // i never passes n and o never passes outsize, so the differences in the checks below cannot
    // wrap round; adding the count to o instead could.
    uint32_t i = 0, o = 0;
    while (i < n) {
        uint8_t c = in[i++];
        if (c < 128) {
            uint32_t count = (uint32_t)c + 1;
            if (count > n - i || count > outsize - o) return -1;
            if (out) memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (c > 128) {
            uint32_t count = 257u - c;
            if (i >= n || count > outsize - o) return -1;
            if (out) memset(out + o, in[i], count);
            i++;
            o += count;
        } else {
            return -1;
        }
    }
    return (int32_t)o;
}

void SaveFileScreen(const SAVEFILE_t *save, void (*put)(const uint8_t *p, uint32_t n, void *to),
                    void *to) {
    const uint8_t *block = save->screen;
    uint32_t h = Get16(block + 2), rowlen = Get16(block + 6);
    put(block, BLOCK_HEAD, to);
    uint8_t row[PACKED_ROW_MOST(4096)];
    for (uint32_t r = 0; r < 4 * h; r++)
        put(row, PackRow(block + BLOCK_HEAD + r * rowlen, rowlen, row), to);
}

uint32_t SaveFileMostBytes(const SAVEFILE_t *save) {
    uint32_t h = Get16(save->screen + 2), rowlen = Get16(save->screen + 6);
    return SAVE_HEAD_SIZE + SAVE_FIXED_SIZE + save->varsize + BLOCK_HEAD +
           4 * h * PACKED_ROW_MOST(rowlen);
}

// Stands in for the file writer while the header is made: state[0] carries the checksum on,
// state[1] adds up the packed length.
static void CrcPut(const uint8_t *p, uint32_t n, void *to) {
    uint32_t *state = (uint32_t *)to;
    state[0] = SaveCrc(state[0], p, n);
    state[1] += n;
}

uint32_t SaveScreenSize(const SAVEFILE_t *save) {
    // For a 640x480 screen the row length is 80, so the size is 8 + 4 * 80 * 480 = 153608.
    return BLOCK_HEAD + 4 * (uint32_t)Get16(save->packed + 6) * Get16(save->packed + 2);
}

void SaveScreenBlock(const SAVEFILE_t *save, uint8_t *block) {
    uint32_t size = SaveScreenSize(save);
    memcpy(block, save->packed, BLOCK_HEAD);
    // The result needs no look here: ScreenBlock has already counted these same planes and found
    // them to fill the block exactly.
    Unpack(save->packed + BLOCK_HEAD, save->packedsize - BLOCK_HEAD, block + BLOCK_HEAD,
           size - BLOCK_HEAD);
}

// ------------------------------------------------------------------ writing

void SaveFileHead(const SAVEFILE_t *save, uint8_t *head) {
    uint8_t *b = head + SAVE_HEAD_SIZE;
    memset(head, 0, SAVE_HEAD_SIZE + SAVE_FIXED_SIZE);

    Put16(b + BODY_TIME, save->year);
    b[BODY_TIME + 2] = save->month;
    b[BODY_TIME + 3] = save->day;
    b[BODY_TIME + 4] = save->hour;
    b[BODY_TIME + 5] = save->minute;
    b[BODY_TIME + 6] = save->second;
    PutName(b + BODY_STORY, save->story, SAVE_STORY_SIZE);
    Put32(b + BODY_OFFSET, save->offset);
    b[BODY_VARCOUNT] = save->varcount;
    Put16(b + BODY_MENUCOUNT, (uint16_t)save->menucount);
    Put16(b + BODY_FORECOLOR, (uint16_t)save->forecolor);
    Put16(b + BODY_BACKCOLOR, (uint16_t)save->backcolor);
    b[BODY_OUTPUT] = save->transparent;
    b[BODY_OUTPUT + 1] = save->band == 0 ? 0 : (uint8_t)(save->band << 4 | (save->bandcolour & 15));
    memcpy(b + BODY_DAC, save->dac, sizeof save->dac);
    memcpy(b + BODY_FADE, save->fadered, 256);
    memcpy(b + BODY_FADE + 256, save->fadegreen, 256);
    memcpy(b + BODY_FADE + 512, save->fadeblue, 256);
    PutName(b + BODY_SONG, save->song, SAVE_NAME_SIZE);
    for (int i = 0; i < SAVE_TALK_SLOTS; i++) {
        const SAVETALK_t *t = &save->talk[i];
        uint8_t *s = b + BODY_TALK + i * TALK_SIZE;
        Put16(s, (uint16_t)t->x);
        Put16(s + 2, (uint16_t)t->y);
        s[4] = t->clear < 0 ? t->state
                            : (uint8_t)(t->state | 2 | (t->drawn ? 4 : 0) | (t->clear & 15) << 4);
        s[5] = t->num;
        for (int f = 0; f < SAVE_TALK_FRAMES; f++) {
            PutName(s + 6 + f * (SAVE_NAME_SIZE + 1), t->name[f], SAVE_NAME_SIZE);
            s[6 + f * (SAVE_NAME_SIZE + 1) + SAVE_NAME_SIZE] = t->picture[f];
        }
    }
    Put16(b + BODY_PAGE, save->page);
    Put32(b + BODY_VARSIZE, save->varsize);

    // The checksum and the length of the packed screen: packed once here and
    // once more as it is written.
    uint32_t state[2];
    state[0] = SaveCrc(0, b, SAVE_FIXED_SIZE);
    state[0] = SaveCrc(state[0], save->vars, save->varsize);
    state[1] = 0;
    SaveFileScreen(save, CrcPut, state);
    memcpy(head, SAVE_MAGIC, SAVE_MAGIC_SIZE);
    Put16(head + 8, SAVE_VERSION);
    Put32(head + 12, SAVE_FIXED_SIZE + save->varsize + state[1]);
    Put32(head + 16, state[0]);
}

// ------------------------------------------------------------------ reading

// A character DOS takes in a file name: no blank, no control character and
// none of the separators and wildcards.
static int16_t NameChar(uint8_t c) {
    // strchr also finds the closing zero of its string, but a zero byte has already failed the
    // first test. Bytes above 0x7F pass.
    return c > 0x20 && c != 0x7F && strchr("\"*+,./:;<=>?[\\]|", c) == NULL;
}

// A zero-padded field of `size` bytes holding a DOS name (at most eight
// characters, with `ext` a dot and at most three more) or, with `empty`,
// nothing at all.
static int16_t NameField(const uint8_t *p, size_t size, int16_t ext, int16_t empty) {
    size_t n = strnlen((const char *)p, size);
    if (n == size) return 0; // no terminating zero
    // What follows the zero must be zero too, so leftover bytes behind a short name make the field
    // invalid.
    for (size_t i = n; i < size; i++)
        if (p[i] != 0) return 0;
    if (n == 0) return empty;
    size_t base = 0;
    while (base < n && NameChar(p[base]))
        base++;
    if (base == 0 || base > 8) return 0;
    if (base == n) return 1;
    if (!ext || p[base] != '.') return 0;
    size_t e = base + 1;
    while (e < n && NameChar(p[e]))
        e++;
    // For SONG.MID, n is 8 and base 4, so 3 characters follow the dot. A second dot stops the loop
    // early and fails e == n.
    return e == n && n - base - 1 <= 3;
}

// Puts the name through the reader's own test, so a name accepted here is not refused when the
// save is loaded.
int16_t SaveDosName(const char *name, int16_t ext) {
    uint8_t field[SAVE_NAME_SIZE] = {0};
    size_t n = strlen(name);
    if (n >= SAVE_NAME_SIZE) return 0;
    memcpy(field, name, n);
    return NameField(field, SAVE_NAME_SIZE, ext, 0);
}

static void GetName(char *dest, const uint8_t *p, size_t size) {
    memcpy(dest, p, size);
    dest[size - 1] = '\0';
}

// The header: magic, version, zero, and a body length that the bytes hold.
static int16_t ReadHead(const uint8_t *data, uint32_t size, SAVEFILE_t *save) {
    if (size < SAVE_HEAD_SIZE || memcmp(data, SAVE_MAGIC, SAVE_MAGIC_SIZE) != 0)
        return SAVE_DAMAGED;
    save->version = Get16(data + 8);
    if (save->version != SAVE_VERSION && save->version != SAVE_VERSION_NO_PAGE)
        return SAVE_OTHER_VERSION;
    if (Get16(data + 10) != 0) return SAVE_DAMAGED;
    return SAVE_OK;
}

static int16_t ReadTime(const uint8_t *b, SAVEFILE_t *save) {
    save->year = Get16(b + BODY_TIME);
    save->month = b[BODY_TIME + 2];
    save->day = b[BODY_TIME + 3];
    save->hour = b[BODY_TIME + 4];
    save->minute = b[BODY_TIME + 5];
    save->second = b[BODY_TIME + 6];
    if (save->year < 1980 || save->year > 2099 || save->month < 1 || save->month > 12 ||
        save->day < 1 || save->day > 31 || save->hour > 23 || save->minute > 59 ||
        save->second > 59 || b[BODY_TIME + 7] != 0)
        return SAVE_DAMAGED;
    // Neither an extension nor an empty name is allowed here.
    if (!NameField(b + BODY_STORY, SAVE_STORY_SIZE, 0, 0)) return SAVE_DAMAGED;
    GetName(save->story, b + BODY_STORY, SAVE_STORY_SIZE);
    return SAVE_OK;
}

int16_t SaveFilePeek(const uint8_t *data, uint32_t size, SAVEFILE_t *save) {
    memset(save, 0, sizeof *save);
    int16_t r = ReadHead(data, size, save);
    if (r != SAVE_OK) return r;
    // The checksum is not taken, so SAVE_OK here says nothing of the rest of the body;
    // SaveFileRead can still refuse the same file.
    if (size < SAVE_HEAD_SIZE + BODY_OFFSET) return SAVE_DAMAGED;
    return ReadTime(data + SAVE_HEAD_SIZE, save);
}

static int16_t Colour(const uint8_t *p, int16_t *colour) {
    *colour = (int16_t)Get16(p);
    return *colour >= 0 && *colour <= 15;
}

static int16_t SixBits(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] > 63) return 0;
    return 1;
}

static int16_t ReadTalk(const uint8_t *s, SAVETALK_t *t) {
    t->x = (int16_t)Get16(s);
    t->y = (int16_t)Get16(s + 2);
    t->state = s[4] & 1;
    t->clear = s[4] & 2 ? s[4] >> 4 : -1;
    t->drawn = (s[4] & 4) != 0;
    t->num = s[5];
    // Bit 3 is not used; without a clear colour, bits 2 and 4-7 neither.
    if ((s[4] & 8) != 0 || (!(s[4] & 2) && (s[4] & 0xF4) != 0) || t->num >= SAVE_TALK_FRAMES)
        return 0;
    for (int f = 0; f < SAVE_TALK_FRAMES; f++) {
        const uint8_t *frame = s + 6 + f * (SAVE_NAME_SIZE + 1);
        if (!NameField(frame, SAVE_NAME_SIZE, 1, 1)) return 0;
        GetName(t->name[f], frame, SAVE_NAME_SIZE);
        t->picture[f] = frame[SAVE_NAME_SIZE];
    }
    return 1;
}

// The head of an image block of 16 colours at bit offset 0, and packed
// planes that make exactly the block.
static int16_t ScreenBlock(const uint8_t *p, uint32_t size) {
    if (size < BLOCK_HEAD) return 0;
    uint32_t w = Get16(p), h = Get16(p + 2), bitoff = Get16(p + 4), rowlen = Get16(p + 6);
    // With these limits the planes take at most 4 * 4096 * 32767 bytes, which fits the signed
    // result of Unpack. They are also never 0, nor equal to its -1.
    if (w == 0 || h == 0 || w > 0x7FFF || h > 0x7FFF || bitoff != 0 || rowlen != (w + 7) / 8)
        return 0;
    uint32_t planes = 4 * rowlen * h;
    return Unpack(p + BLOCK_HEAD, size - BLOCK_HEAD, NULL, planes) == (int32_t)planes;
}

int16_t SaveFileRead(const uint8_t *data, uint32_t size, SAVEFILE_t *save) {
    memset(save, 0, sizeof *save);
    int16_t r = ReadHead(data, size, save);
    if (r != SAVE_OK) return r;
    // Version 1 has no page: its variables come two bytes sooner.
    int16_t paged = save->version != SAVE_VERSION_NO_PAGE;
    uint32_t fixed = paged ? SAVE_FIXED_SIZE : SAVE_FIXED_SIZE_NO_PAGE;
    uint32_t bodysize = Get32(data + 12);
    if (bodysize != size - SAVE_HEAD_SIZE || bodysize < fixed) return SAVE_DAMAGED;
    const uint8_t *b = data + SAVE_HEAD_SIZE;
    if (SaveCrc(0, b, bodysize) != Get32(data + 16)) return SAVE_DAMAGED;

    if (ReadTime(b, save) != SAVE_OK) return SAVE_DAMAGED;
    save->offset = Get32(b + BODY_OFFSET);
    save->varcount = b[BODY_VARCOUNT];
    save->menucount = (int16_t)Get16(b + BODY_MENUCOUNT);
    if (!Colour(b + BODY_FORECOLOR, &save->forecolor) ||
        !Colour(b + BODY_BACKCOLOR, &save->backcolor) || b[BODY_OUTPUT] > 1)
        return SAVE_DAMAGED;
    save->transparent = b[BODY_OUTPUT];
    // The band: a mode of 1 or 2 and a colour, or nothing at all.
    uint8_t band = b[BODY_OUTPUT + 1];
    if (band >> 6 != 0 || (band >> 4 == 0 && band != 0) || band >> 4 == 3) return SAVE_DAMAGED;
    save->band = band >> 4;
    save->bandcolour = band & 15;
    if (!SixBits(b + BODY_DAC, 768 * 2)) return SAVE_DAMAGED;
    memcpy(save->dac, b + BODY_DAC, 768);
    memcpy(save->fadered, b + BODY_FADE, 256);
    memcpy(save->fadegreen, b + BODY_FADE + 256, 256);
    memcpy(save->fadeblue, b + BODY_FADE + 512, 256);
    if (!NameField(b + BODY_SONG, SAVE_NAME_SIZE, 1, 1)) return SAVE_DAMAGED;
    GetName(save->song, b + BODY_SONG, SAVE_NAME_SIZE);
    for (int i = 0; i < SAVE_TALK_SLOTS; i++)
        if (!ReadTalk(b + BODY_TALK + i * TALK_SIZE, &save->talk[i])) return SAVE_DAMAGED;

    save->page = paged ? Get16(b + BODY_PAGE) : 0;
    if (save->page > PAGE_MAX) return SAVE_DAMAGED;

    save->varsize = Get32(b + (paged ? BODY_VARSIZE : BODY_VARSIZE_NO_PAGE));
    uint32_t rest = bodysize - fixed;
    if (save->varsize > (uint32_t)SAVE_VARS_MAX || save->varsize > rest) return SAVE_DAMAGED;
    save->vars = b + fixed;
    save->packedsize = rest - save->varsize;
    save->packed = save->vars + save->varsize;
    if (!ScreenBlock(save->packed, save->packedsize)) return SAVE_DAMAGED;
    return SAVE_OK;
}
