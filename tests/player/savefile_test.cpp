// The save file's bytes: what SaveFileHead writes SaveFileRead reads back
// whole, and every field out of range, every cut and every wrong checksum is
// refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "player/savefile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A save of every field set to something other than 0, with a screen block of
// 16 x 3 pixels whose rows pack as two bytes taken as they are.
struct Sample {
    // The block pointers inside this struct aim at the two vectors below and do not own them, so
    // the Sample must outlive whatever is read through them.
    SAVEFILE_t save{};
    Bytes vars = Bytes(1201, 0), screen;

    Sample() {
        // The values sit at or near the top of their ranges, and the signed ones also go below
        // zero (menucount -1, the first talk slot's x of -5), so a field cut to fewer bits or read
        // without its sign comes back different.
        save.year = 2026;
        save.month = 12;
        save.day = 20;
        save.hour = 23;
        save.minute = 59;
        save.second = 58;
        strcpy(save.story, "NIGHT");
        save.offset = 1234;
        save.varcount = 7;
        save.menucount = -1;
        save.forecolor = 15;
        save.backcolor = 7;
        save.transparent = 1;
        save.band = 1; // shaded, colour 5
        save.bandcolour = 5;
        save.page = 0x1234;
        // DAC and fade values stay within 0 to 63, the range the reader takes; the three fade
        // tables each follow a different pattern, so one stored in another's place is noticed.
        for (int i = 0; i < 768; i++)
            save.dac[i] = (uint8_t)(i % 64);
        for (int i = 0; i < 256; i++) {
            save.fadered[i] = (uint8_t)(i % 64);
            save.fadegreen[i] = (uint8_t)(63 - i % 64);
            save.fadeblue[i] = (uint8_t)(i / 4);
        }
        strcpy(save.song, "NIGHT.MID");
        for (int s = 0; s < SAVE_TALK_SLOTS; s++) {
            save.talk[s].x = (int16_t)(-5 + 100 * s);
            save.talk[s].y = (int16_t)(300 + s);
            save.talk[s].state = s % 2;
            save.talk[s].num = (uint8_t)(s % 3);
            // Frames drawn whole, and (TAT) with a clear colour, one drawn.
            save.talk[s].clear = s == 1 ? 15 : s == 2 ? 0 : -1;
            // Only a slot with a clear colour may be marked drawn, or the reader refuses the file.
            // Slot 1 is drawn with colour 15, slot 2 has colour 0 undrawn, which must not be
            // confused with the -1 of the slots without one.
            save.talk[s].drawn = s == 1;
            for (int f = 0; f < SAVE_TALK_FRAMES; f++) {
                if (s == 4) continue; // a slot with no frames
                strcpy(save.talk[s].name[f], f == 2 ? "FACE2.GDF" : "FACE.GDF");
                save.talk[s].picture[f] = (uint8_t)(f + s);
            }
        }
        vars[3] = 1;
        // A value in the very last byte shows that the variables are carried to their end.
        vars[1200] = 7;
        // Eight bytes of header, four words with the low byte first: width 16, height 3, bit
        // offset 0 and row length 2. The rows follow unpacked, 4 planes of 3 rows of 2 bytes, 24
        // bytes in all.
        screen = {16, 0, 3, 0, 0, 0, 2, 0};
        for (int i = 0; i < 4 * 3 * 2; i++)
            screen.push_back((uint8_t)(i * 37));
        save.varsize = (uint32_t)vars.size();
        save.vars = vars.data();
        save.screen = screen.data();
    }

