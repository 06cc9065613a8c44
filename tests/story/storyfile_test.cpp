// The player's story-file reader: records, unshifting, buffer limits, and the
// command word and operands as every handler sees them, numbers and names.
#include <cstring>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "story/storyfile.h"
#include "story_util.h"

using namespace storytest;

namespace {

// Each test runs in a scratch folder of its own, as the player runs in the
// story's folder.
class StoryReader : public ::testing::Test {
  protected:
    // Story files are opened by bare name, so the working folder decides which ones are found.
    // `stream` is global to the process and would otherwise carry a value over from the test
    // before.
    void SetUp() override {
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        stream = nullptr;
    }
    void story(const std::string &name, const std::string &bytes) {
        write_file(dir_.file(name), bytes);
    }
    // Every record of the open story file until GetString reports the end.
    std::vector<std::string> read_all() {
        // GetString runs before the size check, and the cap of 1000 ends the loop if a faulty
        // reader never reports the end.
        std::vector<std::string> got;
        char string[STORY_STRING_SIZE];
        while (GetString(string) == 1 && got.size() < 1000)
            got.emplace_back(string);
        EXPECT_STREQ(string, "") << "the end leaves the buffer empty";
        return got;
    }

    // Members are destroyed in reverse order, so dir_ outlives home_.
    TempDir dir_;
    ReaderHome home_;
};

TEST_F(StoryReader, HeaderOnlyFileHasNoRecords) {
    story("EMPTY.str", story_header());
    ASSERT_EQ(StoryFileOpen("EMPTY"), 1);
    char string[STORY_STRING_SIZE];
    // Filled with 'x' so that the empty string checked below can only come from GetString writing
    // its own terminator.
    memset(string, 'x', sizeof string);
    EXPECT_EQ(GetString(string), -1);
    EXPECT_STREQ(string, "");
    EXPECT_EQ(GetString(string), -1) << "the end stays the end";
}

TEST_F(StoryReader, RecordsComeBackInOrderUnshifted) {
    // The texts hold bytes above 0x7F, a tab, a lone newline and a line without one: a record ends
    // where its length byte says, not at a newline.
    const std::vector<std::string> texts = {"PS 2\n", "\x88\x61\xd3\xbd text\twith a tab\n", "\n",
                                            "last line without newline"};
    story("S.str", story_file(texts));
    ASSERT_EQ(StoryFileOpen("S"), 1);
    EXPECT_EQ(read_all(), texts);
}

TEST_F(StoryReader, HeaderIsNotChecked) {
    std::string bytes = story_file({"CLS\n"});
    // Swaps 27 bytes for 27, so nothing behind them moves and the first record is still found at
    // its place.
    bytes.replace(0, 27, std::string(27, '#'));
    story("ODD.str", bytes);
    ASSERT_EQ(StoryFileOpen("ODD"), 1);
    EXPECT_EQ(read_all(), std::vector<std::string>{"CLS\n"});
}

TEST_F(StoryReader, NameIsMatchedWithoutRegardToCaseAndEndsAtABlank) {
    story("STORY2.STR", story_file({"START\n"}));
    // The last name carries a second word, as the operands of a GT record do; the lookup must stop
    // at the blank and ignore the rest.
    for (const char *name : {"STORY2", "story2", "STORY2 ", "Story2 START"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(StoryFileOpen(name), 1);
        EXPECT_EQ(read_all(), std::vector<std::string>{"START\n"});
        StoryFileClose();
        EXPECT_EQ(stream, nullptr);
    }
}

TEST_F(StoryReader, UnopenableStoryLeavesNoStreamAndReadsAsEnded) {
    // This file exists under its full nine-character name, so the refusal below comes from the
    // length and not from a missing file.
    story("NINECHARS.str", story_file({"CLS\n"}));
    // ABCDEFGHI has no file of its own, but a reader that cut names to eight characters would open
    // this one by mistake.
    story("ABCDEFGH.str", story_file({"CLS\n"}));
    for (const char *name : {"MISSING", "NINECHARS", "ABCDEFGHI", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StoryFileOpen(name), -1);
        EXPECT_EQ(stream, nullptr);
        // Starts as "old" to show that GetString empties the buffer even when no stream is open.
        char string[STORY_STRING_SIZE] = "old";
        EXPECT_EQ(GetString(string), -1);
        EXPECT_STREQ(string, "");
    }
    EXPECT_EQ(StoryFileOpen("ABCDEFGH"), 1) << "eight characters are allowed";
}

TEST_F(StoryReader, ReopeningStartsAgainAtTheFirstRecord) {
    story("LOOP.str", story_file({"A\n", "B\n", "C\n"}));
    ASSERT_EQ(StoryFileOpen("LOOP"), 1);
    char string[STORY_STRING_SIZE];
    // Two reads move past the first record, so getting "A" after the reopening proves that the
    // position was reset.
    ASSERT_EQ(GetString(string), 1);
    ASSERT_EQ(GetString(string), 1);
    StoryFileClose();
    ASSERT_EQ(StoryFileOpen("LOOP"), 1);
    ASSERT_EQ(GetString(string), 1);
    EXPECT_STREQ(string, "A\n");
}

// The buffer sits between two guards: a reader that writes past its 81 bytes
// changes them (and the sanitizer build stops it).
struct Guarded {
    // Arrays of char need no padding between them, so a write one byte past `string` lands in
    // after[0] and one byte before it in before[15].
    char before[16];
    char string[STORY_STRING_SIZE];
    char after[16];
};

TEST_F(StoryReader, LongRecordsYieldTheirFirst80BytesAndNeverOverrun) {
    const std::string b79 = std::string(79, 'a') + "\n"; // 80 bytes: read whole
    const std::string b81 = std::string(80, 'b') + "\n"; // 81 bytes
    const std::string b254 = std::string(253, 'c') + "\n";
    // 255 is the largest length that a one-byte count can hold.
    const std::string b255(255, 'd');
    story("LONG.str", story_file({b79, b81, "next\n", b254, b255, "after\n"}));
    ASSERT_EQ(StoryFileOpen("LONG"), 1);

    // The short records between the long ones show that the unread tail is skipped: after 80 of
    // the 254 bytes the other 174 must be passed over, or they would be taken for the next record.
    const std::vector<std::string> want = {
        b79, b81.substr(0, 80), "next\n", b254.substr(0, 80), b255.substr(0, 80), "after\n"};
    for (const std::string &w : want) {
        Guarded g;
        memset(&g, 0x5A, sizeof g);
        ASSERT_EQ(GetString(g.string), 1);
        EXPECT_EQ(std::string(g.string), w);
        // Index 80 is the last byte of the buffer. It held 0x5A before the call, so for "next\n"
        // too the reader has to write a zero this far out.
        EXPECT_EQ(g.string[STORY_RECORD_TEXT], '\0');
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(g.before[i] == 0x5A && g.after[i] == 0x5A, true) << "guard byte " << i;
    }
    char string[STORY_STRING_SIZE];
    EXPECT_EQ(GetString(string), -1);
}

TEST_F(StoryReader, ShorterRecordLeavesNothingOfTheLongerOneBefore) {
    story("S.str", story_file({std::string(70, 'x') + "\n", "M 3\n"}));
    ASSERT_EQ(StoryFileOpen("S"), 1);
    char string[STORY_STRING_SIZE];
    ASSERT_EQ(GetString(string), 1);
    ASSERT_EQ(GetString(string), 1);
    EXPECT_STREQ(string, "M 3\n");
    // "M 3\n" fills indexes 0 to 3; everything from 4 on, including where the 70 x's stood, must
    // be zero.
    for (size_t i = 4; i < STORY_STRING_SIZE; i++)
        ASSERT_EQ(string[i], '\0') << "byte " << i;
}

TEST_F(StoryReader, RecordCutShortByTheEndGivesWhatIsThere) {
    std::string bytes = story_header();
    // The length byte promises 10 bytes but only three follow. The short record still counts as
    // read, and the next call reports the end.
    bytes += static_cast<char>(10);
    bytes += shift("abc");
    story("CUT.str", bytes);
    ASSERT_EQ(StoryFileOpen("CUT"), 1);
    char string[STORY_STRING_SIZE];
    ASSERT_EQ(GetString(string), 1);
    EXPECT_STREQ(string, "abc");
    EXPECT_EQ(GetString(string), -1);
}

TEST_F(StoryReader, ByteThatUnshiftsToZeroEndsTheText) {
    // A record holding a byte that unshifts to 0, and a zero byte as stored.
    std::string bytes = story_header();
    // The stored length is 2 + 1 + 3 = 6 while the text ends after "ab". The reader must still
    // move on by all six bytes, or "cd" would be read as a record.
    std::string rec = shift("ab") + static_cast<char>(STORY_SHIFT) + shift("cd\n");
    bytes += static_cast<char>(rec.size()) + rec;
    bytes += static_cast<char>(3) + shift("x") + '\0' + shift("y");
    bytes += static_cast<char>(2) + shift("z\n");
    story("Z.str", bytes);
    ASSERT_EQ(StoryFileOpen("Z"), 1);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"ab", "x", "z\n"}));
}

