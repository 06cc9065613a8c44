// storycomp as the author's checker: one small faulty script per warning,
// each asserting the line, the column and the key words of its message, and
// that the story file is the one the script gives without any warning.
// Where it is cheap the warning is held against what the player really does.
#include <cstring>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "player/player.h"
#include "story_util.h"
#include "storycomp_fixture.h"

using namespace storytest;

namespace {

const std::string kStorycomp = STORYCOMP_PATH;

// A GDF file of `n` pictures (each record a block header and 8 bytes of
// planes), a PAL file of `n` palettes.
std::string gdf(int n) {
    std::string rec("\x10\0\0\0"
                    "\x08\0\x01\0\0\0\x01\0"
                    "\xff\xff\xff\xff\0\0\0\0",
                    20);
    std::string f;
    for (int i = 0; i < n; i++)
        f += rec;
    return f;
}
std::string pal(int n) {
    // At 48 bytes a palette, pal(1) holds palette 0 alone, which is what the SPI case that misses
    // palette 1 relies on.
    return std::string(48 * static_cast<size_t>(n), '\x20');
}

// logo() is called by the tests of this fixture rather than by a common set-up, because one of
// them needs a folder without those files.
class Checker : public StorycompFolder {
  protected:
    // Every story needs these beside it.
    void logo() {
        // Two pictures keep storycomp silent about the logo: with one it warns that the farewell
        // picture is left out, and the exact counts of warnings below would no longer hold.
        write_file(dir_.file("LOGO.GDF"), gdf(2));
        write_file(dir_.file("LOGO.PAL"), pal(2));
        write_file(dir_.file("LOGO.MID"), "MThd");
        write_file(dir_.file("BYE.MID"), "MThd");
    }
};

// ------------------------------------------------------------ the table

struct Expect {
    // Both count from 1. A tab is one column, and in a line longer than a record the column keeps
    // counting from the start of the line: byte 81 of the second 254-byte piece is column 254 + 81
    // = 335.
    long line, column;
    std::vector<std::string> words; // each found in the message
};

struct CheckCase {
    const char *what;
    std::string script;
    std::vector<Expect> warnings; // in the order printed
    std::vector<std::pair<std::string, std::string>> files = {};
    // Passes --utf8 and also turns off the comparison of records, since text converted from UTF-8
    // no longer matches the script's own bytes.
    bool utf8 = false;
    // Unlike utf8 this leaves the comparison of records on; the --johab cases must come out with
    // the bytes of the script.
    const char *encoding = nullptr; // an option that forces one
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would dump the raw
// bytes of the struct.
void PrintTo(const CheckCase &c, std::ostream *os) {
    *os << c.what;
}

class Warns : public Checker, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Warns, AtLineAndColumnAndTheStoryIsUnchanged) {
    const CheckCase &c = GetParam();
    logo();
    for (const auto &f : c.files)
        write_file(dir_.file(f.first), f.second);
    std::vector<std::string> args = {"STORY"};
    if (c.utf8) args.insert(args.begin(), "--utf8");
    if (c.encoding != nullptr) args.insert(args.begin(), c.encoding);
    RunResult r = compile(c.script, args);
    // Warnings alone leave the exit status at 0; it takes --werror to make them fail the run, as
    // the option tests below show.
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> got;
    // The notice of the encoding is no warning, so it is dropped before counting; left in, it
    // would also shift the index that pairs lines with expectations.
    for (const std::string &l : stderr_lines(r.err))
        if (l.rfind("storycomp: STORY.txt is ", 0) != 0) got.push_back(l); // the encoding taken
    ASSERT_EQ(got.size(), c.warnings.size()) << r.err;
    for (size_t i = 0; i < got.size(); i++) {
        const Expect &e = c.warnings[i];
        std::string at =
            "STORY.txt:" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": warning: ";
        // Searching backwards from position 0 can match nothing but the start of the line, so this
        // checks the complete prefix, such as "STORY.txt:3:4: warning: ", and not a mention of
        // another line later in the message.
        EXPECT_EQ(got[i].rfind(at, 0), 0u) << got[i];
        for (const std::string &w : e.words)
            EXPECT_NE(got[i].find(w), std::string::npos) << "\"" << w << "\" in " << got[i];
        EXPECT_NE(got[i].find(" ("), std::string::npos) << "says what the player does";
    }
    if (!c.utf8) {
        // Warnings never change the bytes: the records are the pieces of the script,
        // cut only where a byte ends one.
        std::vector<std::string> want;
        // The script is cut into pieces first, then each piece at its first NUL or 0x10, the two
        // bytes after which the rest is lost. "A\x10" followed by "B\n" is expected as the record
        // "A", and "ab\0cd\n" as "ab". The length 2 keeps the NUL in the set; when neither byte
        // occurs, find_first_of gives npos and substr keeps the whole piece.
        for (std::string p : pieces(c.script))
            want.push_back(p.substr(0, p.find_first_of(std::string("\0\x10", 2))));
        // A story file that was not written reads as empty, which parse_story reports as not ok,
        // so the check on p.ok also catches a missing file.
        Parsed p = parse_story(read_text(dir_.file("STORY.str")));
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.records, want);
    }
}