    // Builds the whole file in memory: head and fixed part, then the variables as they are, then
    // the screen packed.
    Bytes file() {
        // The tests change or replace the vectors after construction, which can move their
        // storage, so size and pointers are taken afresh. This has to come before SaveFileHead,
        // since the length and checksum it writes cover the variables and the packed screen too.
        save.varsize = (uint32_t)vars.size();
        save.vars = vars.data();
        save.screen = screen.data();
        Bytes f(SAVE_HEAD_SIZE + SAVE_FIXED_SIZE);
        SaveFileHead(&save, f.data());
        f.insert(f.end(), vars.begin(), vars.end());
        // The packed screen comes out in pieces through a callback. The lambda captures nothing,
        // and the vector to append to travels through the untyped last argument.
        SaveFileScreen(
            &save,
            [](const uint8_t *p, uint32_t n, void *to) {
                static_cast<Bytes *>(to)->insert(static_cast<Bytes *>(to)->end(), p, p + n);
            },
            &f);
        return f;
    }
    // Where the screen field begins in file().
    size_t screen_at() const { return SAVE_HEAD_SIZE + SAVE_FIXED_SIZE + vars.size(); }
};

// Gives the screen of a save just read as a plain block, header included, to hold against
// Sample::screen. The size has to be asked first because SaveScreenBlock fills a buffer the caller
// provides.
Bytes unpacked(const SAVEFILE_t &s) {
    Bytes b(SaveScreenSize(&s));
    SaveScreenBlock(&s, b.data());
    return b;
}

// After a change to the body its length and checksum are made right again, so
// that the field checks are what refuses it.
void fix_checksum(Bytes &f) {
    // The head has the body length at byte 12 and the checksum at byte 16, both low byte first.
    // The sample's body is 1825 + 1201 + 8 + 36 = 3070 bytes, 0x0BFE, stored as FE 0B 00 00.
    uint32_t len = (uint32_t)(f.size() - SAVE_HEAD_SIZE);
    for (int i = 0; i < 4; i++)
        f[12 + i] = (uint8_t)(len >> (8 * i));
    // The checksum runs over the body alone, so changing the head does not disturb it.
    uint32_t crc = SaveCrc(0, f.data() + SAVE_HEAD_SIZE, (uint32_t)(f.size() - SAVE_HEAD_SIZE));
    for (int i = 0; i < 4; i++)
        f[16 + i] = (uint8_t)(crc >> (8 * i));
}

// The struct is handed out whatever the result, so its fields mean something only after SAVE_OK.
// Its vars and screen point into `f`, which must therefore stay alive and unchanged while they are
// used.
int16_t read(const Bytes &f, SAVEFILE_t *out = nullptr) {
    SAVEFILE_t s;
    int16_t r = SaveFileRead(f.data(), (uint32_t)f.size(), &s);
    if (out) *out = s;
    return r;
}

TEST(SaveFile, ReadsBackEveryFieldWritten) {
    Sample a;
    Bytes f = a.file();
    // 12 rows of 2 bytes, each packed as a count and the two.
    ASSERT_EQ(f.size(), 20u + 1825 + 1201 + 8 + 12 * 3);
    // Eight bytes of signature, then the version, 2, followed by zeros.
    EXPECT_EQ(memcmp(f.data(), "QSKSAVE\x1a\x02\x00\x00\x00", 12), 0);
    // The page, then the variables' length.
    EXPECT_EQ(memcmp(f.data() + 20 + 1819, "\x34\x12\xb1\x04\x00\x00", 6), 0);
    SAVEFILE_t b;
    ASSERT_EQ(read(f, &b), SAVE_OK);
    const SAVEFILE_t &s = a.save;
    EXPECT_EQ(b.version, SAVE_VERSION);
    EXPECT_EQ(std::vector<int>({b.year, b.month, b.day, b.hour, b.minute, b.second}),
              std::vector<int>({2026, 12, 20, 23, 59, 58}));
    EXPECT_STREQ(b.story, "NIGHT");
    EXPECT_EQ(b.offset, 1234u);
    EXPECT_EQ(b.varcount, 7);
    EXPECT_EQ(b.menucount, -1);
    EXPECT_EQ(b.forecolor, 15);
    EXPECT_EQ(b.backcolor, 7);
    EXPECT_EQ(b.transparent, 1);
    EXPECT_EQ(b.band, 1);
    EXPECT_EQ(b.bandcolour, 5);
    EXPECT_EQ(b.page, 0x1234);
    EXPECT_EQ(memcmp(b.dac, s.dac, 768), 0);
    EXPECT_EQ(memcmp(b.fadered, s.fadered, 256), 0);
    EXPECT_EQ(memcmp(b.fadegreen, s.fadegreen, 256), 0);
    EXPECT_EQ(memcmp(b.fadeblue, s.fadeblue, 256), 0);
    EXPECT_STREQ(b.song, "NIGHT.MID");
    for (int i = 0; i < SAVE_TALK_SLOTS; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.talk[i].x, s.talk[i].x);
        EXPECT_EQ(b.talk[i].y, s.talk[i].y);
        EXPECT_EQ(b.talk[i].state, s.talk[i].state);
        EXPECT_EQ(b.talk[i].num, s.talk[i].num);
        EXPECT_EQ(b.talk[i].clear, s.talk[i].clear);
        EXPECT_EQ(b.talk[i].drawn, s.talk[i].drawn);
        for (int f = 0; f < SAVE_TALK_FRAMES; f++) {
            EXPECT_STREQ(b.talk[i].name[f], s.talk[i].name[f]);
            EXPECT_EQ(b.talk[i].picture[f], s.talk[i].picture[f]);
        }
    }
    // The length is asserted first because the next line builds a vector from that many bytes.
    ASSERT_EQ(b.varsize, 1201u);
    EXPECT_EQ(Bytes(b.vars, b.vars + b.varsize), a.vars);
    EXPECT_EQ(unpacked(b), a.screen);

    // No variables at all is a save too.
    a.vars.clear();
    a.save.varsize = 0;
    Bytes g = a.file(); // b points into it
    ASSERT_EQ(read(g, &b), SAVE_OK);
    EXPECT_EQ(b.varsize, 0u);
    EXPECT_EQ(unpacked(b), a.screen);
}