// PassString works in place. The stored bytes are three shifted characters, the shift value itself
// at index 3, which becomes the terminator, and one shifted character at index 4 that must stay
// shifted.
TEST(PassString, SubtractsTheShiftUntilAByteBecomesZero) {
    char s[16];
    std::string stored = shift("Hi\n") + static_cast<char>(STORY_SHIFT) + shift("!");
    ASSERT_LT(stored.size(), sizeof s);
    // strcpy stops at the first zero, so `stored` must not hold one; its five bytes and the
    // terminator fit in `s`.
    strcpy(s, stored.c_str());
    PassString(s);
    EXPECT_STREQ(s, "Hi\n");
    EXPECT_EQ(static_cast<uint8_t>(s[4]), static_cast<uint8_t>(stored[4]))
        << "bytes after the new end are left as they were";
}

// ---------------------------------------------------------------- words

struct WordCase {
    std::string record;
    // Any other value, negative ones included, goes to GetOption, which counts from 1: word 1 is
    // the command word again and word 2 the first operand.
    int num;          // 0: the command word (GetCommand)
    std::string word; // what the handler gets
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const WordCase &c, std::ostream *os) {
    *os << ::testing::PrintToString(c.record) << " word " << c.num;
}

class Words : public ::testing::TestWithParam<WordCase> {};