// With its newline this makes 601 bytes, hence three records of 254, 254 and 93 bytes, each longer
// than the 80 the player keeps.
const std::string kLong(600, 'z');

// The expected numbers follow from how the player narrows values: 70000 - 65536 = 4464 in 16 bits,
// 300 - 256 = 44 and 256 - 256 = 0 in 8 bits, and -1 becomes 65535. Sizes count the newline: 80
// letters and a newline are the record of 81 bytes, reported at column 81. Labels are compared
// without their last character, so PART1 is taken for PART2 and STARS for START. Descriptions must
// stay distinct after test_name, because GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Warns,
    ::testing::Values(
        // Labels, comments and text may be any words; near misses only are reported.
        CheckCase{"none",
                  "Mary said hello\nPictures of the town\nPS 2\nEND of the day\nFine.\nPX\nYES\n"
                  "To be continued\nCLS\ncls 1\nFI\nfo\nEND\nend\nSM\nGT STORY YES\n",
                  {}},
        CheckCase{"misspelt commands",
                  "PSS 1\nhello\nTX 1\nhi\nGTO STORY A\nCLR\n",
                  {{1, 1, {"\"PSS\" is no command", "reads the line after it", "did you mean PS"}},
                   {3, 1, {"\"TX\"", "did you mean TS"}},
                   {5, 1, {"\"GTO\"", "did you mean GT"}},
                   {6, 1, {"\"CLR\"", "did you mean CLS"}}}},
        CheckCase{"command without its operands, without its blank",
                  "PS\n\nTAS0\n",
                  {{1, 1, {"PS without its operands", "write PS n"}},
                   {3, 4, {"no blank between TAS and 0", "write TAS 0"}}}},
        CheckCase{"blank first, tab between",
                  " PS 1\nx\nTS\t1\ny\n",
                  {{1, 1, {"begins with a blank", "instead of carrying out PS"}},
                   {3, 3, {"tab between the words", "TS"}}}},
        CheckCase{"labels the player carries out",
                  "FINALE\nSMILE\nEndgame here\n",
                  {{1, 1, {"\"FINALE\" begins with FI", "carries it out as FI"}},
                   {2, 1, {"\"SMILE\" begins with SM"}},
                   {3, 1, {"\"Endgame\" begins with END"}}}},
        CheckCase{"GT to a story that is not there",
                  "GT ELSEWHERE A\nGT OTHER START\n",
                  {{1, 4, {"\"ELSEWHERE\" longer than 8"}},
                   {2, 4, {"neither OTHER.str nor OTHER.txt", "Story File Error"}}}},
        CheckCase{"GT to a label no line carries",
                  "GT STORY THERE\nEND\n",
                  {{1, 10, {"label \"THERE\" is in no line of this story", "story ends"}}}},
        CheckCase{"GT lands on another label",
                  "GT STORY PART2\nPART1\nPS 1\nhi\nPART2\nEND\n",
                  {{1,
                    10,
                    {"goes on after line 2 \"PART1\"", "label \"PART2\" on line 5",
                     "one character less"}}}},
        CheckCase{"GT lands on an earlier line of another story",
                  "GT OTHER START\n",
                  {{1, 10, {"goes on after line 2 of OTHER.txt \"STARS\"", "line 4 of OTHER.txt"}}},
                  {{"OTHER.txt", "PS 1\nSTARS\nEND\nSTART\n"}}},
        CheckCase{"GT into a story file that has no script",
                  "GT OTHER NONE\n",
                  {{1, 10, {"label \"NONE\" is in no line of OTHER"}}},
                  {{"OTHER.str", story_file({"START\n"})}}},
        CheckCase{"GT without the exact label",
                  "GT STORY BYE\nBYEBYE\n",
                  {{1, 10, {"no line of this story is the label \"BYE\"", "after line 2"}}}},
        // Johab 0x89 0x41 and 0x89 0x61 differ only in the case of their trail byte.
        CheckCase{"Korean labels that collide",
                  "GT STORY \x89\x41\xb7\xb1\n\x89\x61\xb7\xb1\n\x89\x41\xb7\xb1\n",
                  {{1, 10, {"goes on after line 2", "on line 3"}}}},
        CheckCase{"text lines that are commands",
                  "PS 3\none\ntwo\nCLS\nM 2\nyes\nGT STORY YES\nYES\n",
                  {{1, 4, {"the 3 text lines of this PS include line 4 \"CLS\", a command"}},
                   {5, 3, {"the 2 entries of this M include line 7"}}}},
        CheckCase{"counts past the end",
                  "CLS\nTS 3\na\n",
                  {{2, 4, {"TS reads 3 text lines, but only 1 line follows"}}}},
        CheckCase{"bad counts",
                  "PS -1\nM 0\nPS 70000\nx\n",
                  {{1, 4, {"negative count -1", "passes PS over"}},
                   {2, 3, {"a menu of 0 entries"}},
                   {3, 4, {"count 70000 does not fit in 16 bits", "uses 4464"}},
                   {3, 4, {"PS reads 4464 text lines, but only 1 line follows"}}}},
        CheckCase{"two blanks",
                  "SPI A.GDF  A.PAL\n",
                  {{1, 11, {"empty operand: two blanks", "empty name"}},
                   {1, 12, {"SPI takes 2 operands", "\"A.PAL\""}}},
                  {{"A.GDF", gdf(4)}, {"A.PAL", pal(4)}}},
        CheckCase{"numbers the player narrows",
                  "VW 1000 5\nVW 2 300\nVW -1 1\nPI 70000 0 A.GDF 256 NONE 0\nTAE 5\n",
                  {{1, 4, {"variable 1000", "0 to 999", "makes the file longer"}},
                   {2, 6, {"value 300 does not fit in 8 bits", "uses 44"}},
                   {3, 4, {"variable -1", "uses variable 65535"}},
                   {4, 4, {"70000 does not fit in 16 bits", "uses 4464"}},
                   {4, 18, {"picture 256 does not fit in 8 bits", "uses 0"}},
                   {5, 5, {"slot 5", "does nothing"}}},
                  {{"A.GDF", gdf(1)}}},
        CheckCase{"operands that are not numbers",
                  "VR five\nPI 1a 0 A.GDF 0 NONE 0\n",
                  {{1, 4, {"\"five\" is not a number", "reads 0"}},
                   {2, 4, {"\"1a\" is not a number", "reads 1"}}},
                  {{"A.GDF", gdf(1)}}},
        CheckCase{"operands missing and more",
                  "PI 0 0 A.GDF\nPM A.MID loud\n",
                  {{1, 13, {"PI needs 6 operands", "has 3"}},
                   {2, 10, {"PM takes 1 operand", "\"loud\""}}},
                  {{"A.GDF", gdf(1)}, {"A.MID", "MThd"}}},
        CheckCase{"files that are not there",
                  "PI 0 0 A.GDF 0 B.PAL 0\nSPI C.GDF D.PAL\nPM E.MID\nTAS 0\nF 1 2 G.GDF 0\n"
                  "F 1 2 G.GDF 0\nF 1 2 G.GDF 0\nPI 0 0 VERYLONGNAME.GDF 0 NONE 0\n",
                  {{1, 8, {"A.GDF is not beside the script", "GDF File Error"}},
                   {1, 16, {"B.PAL is not beside", "PAL File Error"}},
                   {2, 5, {"C.GDF is not beside"}},
                   {2, 11, {"D.PAL is not beside"}},
                   {3, 4, {"E.MID is not beside", "plays nothing"}},
                   {5, 7, {"G.GDF is not beside"}},
                   {6, 7, {"G.GDF is not beside"}},
                   {7, 7, {"G.GDF is not beside"}},
                   {8, 8, {"longer than 12 characters"}}}},
        CheckCase{"pictures and palettes the files do not hold",
                  "PI 0 0 A.GDF 2 A.PAL 1\nSPI A.GDF A.PAL\n",
                  {{1, 14, {"picture 2: A.GDF holds 2 pictures"}},
                   {1, 22, {"palette 1: A.PAL holds 1 palette,"}},
                   {2, 5, {"A.GDF holds 2 pictures, not the 4 strips"}},
                   {2, 11, {"A.PAL holds 1 palettes; SPI loads palette 1"}}},
                  {{"A.GDF", gdf(2)}, {"A.PAL", pal(1)}}},
        CheckCase{"talk animations",
                  "TAS 7\nF 1 2 A.GDF 0\nF 1 2 A.GDF 1\nF 1 2 A.GDF 3\nTS 1\n$0hi$9 $x\nTAS 0\n"
                  "F 1 2 A.GDF 0\nF 1 2 A.GDF 1\nEND\n",
                  {{1, 5, {"slot 7", "drops the 3 frame lines"}},
                   {4, 13, {"picture 3: A.GDF holds 2 pictures"}},
                   {6, 5, {"$9", "0 to 4"}},
                   {6, 8, {"$ followed by 'x'", "switches talk animation 0"}},
                   {10, 1, {"END is read as frame 2 of the TAS at line 7"}}},
                  {{"A.GDF", gdf(2)}}},
        CheckCase{"menu entries and skips",
                  "M 2\na\nb\nMN 2 1\nCLS\nMN 0 -1\nMN 0 9\n",
                  {{4, 4, {"entry 2: the menu at line 1 has 2 entries", "always skips"}},
                   {6, 6, {"negative count -1", "skips nothing"}},
                   {7, 6, {"MN skips 9 records, but only 0 follow"}}}},
        CheckCase{
            "skips that cross a label or end inside a message",
            "VN 1 2\nCLS\nBACK\nVN 0 1\nPS 1\nhello\nGT STORY BACK\n",
            {{1, 6, {"across the label \"BACK\" on line 3", "GT on line 7"}},
             {4,
              6,
              {"stops inside the lines that PS on line 5 reads", "reads line 6 as a record"}}}},
        CheckCase{"a skip across two labels names the first and the first GT to it",
                  "VN 1 3\nCLS\nBACK\nAGAIN\nGT STORY AGAIN\nGT STORY BACK\nGT STORY "
                  "BACK\n",
                  {{1, 6, {"across the label \"BACK\" on line 3", "GT on line 6"}}}},
        CheckCase{"last line without its newline",
                  "PM RELAX.MID",
                  {{1, 4, {"RELAX.MI is not beside"}},
                   {1, 13, {"no newline at the end of the last line", "\"RELAX.MI\""}}},
                  {{"RELAX.MID", "MThd"}}},
        CheckCase{"UTF-8 under --johab",
                  "PS 1\n\xea\xb0\x80 ok\n",
                  {{2, 1, {"the script is UTF-8 but was read as Johab", "without --johab"}}},
                  {},
                  false,
                  "--johab"},
        CheckCase{"characters drawn blank",
                  "PS 2\nab\xf7\xd3 \xf7\xd3\n\xd9\x7f!\nHANJA \xf7\xd3\n",
                  {{2, 3, {"Hanja (and 1 more on this line)", "no Hanja font"}},
                   {3, 1, {"bytes 0xD9 0x7F are no character", "blank cell"}},
                   {4, 1, {"comes after the last text line of the PS at line 1", "line 3"}}},
                  {},
                  false,
                  "--johab"},
        CheckCase{"Hanja from UTF-8",
                  "PS 1\n\xe6\xbc\xa2\xe5\xad\x97 ok\n",
                  {{2, 1, {"Hanja (and 1 more"}}},
                  {},
                  true},
        CheckCase{"text after the last line of a message or a menu",
                  "PS 1\nhello\nworld is wide\nM 1\nyes\n\"no\" said I\nTS 1\nok\n# a comment\n",
                  {{3,
                    1,
                    {"\"world is wide\" comes after the last text line of the PS at line 1, "
                     "line 2 \"hello\"",
                     "never shown", "count it in"}},
                   {6, 1, {"after the last entry of the M at line 4, line 5 \"yes\""}}}},
        CheckCase{
            "commands after blanks or a tab",
            "\tPS 1\nx\n  CLS\n \tEND\n\tPS\n\t\tMN 0 A\n",
            {{1, 1, {"line begins with a tab", "instead of carrying out PS", "remove the tab"}},
             {3, 1, {"line begins with blanks", "CLS", "remove them"}},
             {4, 1, {"line begins with blanks and tabs", "END"}},
             {5, 1, {"line begins with a tab", "PS"}},
             {6, 1, {"line begins with tabs", "MN"}}}},
        CheckCase{"a command by its first letters on the last line without its newline",
                  "CLS\nEND",
                  {{2, 4, {"no newline at the end of the last line", "carries out END"}}}},
        CheckCase{"Korean operands shown in UTF-8",
                  "VR \xeb\x8b\xa4\xec\x84\xaf\nPM \xeb\x85\xb8\xeb\x9e\x98.MID\n",
                  {{1, 4, {"\"\xeb\x8b\xa4\xec\x84\xaf\" is not a number"}},
                   {2, 4, {"\xeb\x85\xb8\xeb\x9e\x98.MID is not beside the script"}}},
                  {},
                  true},
        CheckCase{"Johab operands shown in UTF-8",
                  "VR \x88\x61\nXX\x88\x61 1\n",
                  {{1, 4, {"\"\xea\xb0\x80\" is not a number"}}},
                  {},
                  false,
                  "--johab"},
        CheckCase{"the story's own captions",
                  "TITLE A tale\nCLOSING " + std::string(55, 'x') + "\nVW 1 1\nOPENING too late\n",
                  {{2, 1, {"caption of 55 columns", "first 54"}},
                   {4, 1, {"OPENING after the story's first command", "move it to the top"}}}},
        CheckCase{"NUL byte",
                  std::string("PS 1\nab\0cd\n", 11),
                  {{2, 3, {"NUL byte", "rest of it is lost"}}}},
        CheckCase{"80 bytes fit, 81 do not",
                  std::string(79, 'a') + "\n" + std::string(80, 'b') + "\n",
                  {{2, 81, {"record of 81 bytes", "only its first 80"}}}},
        // DLE shifts to zero, which ends the record.
        CheckCase{"byte shifting to zero",
                  "OK\nA\x10"
                  "B\n",
                  {{2, 2, {"byte 0x10 becomes 0x00 when shifted", "rest of the line is lost"}}}},
        // Text read by PS, TS, M and TAS is never carried out; what follows it is.
        CheckCase{"text lines are not commands",
                  "TS 2\nFine weather.\nSmall talk.\nm 1\nEnding A\nFIRST\n",
                  {{6, 1, {"\"FIRST\" begins with FI"}}}},
        CheckCase{"each record of a long line",
                  "CLS\n" + kLong + "\n",
                  {{2, 81, {"record of 254 bytes", "first 80"}},
                   {2, 255, {"line longer than 254 bytes", "record of its own"}},
                   {2, 335, {"record of 254 bytes"}},
                   {2, 509, {"line longer than 254 bytes"}},
                   {2, 589, {"record of 93 bytes"}}}}),
    [](const auto &info) { return test_name(info.param.what); });