TEST(SaveFile, TheScreenPacksRunsAndComesBackByteForByte) {
    // A 640 x 3 block: runs of every length up to beyond 128, pairs, and
    // bytes that never repeat, in each of its twelve rows.
    Sample a;
    // Width 0x0280 is 640, height 3, and a row is 80 bytes.
    a.screen = {0x80, 2, 3, 0, 0, 0, 80, 0};
    // Four planes of three rows, in three kinds taken in turn. Rows 0, 3, 6 and 9 never repeat a
    // byte; rows 1, 4, 7 and 10 hold runs of 2, 5, 8 and 11; the others hold 70 equal bytes and
    // then ten different ones.
    for (int r = 0; r < 12; r++)
        for (int i = 0; i < 80; i++)
            a.screen.push_back(r % 3 == 0   ? (uint8_t)(i * 7 + r)
                               : r % 3 == 1 ? (uint8_t)(i / (r + 1))
                                            : (uint8_t)(i < 70 ? 0xAA : i));
    Bytes f = a.file();
    // A row without repeats grows by its count bytes, so the rows with runs have to more than make
    // up for it.
    EXPECT_LT(f.size() - a.screen_at(), a.screen.size());
    SAVEFILE_t b;
    ASSERT_EQ(read(f, &b), SAVE_OK);
    EXPECT_EQ(unpacked(b), a.screen);
    // A whole screen of one colour packs to a few bytes a row.
    Sample c;
    c.screen = {0x80, 2, 0xE0, 1, 0, 0, 80, 0};
    c.screen.resize(8 + 4 * 480 * 80, 0x33);
    Bytes g = c.file();
    // Each row is packed by itself, so a run never crosses into the next one: 80 equal bytes
    // become a count and the byte. That makes 3848 bytes for the field, against 153608 unpacked.
    EXPECT_EQ(g.size() - c.screen_at(), 8u + 4 * 480 * 2);
    ASSERT_EQ(read(g, &b), SAVE_OK);
    EXPECT_EQ(unpacked(b), c.screen);
}

TEST(SaveFile, AnotherVersionIsToldApartFromDamage) {
    Bytes f = Sample().file();
    // Versions 1 and 2 are the readable ones, so these lie on both sides of them. The checksum is
    // left alone because it does not cover the version byte.
    for (uint8_t v : {0, 3, 0xFF}) {
        Bytes g = f;
        g[8] = v;
        EXPECT_EQ(read(g), SAVE_OTHER_VERSION) << int(v);
    }
    // Not a save file at all, or too short to say.
    EXPECT_EQ(read(Bytes(f.begin(), f.begin() + 19)), SAVE_DAMAGED);
    Bytes g = f;
    // A wrong signature counts as damage even though the version byte behind it is still right.
    g[0] = 'q';
    EXPECT_EQ(read(g), SAVE_DAMAGED);
}