TEST_P(Words, CutAsTheHandlersExpect) {
    const WordCase &c = GetParam();
    char src[STORY_STRING_SIZE] = {};
    ASSERT_LE(c.record.size(), STORY_RECORD_TEXT);
    // string::copy adds no terminator. The zeroed buffer supplies it, which holds only because the
    // record is at most 80 bytes long.
    c.record.copy(src, c.record.size());
    Guarded g;
    memset(&g, 0x5A, sizeof g);
    if (c.num == 0)
        GetCommand(src, g.string);
    else
        GetOption(src, g.string, c.num);
    EXPECT_EQ(std::string(g.string), c.word);
    for (int i = 0; i < 16; i++)
        ASSERT_TRUE(g.before[i] == 0x5A && g.after[i] == 0x5A);
}

const std::string kFull = std::string(40, 'w') + " " + std::string(38, 'v') + "\n"; // 80 bytes

// GetCommand copies up to the first blank and drops it. GetOption keeps the blank that ends a
// word, but a word ended by the end of the record loses its last character, whatever that is:
// "3\n" gives "3", while a bare "3" gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Records, Words,
    ::testing::Values(
        // a picture command: middle words keep their blank, the last loses the newline
        WordCase{"PI 10 20 A.GDF 0 A.PAL 1\n", 0, "PI"},
        WordCase{"PI 10 20 A.GDF 0 A.PAL 1\n", 1, "PI "},
        WordCase{"PI 10 20 A.GDF 0 A.PAL 1\n", 2, "10 "},
        WordCase{"PI 10 20 A.GDF 0 A.PAL 1\n", 4, "A.GDF "},
        WordCase{"PI 10 20 A.GDF 0 A.PAL 1\n", 6, "A.PAL "},
        WordCase{"PI 10 20 A.GDF 0 A.PAL 1\n", 7, "1"},
        // no blank: the command word keeps the newline
        WordCase{"CLS\n", 0, "CLS\n"}, WordCase{"CLS 1\n", 0, "CLS"}, WordCase{"M 3\n", 2, "3"},
        // two blanks make a word that is only a blank
        WordCase{"PS  2\n", 2, " "}, WordCase{"PS  2\n", 3, "2"},
        // a leading blank counts: empty command word
        WordCase{" PS 2\n", 0, ""}, WordCase{" PS 2\n", 2, "PS "},
        // a last line without newline loses its last real character
        WordCase{"M 3", 2, ""}, WordCase{"GT STORY2 START", 3, "STAR"},
        // a blank before the newline: the last word is empty
        WordCase{"PS 2 \n", 3, ""},
        // words that do not exist are empty
        WordCase{"M 3\n", 3, ""}, WordCase{"M 3\n", 9, ""}, WordCase{"END\n", 2, ""},
        WordCase{"PS 2\n", -1, ""},
        // Johab bytes are bytes like any other
        WordCase{"TS 1 \x88\x61\xd3\xbd \x88\x41\n", 3, "\x88\x61\xd3\xbd "},
        // a full 80-byte record
        WordCase{kFull, 0, std::string(40, 'w')}, WordCase{kFull, 1, std::string(40, 'w') + " "},
        WordCase{kFull, 2, std::string(38, 'v')}));