// The checks read the records back from where they are kept: lines far
// apart in a long script are still found.
TEST_F(Checker, LinesFarApartInALongScript) {
    logo();
    std::string filler;
    // Three blocks of 300 lines put PART1 601 lines and PART2 902 lines below the GT that looks
    // for them.
    for (int i = 0; i < 300; i++)
        filler += "CLS\n";
    // line 1, 2-601, 602, 603-902, 903, 904 VN, 905-906, 907 BACK, 908 GT
    const std::string script = "GT STORY PART2\n" + filler + filler + "PART1\n" + filler +
                               "PART2\nVN 0 3\nCLS\nCLS\nBACK\nGT STORY BACK\n";
    RunResult r = compile(script);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(stderr_lines(r.err),
              (std::vector<std::string>{
                  "STORY.txt:1:10: warning: the player goes on after line 602 \"PART1\", not "
                  "after the label \"PART2\" on line 903 (it compares one character less than "
                  "the label, without regard to case, from the top of the file; make the labels "
                  "differ before their last character) [-Wlabel]",
                  "STORY.txt:904:6: warning: VN skips 3 records, across the label \"BACK\" on "
                  "line 907, where the GT on line 908 goes on (a skip that runs past a label is "
                  "likely miscounted; count the records of the branch) [-Wskip]"}));
}

