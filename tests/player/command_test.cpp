// The command table: which command word runs which command.
#include <gtest/gtest.h>

#include <cstring>

#include "player/player.h"

namespace {

// Turns the index from FindCommand into the table's own spelling of the word, so "pm" comes back
// as "PM". A negative index means no entry and must be tested before COMMANDS is indexed.
const char *entry(const char *command) {
    int16_t i = FindCommand(command);
    return i < 0 ? nullptr : COMMANDS[i].word;
}

// Two kinds of entry are told apart here. A word compared whole counts the newline as a letter, so
// "PM\n" and "TASK" find nothing; one compared by its leading letters ignores what follows, so
// "CLS\n" and "CLSX" both find CLS.
TEST(CommandTable, WholeWordsAndLeadingLettersWithoutRegardToCase) {
    struct Case {
        const char *command; // as GetCommand cuts it: a word alone keeps the newline
        const char *entry;   // null: passed over
    } cases[] = {
        {"PM", "PM"},
        {"pm", "PM"},
        {"pM", "PM"},
        {"PM\n", nullptr},
        {"TAS", "TAS"},
        {"TAE", "TAE"},
        {"TA", nullptr},
        {"TASK", nullptr},
        {"VR", "VR"},
        {"VW", "VW"},
        {"vn", "VN"},
        {"GT", "GT"},
        {"GT\n", nullptr},
        {"M", "M"},
        {"m", "M"},
        {"M\n", nullptr},
        {"MN", "MN"},
        {"mn", "MN"},
        {"MNX", nullptr},
        {"CLS\n", "CLS"},
        {"CLS", "CLS"},
        {"cls\n", "CLS"},
        {"CLSX", "CLS"},
        {"CL\n", nullptr},
        {"SM\n", "SM"},
        {"SMILE\n", "SM"},
        {"S\n", nullptr},
        {"FI\n", "FI"},
        {"FINALE\n", "FI"},
        {"fo\n", "FO"},
        {"FOREST", "FO"},
        {"END\n", "END"},
        {"ENDING\n", "END"},
        {"end", "END"},
        {"EN\n", nullptr},
        {"PS", "PS"},
        {"ps", "PS"},
        {"PS\n", nullptr},
        {"TS", "TS"},
        {"TS\n", nullptr},
        {"PI", "PI"},
        {"PIC", nullptr},
        {"SPI", "SPI"},
        {"SP", nullptr},
        {"", nullptr},
        {"\n", nullptr},
        {"START\n", nullptr},
        {"HERE\n", nullptr},
        // The kit's own, compared whole.
        {"TPI", "TPI"},
        {"tat", "TAT"},
        {"FSPI", "FSPI"},
        {"FPI", "FPI"},
        {"BAND", "BAND"},
        {"FSP", nullptr},
        {"BAND\n", nullptr},
    };
    for (const Case &c : cases) {
        // PrintToString escapes the newline, so a failure in "PM\n" can be told from one in "PM".
        SCOPED_TRACE(testing::PrintToString(std::string(c.command)));
        const char *got = entry(c.command);
        if (c.entry == nullptr) {
            EXPECT_EQ(got, nullptr) << got;
        } else {
            // A null here ends the whole test, so the cases after it are not tried.
            ASSERT_NE(got, nullptr) << "expected " << c.entry;
            EXPECT_STREQ(got, c.entry);
        }
    }
}

} // namespace

namespace {

// A fade's length as the author writes it, in retraces of the 60 Hz screen.
TEST(FadeLength, SecondsOrRetraces) {
    // Seconds are multiplied by 60, so "1.5s" gives 90, while a number with r is taken as it
    // stands. Results too large for int16_t stop at 32767: "9999" would be 599940. Zero is a valid
    // length, hence -1 for a refusal.
    const struct {
        const char *operand;
        int16_t retraces; // -1: not a length
    } cases[] = {
        {"2", 120}, {"2s", 120}, {"1.5s", 90},  {"0.25", 15},      {"90r", 90},     {"90R", 90},
        {"0", 0},   {"0r", 0},   {"3s ", 180},  {"1.5s\n", 90},    {"", -1},        {"s", -1},
        {"2m", -1}, {"-1", -1},  {"1.5.2", -1}, {"99999r", 32767}, {"9999", 32767},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FadeLength(c.operand), c.retraces) << "\"" << c.operand << "\"";
}

} // namespace
