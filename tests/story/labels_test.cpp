// storycomp's label index against the player's own GT: for every label of a
// case, the record after which the index says the player goes on is the one
// after which GotoMenu really leaves the story file, and the label line is
// the one the case names.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/labels.h"
#include "player/player.h"
#include "story/storyfile.h"
#include "story_util.h"

using namespace storytest;

namespace {

struct LabelCase {
    const char *what;
    std::vector<std::string> records; // of STORY.str, as the player reads them
    std::vector<std::string> labels;  // each as a GT's last word
    std::vector<long> lines;          // per label: its label line, or -1
};

void PrintTo(const LabelCase &c, std::ostream *os) {
    *os << c.what;
}

class LabelIndex : public ::testing::TestWithParam<LabelCase> {
  protected:
    // The record (from 0) after which the player goes on for a GT to
    // `label`, or -1 when it reads to the end of the file.
    long player_landing(const std::string &label) {
        const std::string gt = "GT STORY " + label + "\n";
        GotoMenu(gt.c_str());
        if (stream == nullptr) return -2;
        long at = feof(stream) ? -1 : RECORDNO - 1;
        StoryFileClose();
        return at;
    }
    TempDir dir_;
    ReaderHome home_;
};

TEST_P(LabelIndex, LandsWhereThePlayerLands) {
    const LabelCase &c = GetParam();
    write_file(dir_.file("STORY.str"), story_file(c.records));
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);

    // A second story with the same labels, which must not answer for this one.
    const std::vector<std::string> decoy = {"nothing here\n"};
    LABELS_t *x = LabelsNew((long)(2 * c.labels.size()));
    ASSERT_NE(x, nullptr);
    std::vector<long> ours, theirs, decoy_landing;
    for (const std::string &l : c.labels) {
        char word[STORY_STRING_SIZE];
        GetOption(("GT STORY " + l + "\n").c_str(), word, 3);
        theirs.push_back(LabelsAdd(x, 1, word));
        ours.push_back(LabelsAdd(x, 0, word));
        decoy_landing.push_back(strlen(word) <= 1 ? 0 : -1); // no label begins with n
    }
    for (size_t j = 0; j < decoy.size(); j++)
        LabelsLook(x, 1, decoy[j].c_str(), (long)j);
    ASSERT_EQ(StoryFileOpen("STORY"), 1);
    char string[STORY_STRING_SIZE];
    for (long j = 0; GetString(string) > 0; j++)
        LabelsLook(x, 0, string, j);
    StoryFileClose();

    for (size_t k = 0; k < c.labels.size(); k++) {
        SCOPED_TRACE("label \"" + c.labels[k] + "\"");
        EXPECT_EQ(LabelsLanding(x, ours[k]), player_landing(c.labels[k]));
        EXPECT_EQ(LabelsLine(x, ours[k]), c.lines[k]);
        EXPECT_EQ(LabelsLanding(x, theirs[k]), decoy_landing[k]);
    }
    LabelsFree(x);
}

INSTANTIATE_TEST_SUITE_P(
    Stories, LabelIndex,
    ::testing::Values(
        LabelCase{
            "a label of one letter compares nothing", {"CLS\n", "A\n", "B\n"}, {"A", "B"}, {1, 2}},
        LabelCase{"the search is case-blind and one letter short",
                  {"part1\n", "AFTER\n", "PART2\n"},
                  {"PART2", "part2", "PART1"},
                  {2, 2, 0}},
        LabelCase{"the same bytes before the same letters",
                  {"bye\n", "x\n", "BYE\n"},
                  {"BYE", "bye", "Bye"},
                  {2, 0, 0}},
        LabelCase{"labels no record carries",
                  {"CLS\n", "SHORT\n"},
                  {"SHORTER", "A LABEL LONGER THAN ANY RECORD OF THE STORY"},
                  {-1, -1}},
        LabelCase{"records shorter and longer than what is compared",
                  {"AB\n", "ABCDEF\n", "ABC"},
                  {"ABCDEFG", "ABC", "ABCD"},
                  {-1, 2, -1}},
        LabelCase{"Korean letters whose second byte is a letter",
                  {"\x89\x61\xb7\xb1\n", "AFTER\n", "\x89\x41\xb7\xb1\n"},
                  {"\x89\x41\xb7\xb1"},
                  {2}},
        LabelCase{"many GTs to labels that differ in case only",
                  {"x\n", "ab\n", "AB\n", "Ab\n"},
                  {"AB", "AB", "Ab", "ab", "AB", "aB"},
                  {2, 2, 3, 1, 2, 1}},
        LabelCase{"a label with the blank that ends it", {"HERE\n", "HERE \n"}, {"HERE NOW"}, {1}},
        LabelCase{"an empty record and a record without its newline",
                  {"\n", "END"},
                  {"X", "END", "ENDS"},
                  {-1, 1, -1}}),
    [](const auto &info) { return test_name(info.param.what); });

} // namespace
