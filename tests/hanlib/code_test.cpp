// Johab decoding and encoding.
#include <gtest/gtest.h>

#include "hanlib/hanlib.h"

namespace {

// Checks the two-byte Johab codec in both directions. Fixed cases pin what decode puts in a
// hancode_t for chosen byte pairs, and sweeps over lead bytes 0x80 to 0xFF then count the
// syllables and pass each valid record back through encode, which must give the same two bytes.
// Records that encode has to refuse are built by hand. The last test compares the field tables
// with their inverses, which do not go through the codec calls at all.
struct DecodeCase {
    unsigned char c1, c2;
    int type;
    int initial, medial, final; // jamo indices, type 1 only
    int index;                  // types 2 to 4
};

const DecodeCase kDecodeCases[] = {
    {0x88, 0x61, 1, 1, 1, 0, 0},    // 가
    {0x84, 0x41, 1, 0, 0, 0, 0},    // fill, fill, no final
    {0xD0, 0x65, 1, 19, 1, 4, 0},   // 한
    {0xD3, 0xBD, 1, 19, 21, 27, 0}, // the largest fields that are jamo
    {0x83, 0x61, 0, 0, 0, 0, 0},    // initial field 0
    {0x88, 0x00, 0, 0, 0, 0, 0},    // vowel field 0
    {0x88, 0x72, 0, 0, 0, 0, 0},    // final field 18
    {0xDF, 0x31, 0, 0, 0, 0, 0},    // between symbols and Hanja: not a syllable either
    {0xD9, 0x31, 3, 0, 0, 0, 0},    {0xD9, 0x7E, 3, 0, 0, 0, 77},   {0xD9, 0x91, 3, 0, 0, 0, 78},
    {0xD9, 0xA1, 3, 0, 0, 0, 94},   {0xDE, 0xFE, 3, 0, 0, 0, 1127}, {0xD9, 0x7F, 0, 0, 0, 0, 0},
    {0xD9, 0x90, 0, 0, 0, 0, 0},    {0xD9, 0x30, 0, 0, 0, 0, 0},    {0xD9, 0xFF, 0, 0, 0, 0, 0},
    {0xE0, 0x31, 2, 0, 0, 0, 0},    {0xE1, 0x31, 2, 0, 0, 0, 188},  {0xF9, 0xFE, 2, 0, 0, 0, 4887},
    {0xE0, 0x20, 0, 0, 0, 0, 0},    {0xD4, 0xB3, 4, 0, 0, 0, 0x33}, // the vertical box-drawing line
    {0xD4, 0x80, 4, 0, 0, 0, 0},    {0xD4, 0xFF, 4, 0, 0, 0, 127},  {0xD4, 0x41, 0, 0, 0, 0, 0},
    {0xD4, 0x7F, 0, 0, 0, 0, 0},
};

TEST(JohabDecode, SplitsTheCodeSpaceByLeadByte) {
    for (const DecodeCase &t : kDecodeCases) {
        // The casts to int make the trace print numbers; unsigned char would be printed as
        // characters.
        SCOPED_TRACE(testing::Message() << std::hex << int(t.c1) << " " << int(t.c2));
        hancode_t code;
        _code->decode(&code, t.c1, t.c2);
        EXPECT_EQ(code.c1, t.c1);
        EXPECT_EQ(code.c2, t.c2);
        EXPECT_EQ(code.type, t.type);
        // Jamo indices are stored with a base for their group, so 0xD0 0x65 (19, 1, 4) must give
        // 0x93, 0xA1 and 0xC4.
        if (t.type == 1) {
            EXPECT_EQ(code.initial, 0x80 + t.initial);
            EXPECT_EQ(code.medial, 0xA0 + t.medial);
            EXPECT_EQ(code.final, 0xC0 + t.final);
        } else if (t.type != 0) {
            EXPECT_EQ(code.index, t.index);
        }
    }
}

TEST(JohabDecode, CurrentCodeSetIsJohab) {
    EXPECT_EQ(_code, &_code_KSSM);
}

// Every combination of jamo (fill included) is a syllable, and nothing else
// with a syllable lead byte is.
TEST(JohabDecode, AcceptsExactlyTheJamoCombinations) {
    int syllables = 0;
    // The counters are int because an unsigned char is never above 0xFF, so such a loop would not
    // end.
    for (int c1 = 0x80; c1 <= 0xFF; c1++)
        for (int c2 = 0; c2 <= 0xFF; c2++) {
            hancode_t code;
            _code->decode(&code, (unsigned char)c1, (unsigned char)c2);
            if (code.type != 1) continue;
            syllables++;
            EXPECT_LE(code.initial - 0x80, 19);
            EXPECT_LE(code.medial - 0xA0, 21);
            EXPECT_LE(code.final - 0xC0, 27);
        }
    EXPECT_EQ(syllables, 20 * 22 * 28);
}

TEST(JohabEncode, RebuildsEveryValidCode) {
    for (int c1 = 0x80; c1 <= 0xFF; c1++)
        for (int c2 = 0; c2 <= 0xFF; c2++) {
            hancode_t code;
            _code->decode(&code, (unsigned char)c1, (unsigned char)c2);
            // Type 0 has no code to rebuild; encode answers it with two spaces, as the next test
            // shows.
            if (code.type == 0) continue;
            unsigned char e1 = 0, e2 = 0;
            _code->encode(&e1, &e2, &code);
            ASSERT_EQ(e1, c1) << std::hex << c1 << " " << c2;
            ASSERT_EQ(e2, c2) << std::hex << c1 << " " << c2;
        }
}

TEST(JohabEncode, InvalidRecordsGiveTwoSpaces) {
    // The first record carries real bytes in c1 and c2, so copying them back instead of judging
    // the type would fail.
    hancode_t bad[] = {
        {0, 0x83, 0x61, 0, 0, 0, 0},         // type 0
        {7, 0, 0, 0, 0, 0, 0},               // unknown type
        {1, 0, 0, 0x80 + 20, 0xA0, 0xC0, 0}, // initial index out of range
        {3, 0, 0, 0, 0, 0, 1128},            // past the symbol rows
        {2, 0, 0, 0, 0, 0, -1},
        {4, 0, 0, 0, 0, 0, 128},
    };
    for (const hancode_t &code : bad) {
        unsigned char e1 = 0, e2 = 0;
        _code->encode(&e1, &e2, &code);
        EXPECT_EQ(e1, ' ');
        EXPECT_EQ(e2, ' ');
    }
}

TEST(JohabTables, InverseTablesUndoTheFieldTables) {
    const unsigned char *inv[3] = {_invcodetbl_COMMON_initial, _invcodetbl_COMMON_medial,
                                   _invcodetbl_COMMON_final};
    const int count[3] = {20, 22, 28};
    for (int t = 0; t < 3; t++) {
        int jamo = 0;
        for (int field = 0; field < 32; field++) {
            unsigned char j = _codetbl_COMMON[t][field];
            if (j == 0xFF) continue;
            jamo++;
            // This has to stop the test, since j is used as an index into the inverse table next.
            ASSERT_LT(j, count[t]);
            EXPECT_EQ(inv[t][j], field) << "table " << t;
        }
        // Two fields with the same jamo could not both match one inverse entry, so a full count
        // means each jamo has exactly one field.
        EXPECT_EQ(jamo, count[t]) << "table " << t;
    }
}

} // namespace