TEST_F(Checker, TheFilesOfTheLogoAndFarewellScreens) {
    // logo() is not called first, so the four files are missing. The one-line script gives no
    // other cause for a warning, which leaves one per file, placed at 1:1 since no line of the
    // script names them.
    RunResult r = compile("END\n");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> got = stderr_lines(r.err);
    ASSERT_EQ(got.size(), 4u) << r.err;
    for (const char *f : {"LOGO.GDF", "LOGO.PAL", "LOGO.MID", "BYE.MID"})
        EXPECT_NE(r.err.find(std::string("STORY.txt:1:1: warning: ") + f + " is not beside"),
                  std::string::npos)
            << r.err;
    logo();
    // Overwrites one of the files just written, so that the number of pictures in LOGO.GDF is the
    // one thing still wrong.
    write_file(dir_.file("LOGO.GDF"), gdf(1));
    r = compile("END\n");
    EXPECT_EQ(r.err,
              "STORY.txt:1:1: warning: LOGO.GDF holds 1 picture, not 2 (the player leaves "
              "the farewell picture out; put the logo and the farewell picture in it) [-Wlogo]\n");
}

// The short forms are checked as the records they become: a command inside
// a block, text after it, a jump to a label no line carries and a counted
// skip that takes half a jump.
TEST_F(Checker, BlocksAndJumpsAreCheckedAsTheirRecords) {
    logo();
    // The lines are 1 PS, 2 hello, 3 CLS, 4 the blank that ends the block, 5 the stray text, 6 to
    // 8 a jump, a skip and a second jump, and 9 the label. PS without a number takes its count
    // from the block, here 2.
    RunResult r =
        compile("PS\nhello\nCLS\n\nworld is wide\nMN 0 NOWHERE\nVN 0 1\nMN 1 LAST\nLAST\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> got = stderr_lines(r.err);
    ASSERT_EQ(got.size(), 4u) << r.err;
    // PS has no operand to point at, so column 3 is directly after the word. The blank line that
    // closes the block is not counted among the 2 text lines.
    EXPECT_EQ(got[0].rfind("STORY.txt:1:3: warning: the 2 text lines of this PS include line 3 "
                           "\"CLS\", a command (the player shows it as text and does not carry it "
                           "out; end the block with a blank line before it) [-Wcount]",
                           0),
              0u)
        << got[0];
    EXPECT_NE(got[1].find("STORY.txt:5:1: warning: \"world is wide\" comes after the last text "
                          "line of the PS at line 1, line 3 \"CLS\""),
              std::string::npos)
        << got[1];
    // The advice differs from that for a counted PS, which says to count the line in: a block has
    // no number to raise.
    EXPECT_NE(got[1].find("join it to the block"), std::string::npos) << got[1];
    EXPECT_EQ(
        got[2].rfind("STORY.txt:6:6: warning: label \"NOWHERE\" is in no line of this story", 0),
        0u)
        << got[2];
    // MN 1 LAST becomes two records. VN 0 1 skips one, which takes the first half of the jump and
    // leaves the second to be read on its own.
    EXPECT_EQ(got[3].rfind("STORY.txt:7:6: warning: VN skips 1 records and stops between the two "
                           "records of the jump on line 8",
                           0),
              0u)
        << got[3];
}

TEST_F(Checker, EachWarningNamesItsKindAndWnoSilencesThatKindAlone) {
    logo();
    const std::string faulty = "PS 1\nhello\nworld is wide\n\tCLS\nPSS 1\nx\n";
    RunResult all = compile(faulty);
    ASSERT_EQ(all.status, 0);
    std::vector<std::string> got = stderr_lines(all.err);
    ASSERT_EQ(got.size(), 3u) << all.err;
    const char *kinds[] = {"[-Wlost-text]", "[-Windent]", "[-Wcommand]"};
    // The distance from the kind to the end of the line equals the kind's length just when it
    // stands last. If it is absent, rfind gives npos and the unsigned difference is the line's
    // length plus one, which does not match for messages this long.
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(got[i].size() - got[i].rfind(kinds[i]), strlen(kinds[i])) << got[i];

    RunResult some = compile(faulty, {"-Wno-lost-text", "-Wno-command", "--werror", "STORY"});
    EXPECT_EQ(some.status, 1) << "the indent is still a warning";
    EXPECT_EQ(stderr_lines(some.err), std::vector<std::string>{got[1]});
    // --werror fails on warnings that are printed, not on silenced ones: with the third kind off
    // too, the same script gives status 0 and no output.
    RunResult none =
        compile(faulty, {"-Wno-lost-text", "-Wno-command", "-Wno-indent", "--werror", "STORY"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "");

    // An unknown kind is an error in the arguments and ends with 2, apart from the 1 that --werror
    // gives for warnings.
    RunResult bad = compile(faulty, {"-Wno-spelling", "STORY"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("no kind of warning is called spelling"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("lost-text"), std::string::npos) << "the kinds are listed";
}

// ------------------------------------------------------------ the options

TEST_F(Checker, CheckWritesNothingAndWerrorFailsOnAWarning) {
    logo();
    const std::string faulty = "PSS 1\nhello\n";
    // The two --check runs come before the run that writes, because the folder stays the same
    // throughout: a STORY.str left by an earlier run would make the checks for its absence fail.
    RunResult r = compile(faulty, {"--check", "STORY"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("\"PSS\" is no command"), std::string::npos);
    EXPECT_FALSE(exists(dir_.file("STORY.str")));

    r = compile(faulty, {"--check", "--werror", "STORY"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(dir_.file("STORY.str")));

    r = compile(faulty, {"--werror", "STORY"});
    EXPECT_EQ(r.status, 1);
    // --werror changes the status and not the output: the file must hold the 27-byte header and
    // the records "PSS 1\n" and "hello\n", each behind a length byte of 6, which makes 41 bytes.
    EXPECT_EQ(read_text(dir_.file("STORY.str")), story_file(pieces(faulty)))
        << "the story file is written all the same, byte for byte";

    r = compile("PS 1\nhello\n", {"--werror", "--check", "STORY"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// ------------------------------------------------------------ against the player

class AgainstThePlayer : public Checker {
  protected:
    // The logo files are put in place before each test, so that err_ has nothing but the warnings
    // about the script.
    void SetUp() override { logo(); }
    // Compiles the script, carries out its first record with `handler` as
    // the player does and returns the record the main loop reads next.
    std::string next_after(const std::string &script, void (*handler)(const char *)) {
        // The order matters: the script is compiled first to make STORY.str, then the test enters
        // the folder, because StoryFileOpen looks for the name in the current one.
        RunResult r = compile(script);
        EXPECT_EQ(r.status, 0);
        err_ = r.err;
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
        char string[STORY_STRING_SIZE];
        EXPECT_EQ(StoryFileOpen("STORY"), 1);
        // Reads record 1, the command, with its newline. The handler then acts on the open story
        // file, and the next GetString shows where it left the reader.
        EXPECT_EQ(GetString(string), 1);
        handler(string);
        GetString(string);
        return string;
    }
    std::string err_;
    // A member of the derived class is destroyed before the dir_ of the base, so the story file is
    // closed and the folder left before the scratch folder goes.
    ReaderHome home_;
};

TEST_F(AgainstThePlayer, GtGoesOnAfterTheLineTheWarningNames) {
    // Line 2 is where the warning says the player goes on: line 3 comes next.
    std::string next =
        next_after("GT STORY PART2\npart1\nAFTER PART1\nPART2\nAFTER PART2\n", GotoMenu);
    EXPECT_EQ(next, "AFTER PART1\n");
    EXPECT_NE(err_.find("goes on after line 2 \"part1\""), std::string::npos) << err_;

    next = next_after("GT STORY \x89\x41\xb7\xb1\n\x89\x61\xb7\xb1\nAFTER\n\x89\x41\xb7\xb1\n",
                      GotoMenu);
    // Byte by byte, 0x41 and 0x61 are the letters A and a, so folding case makes two different
    // Korean characters equal; the last byte compared is 0xb7, as the label's final 0xb1 is
    // dropped.
    EXPECT_EQ(next, "AFTER\n");
    EXPECT_NE(err_.find("goes on after line 2"), std::string::npos) << err_;
}

TEST_F(AgainstThePlayer, SkipEndsWhereTheWarningSays) {
    // VN 1 1 with the register at 0 skips one record: the next is the text line.
    std::string next = next_after("VN 1 1\nPS 1\nhello\n", VarNumMenu);
    // The record skipped is PS 1, which leaves its text line to be read as a record, just as the
    // warning says.
    EXPECT_EQ(next, "hello\n");
    EXPECT_NE(err_.find("reads line 3 as a record"), std::string::npos) << err_;
}

TEST_F(AgainstThePlayer, NarrowedValueIsTheOneStored) {
    RunResult r = compile("VW 2 300\n");
    ASSERT_EQ(r.status, 0);
    // 300 - 256 = 44: the warning has to name the value that the player's variable is found to
    // hold at the end of this test.
    ASSERT_NE(r.err.find("uses 44"), std::string::npos) << r.err;
    // Entered before StartVar, so that a file the variable functions open by bare name lands in
    // the scratch folder; home_ goes back afterwards.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    StartVar();
    WriteVarMenu("VW 2 300\n");
    ReadVar(VARFILE, 2);
    EXPECT_EQ(VARCOUNT, 44);
}

} // namespace