TEST(SaveFile, ACutOrAChangedByteIsRefused) {
    // The checksum is not made right again here, so the length and the checksum themselves have to
    // catch the change.
    Bytes f = Sample().file();
    // Cut anywhere, or one byte too many: the body length no longer agrees.
    for (size_t n : {size_t(20), size_t(100), size_t(20 + 1825), f.size() - 1})
        EXPECT_EQ(read(Bytes(f.begin(), f.begin() + (long)n)), SAVE_DAMAGED) << n;
    Bytes longer = f;
    longer.push_back(0);
    EXPECT_EQ(read(longer), SAVE_DAMAGED);
    // Any byte of the body changed: the checksum says so.
    for (size_t at : {size_t(20), size_t(20 + 17), size_t(20 + 1000), f.size() - 1}) {
        Bytes g = f;
        g[at] ^= 0x10;
        EXPECT_EQ(read(g), SAVE_DAMAGED) << at;
    }
    Bytes g = f;
    // The checksum does not cover the head, so this byte needs a check of its own, and the answer
    // is damage, not another version.
    g[10] = 1; // the zero after the version
    EXPECT_EQ(read(g), SAVE_DAMAGED);
}

TEST(SaveFile, EveryFieldOutOfRangeIsRefusedWithARightChecksum) {
    Sample sample;
    Bytes f = sample.file();
    const size_t S = sample.screen_at();
    const size_t B = SAVE_HEAD_SIZE;
    // A talk slot takes 48 bytes: x and y in two each, a byte of state bits, the frame number,
    // then three frames of a 13-byte name and a picture number. Five slots run from 1579 to 1819,
    // where the page begins.
    const size_t talk0 = B + 1579, frame0 = talk0 + 6;
    struct Case {
        const char *what;
        // The parameter hides the outer `f`, so a change falls on the copy it is given, while the
        // offsets S, B, talk0 and frame0 come from the untouched file. In the packed rows a count
        // below 128 is followed by one byte more than it says, and one above 128 repeats the next
        // byte 257 less the count times: 129 means 128 copies, far beyond a row of 2.
        std::function<void(Bytes &)> change;
    } cases[] = {
        {"month 13", [&](Bytes &f) { f[B + 2] = 13; }},
        {"day 0", [&](Bytes &f) { f[B + 3] = 0; }},
        {"hour 24", [&](Bytes &f) { f[B + 4] = 24; }},
        {"year 1979", [&](Bytes &f) { f[B] = 1979 & 255, f[B + 1] = 1979 >> 8; }},
        {"story name empty", [&](Bytes &f) { f[B + 8] = 0; }},
        {"story name of nine", [&](Bytes &f) { memcpy(&f[B + 8], "ABCDEFGHI", 9); }},
        {"story name with a slash", [&](Bytes &f) { memcpy(&f[B + 8], "../X", 4); }},
        {"story name with a dot", [&](Bytes &f) { memcpy(&f[B + 8], "A.B", 3); }},
        {"story name with a blank", [&](Bytes &f) { f[B + 9] = ' '; }},
        {"bytes after the story name's zero", [&](Bytes &f) { f[B + 16] = 'X'; }},
        {"foreground colour 16", [&](Bytes &f) { f[B + 24] = 16; }},
        {"background colour -1", [&](Bytes &f) { f[B + 26] = f[B + 27] = 0xFF; }},
        {"output mode 2", [&](Bytes &f) { f[B + 28] = 2; }},
        {"a DAC value of 64", [&](Bytes &f) { f[B + 30 + 767] = 64; }},
        {"a fade value of 64", [&](Bytes &f) { f[B + 798 + 767] = 0x80; }},
        {"song name with a path", [&](Bytes &f) { memcpy(&f[B + 1566], "/etc/a", 6); }},
        {"song name of 9.3", [&](Bytes &f) { memcpy(&f[B + 1566], "ABCDEFGHI.MID", 13); }},
        {"song extension of four", [&](Bytes &f) { memcpy(&f[B + 1566], "A.MIDI", 6); }},
        {"talk state with bit 3", [&](Bytes &f) { f[talk0 + 4] = 8; }},
        {"a clear colour without its bit", [&](Bytes &f) { f[talk0 + 4] = 0x50; }},
        {"drawn without a clear colour", [&](Bytes &f) { f[talk0 + 4] = 4; }},
        {"band mode 3", [&](Bytes &f) { f[B + 29] = 0x30; }},
        {"band bits 6-7", [&](Bytes &f) { f[B + 29] = 0x41; }},
        {"a band colour without a band", [&](Bytes &f) { f[B + 29] = 0x05; }},
        {"talk frame 3", [&](Bytes &f) { f[talk0 + 5] = 3; }},
        {"frame name with a backslash", [&](Bytes &f) { f[frame0 + 1] = '\\'; }},
        {"frame name without its zero", [&](Bytes &f) { memset(&f[frame0], 'A', 13); }},
        {"page 32768", [&](Bytes &f) { f[B + 1819] = 0, f[B + 1820] = 0x80; }},
        {"variables longer than the file", [&](Bytes &f) { f[B + 1821 + 1] = 0x7F; }},
        {"variables of 65537 bytes",
         [&](Bytes &f) { f[B + 1821] = 1, f[B + 1822] = 0, f[B + 1823] = 1; }},
        {"screen width 0", [&](Bytes &f) { f[S] = f[S + 1] = 0; }},
        {"screen bit offset 3", [&](Bytes &f) { f[S + 4] = 3; }},
        {"screen row length 3", [&](Bytes &f) { f[S + 6] = 3; }},
        {"screen height 4 for 3 rows", [&](Bytes &f) { f[S + 2] = 4; }},
        {"packed rows one byte short", [&](Bytes &f) { f.pop_back(); }},
        {"packed rows one byte long", [&](Bytes &f) { f.push_back(0); }},
        {"a packed count of 128", [&](Bytes &f) { f[S + 8] = 128; }},
        {"a literal beyond the end", [&](Bytes &f) { f[f.size() - 3] = 5; }},
        {"a run beyond the block", [&](Bytes &f) { f[S + 8] = 129, f[S + 9] = 0; }},
        {"a run without its byte", [&](Bytes &f) { f[f.size() - 3] = 0, f[f.size() - 1] = 200; }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes g = f;
        c.change(g);
        // A change that wrote the value already there would test nothing, so the copy must differ
        // first.
        ASSERT_NE(g, f);
        // Some changes add or drop a byte, so the length has to be made right along with the
        // checksum; otherwise the refusal would come from those and not from the field.
        fix_checksum(g);
        EXPECT_EQ(read(g), SAVE_DAMAGED);
    }
    // Unchanged with its checksum made again: still a save.
    Bytes g = f;
    // Shows that fix_checksum writes a head the reader accepts, without which the refusals above
    // would prove nothing.
    fix_checksum(g);
    EXPECT_EQ(read(g), SAVE_OK);
}

TEST(SaveFile, PeekReadsOnlyTheHeadTimeAndStory) {
    Bytes f = Sample().file();
    SAVEFILE_t s;
    // The date and time take 8 bytes of the body and the story name 9, so 17 are enough. The head
    // still tells of the full 3070, so peeking holds neither the length nor the checksum against
    // what it was given.
    ASSERT_EQ(SaveFilePeek(f.data(), 20 + 17, &s), SAVE_OK);
    EXPECT_STREQ(s.story, "NIGHT");
    EXPECT_EQ(s.minute, 59);
    EXPECT_EQ(SaveFilePeek(f.data(), 20 + 16, &s), SAVE_DAMAGED);
    f[8] = 3;
    EXPECT_EQ(SaveFilePeek(f.data(), (uint32_t)f.size(), &s), SAVE_OTHER_VERSION);
    // Version 1 has the time and story name in the same places, so its files can be peeked at too.
    f[8] = 1;
    EXPECT_EQ(SaveFilePeek(f.data(), 20 + 17, &s), SAVE_OK);
}

// A file of the first version, whose body has no page: its variables' length
// comes where the page is now. Stored saves of it load, at the first page.
Bytes version_one(const Bytes &f) {
    Bytes g = f;
    // The page's two bytes go, which moves the variables' length from 1821 down to 1819. The
    // checksum is made only after this and the version byte are done.
    g.erase(g.begin() + SAVE_HEAD_SIZE + 1819, g.begin() + SAVE_HEAD_SIZE + 1821);
    g[8] = 1;
    fix_checksum(g);
    return g;
}

TEST(SaveFile, AFileOfTheFirstVersionReadsWithoutAPage) {
    Sample a;
    Bytes f = a.file();
    Bytes g = version_one(f);
    ASSERT_EQ(g.size(), 20u + 1823 + 1201 + 8 + 12 * 3);
    SAVEFILE_t b;
    ASSERT_EQ(read(g, &b), SAVE_OK);
    EXPECT_EQ(b.version, 1);
    EXPECT_EQ(b.page, 0);
    EXPECT_EQ(b.offset, 1234u);
    EXPECT_STREQ(b.song, "NIGHT.MID");
    // The last talk slot lies just before the missing page, so a right value here shows that the
    // fields up to that point have not moved.
    EXPECT_EQ(b.talk[4].y, 304);
    ASSERT_EQ(b.varsize, 1201u);
    EXPECT_EQ(Bytes(b.vars, b.vars + b.varsize), a.vars);
    EXPECT_EQ(unpacked(b), a.screen);
    // Its own checks hold: cut inside its fixed part, or variables longer
    // than what follows.
    Bytes cut(g.begin(), g.begin() + 20 + 1822);
    // The cut leaves 1822 bytes of body, one less than version 1's fixed part of 1823. With the
    // length and checksum made right, only the check on that size can refuse it.
    fix_checksum(cut);
    EXPECT_EQ(read(cut), SAVE_DAMAGED);
    Bytes longer = g;
    // The second byte of the variables' length turns 0x04B1 into 0x7FB1, 32689 bytes, where only
    // 1245 follow.
    longer[20 + 1819 + 1] = 0x7F;
    fix_checksum(longer);
    EXPECT_EQ(read(longer), SAVE_DAMAGED);
}

TEST(SaveFile, DosNames) {
    // With `ext` 0 a name is one to eight characters without a dot; with 1 it may have a dot and
    // up to three more after it, or none, as in "FACE.". Separators, colons, blanks and a second
    // dot are refused, which keeps a name from a save file inside the story folder, while bytes
    // above 127 pass.
    struct Case {
        const char *name;
        int16_t ext, ok;
    } cases[] = {{"DEMO", 0, 1},
                 {"A", 0, 1},
                 {"ABCDEFGH", 0, 1},
                 {"ABCDEFGHI", 0, 0},
                 {"", 0, 0},
                 {"A.B", 0, 0},
                 {"FACE.GDF", 1, 1},
                 {"FACE.GDFX", 1, 0},
                 {"FACE.", 1, 1},
                 {".GDF", 1, 0},
                 {"A B.GDF", 1, 0},
                 {"../A.GDF", 1, 0},
                 {"A/B", 1, 0},
                 {"A\\B", 1, 0},
                 {"CON:", 1, 0},
                 {"A.B.C", 1, 0},
                 {"\x88\x61.GDF", 1, 1},
                 {"a~1.mid", 1, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(SaveDosName(c.name, c.ext), c.ok) << c.name;
}

TEST(SaveFile, SlotNames) {
    char name[SAVE_NAME_SIZE];
    // The slot number becomes the digit before the dot; the first and the ninth are tried.
    SaveSlotName(1, name);
    EXPECT_STREQ(name, "QSLOT1.SAV");
    SaveSlotName(9, name);
    EXPECT_STREQ(name, "QSLOT9.SAV");
}

} // namespace