// ------------------------------------------------------------- operands

TEST(Operands, NumbersAreReadWithAtolAndNamesEndAtTheirBlank) {
    const char *record = "PI -10 20 A.GDF x7 ABCDEFGHIJ.PAL 300\n";
    struct Case {
        int num;
        // Zero does not tell a bad operand from a real 0: word 5, "x7", does not start with a
        // digit, and word 9 does not exist, yet both give 0.
        long number;
    } numbers[] = {{2, -10}, {3, 20}, {5, 0}, {7, 300}, {9, 0}};
    for (const Case &c : numbers) {
        SCOPED_TRACE(c.num);
        EXPECT_EQ(GetOptionNum(record, c.num), c.number);
    }
    char name[NAME_SIZE];
    EXPECT_EQ(GetOptionName(record, 4, name), 0);
    EXPECT_STREQ(name, "A.GDF");
    // The word has 14 characters and 13 are kept. The cut name is still written and terminated, so
    // only the result shows that it is incomplete.
    EXPECT_EQ(GetOptionName(record, 6, name), -1) << "longer than any 8.3 name: cut";
    EXPECT_STREQ(name, "ABCDEFGHIJ.PA");
    EXPECT_EQ(GetOptionName(record, 7, name), 0) << "the last word loses the newline";
    EXPECT_STREQ(name, "300");
}

TEST(CopyName, EndsAtTheBlankAndCutsWhatDoesNotFit) {
    struct Case {
        const char *src;
        const char *name;
        // A result of 0 means only that nothing was cut: an empty source, or one that starts with
        // a blank, also gives 0 with an empty name.
        int16_t result;
    } cases[] = {
        {"A.GDF ", "A.GDF", 0},
        {"A.GDF", "A.GDF", 0},
        {"ABCDEFGH.GDF ", "ABCDEFGH.GDF", 0},
        {"ABCDEFGHI.GDF ", "ABCDEFGHI.GDF", 0},   // 13 characters fit 14 bytes
        {"ABCDEFGHIJ.GDF ", "ABCDEFGHIJ.GD", -1}, // cut: no 8.3 name is 13 long
        {"", "", 0},
        {" A.GDF", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        // 14 bytes hold 13 characters and the terminator, so the 13 of "ABCDEFGHI.GDF" just fit
        // and the 14 of "ABCDEFGHIJ.GDF" lose one.
        char dest[14];
        memset(dest, 'x', sizeof dest);
        EXPECT_EQ(CopyName(dest, c.src, sizeof dest), c.result);
        EXPECT_STREQ(dest, c.name);
    }
}

} // namespace
