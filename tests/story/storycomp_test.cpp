// storycomp, run as a program in a scratch folder: story files, the echo,
// warnings, --utf8 and the ways it refuses; then the round trip through the
// player's reader. Also the one cut that no text-mode script can reach.
#include <fcntl.h>
#include <iconv.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/check.h"
#include "compiler/compile.h"
#include "story/storyfile.h"
#include "story_util.h"
#include "storycomp_fixture.h"

using namespace storytest;

namespace {

const std::string kStorycomp = STORYCOMP_PATH;

std::string lines(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &l : v)
        s += l;
    return s;
}

std::string repeat(const std::string &s, int n) {
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

class Storycomp : public StorycompFolder {
  protected:
    std::string story() { return read_text(dir_.file("STORY.str")); }
    std::vector<std::string> records() {
        Parsed p = parse_story(story());
        EXPECT_TRUE(p.ok) << "not a well-formed story file";
        return p.records;
    }
    // storycomp with `args` stops on the script with `message`: it writes
    // nothing, and the older story file stays as it was.
    void refused(const std::string &script, const std::vector<std::string> &args,
                 const std::string &message) {
        write_file(dir_.file("STORY.str"), "older story");
        RunResult r = compile(script, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("no story file written"), std::string::npos) << r.err;
        EXPECT_EQ(read_text(dir_.file("STORY.str")), "older story");
        EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"STORY.str", "STORY.txt"}));
    }
};

// ------------------------------------------------------------ story files

struct ScriptCase {
    const char *what;
    std::string script;
    std::vector<std::string> records; // unshifted
};

void PrintTo(const ScriptCase &c, std::ostream *os) {
    *os << c.what;
}

class Compiles : public Storycomp, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(Compiles, EachPieceOfTheScriptBecomesARecord) {
    const ScriptCase &c = GetParam();
    RunResult r = compile(c.script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records(), c.records);
    // A record costs one length byte beside its text. For the two lines PS 1 and Hello that is 27
    // + 11 + 2 = 40 bytes.
    EXPECT_EQ(story().size(), 27 + lines(c.records).size() + c.records.size());
}

const std::string k300(300, 'x');

// A line is cut after 254 bytes, newline included. k300 and its newline are 301 bytes and give
// records of 254 and 47; 254 letters leave the newline as a record of its own, 253 keep it.
// Literals are split after the escapes for 0x1A and 0x10 because a hex escape goes on for as long
// as hex digits follow, and the C of CLS or CD would be taken into it.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Compiles,
    ::testing::Values(
        ScriptCase{"empty", "", {}},
        ScriptCase{"two lines", "PS 1\nHello\n", {"PS 1\n", "Hello\n"}},
        ScriptCase{"no final newline", "PS 1\nHello", {"PS 1\n", "Hello"}},
        ScriptCase{"blank line", "CLS\n\nEND\n", {"CLS\n", "\n", "END\n"}},
        ScriptCase{"CR LF", "PS 1\r\nHello\r\n\r\n", {"PS 1\n", "Hello\n", "\n"}},
        ScriptCase{"^Z ends the script",
                   "PS 1\nHello\n\x1A"
                   "CLS\n",
                   {"PS 1\n", "Hello\n"}},
        ScriptCase{"300 characters",
                   k300 + "\nEND\n",
                   {k300.substr(0, 254), k300.substr(254) + "\n", "END\n"}},
        ScriptCase{"254 then 1", std::string(254, 'y') + "\n", {std::string(254, 'y'), "\n"}},
        ScriptCase{"253 and newline", std::string(253, 'y') + "\n", {std::string(253, 'y') + "\n"}},
        ScriptCase{"Johab text",
                   "TS 1\n\x88\x61\xd3\xbd \x8b\x69\x9c\xb1.\n",
                   {"TS 1\n", "\x88\x61\xd3\xbd \x8b\x69\x9c\xb1.\n"}},
        // DLE shifts to zero, which ends the text: the rest of the line is lost
        ScriptCase{"byte shifting to zero",
                   "AB\x10"
                   "CD\nEND\n",
                   {"AB", "END\n"}}),
    [](const auto &info) { return test_name(info.param.what); });

// ------------------------------------------------------------ short forms

// A script in the short forms and its twin with every count written by hand:
// one story file.
struct TwinCase {
    const char *what;
    std::string shortform, counted;
};

void PrintTo(const TwinCase &c, std::ostream *os) {
    *os << c.what;
}

class ShortForm : public Storycomp, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(ShortForm, CompilesToTheStoryOfItsCountedTwin) {
    const TwinCase &c = GetParam();
    RunResult r = compile(c.counted);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string want = story();
    r = compile(c.shortform);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records(), parse_story(want).records);
    EXPECT_EQ(story(), want);
    EXPECT_EQ(r.out, c.shortform) << "the echo is the script as written";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ShortForm,
    ::testing::Values(
        TwinCase{"blocks of each kind", "PS\none\ntwo\n\nTS\n$0hi$0\n\nM\nyes\nno\n\nEND\n",
                 "PS 2\none\ntwo\nTS 1\n$0hi$0\nM 2\nyes\nno\nEND\n"},
        TwinCase{"case and a line of blanks", "ps\nEND of the day\n  \t\nm\na\n\n",
                 "ps 1\nEND of the day\nm 1\na\n"},
        TwinCase{"the end of the script ends a block", "CLS\nTS\nbye\nsee you",
                 "CLS\nTS 2\nbye\nsee you"},
        TwinCase{"only the first blank line is taken", "PS\nhi\n\n\nEND\n", "PS 1\nhi\n\nEND\n"},
        TwinCase{"a long line is two records", "PS\n" + k300 + "\n\n", "PS 2\n" + k300 + "\n"},
        TwinCase{"a head with nothing after it stays", "PS\n\nM\n", "PS\n\nM\n"},
        TwinCase{"jumps to labels of this story",
                 "M\na\nb\n\nMN 0 YES\nmn -1 BACK\nVN 2 \x88\x61\n",
                 "M 2\na\nb\nMN 0 1\nGT STORY YES\nmn -1 1\nGT STORY BACK\nVN 2 1\n"
                 "GT STORY \x88\x61\n"},
        TwinCase{"jumps into another story", "MN 1 NIGHT EVENING\nVN 0 other A1",
                 "MN 1 1\nGT NIGHT EVENING\nVN 0 1\nGT other A1\n"}),
    [](const auto &info) { return test_name(info.param.what); });

// Scripts an author wrote before the short forms, near them but not of
// them: each line is a record as it stands.
TEST_F(Storycomp, ClassicScriptsNearTheShortFormsCompileAsWritten) {
    const std::vector<std::string> scripts = {
        "PS 1\nhello\n",       "PS \nhello\n",       "PS",
        "PS \n\nM 2\na\nb\n",  "MN 0 3x\nCLS\n",     "MN 0 -1\nVN 1 +2\n",
        "MN 0\nVN 1\n",        "MN 0 A B C\n",       "MN  A\nVN 1  A\n",
        "PS 1\nMN 0 A\n",      "TS 2\nPS\nMN 0 A\n", "TAS 0\nM\nPS\nMN 0 A\n",
        "MN 0 1\nGT STORY A\n"};
    for (const std::string &script : scripts) {
        SCOPED_TRACE(script);
        RunResult r = compile(script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(story(), story_file(pieces(script)));
    }
}

TEST_F(Storycomp, QuietLeavesTheEchoOutAndNothingElse) {
    const std::string script = "PS\nhello\n\nPSS 1\n";
    RunResult loud = compile(script);
    const std::string want = story();
    RunResult quiet = compile(script, {"--quiet", "STORY"});
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(loud.out, script);
    EXPECT_EQ(quiet.err, loud.err);
    EXPECT_NE(quiet.err.find("PSS"), std::string::npos) << "warnings are still told";
    EXPECT_EQ(story(), want);
}

TEST_F(Storycomp, FileIsTheHeaderThenLengthPrefixedShiftedRecords) {
    ASSERT_EQ(compile("PS 1\nHello\n").status, 0);
    // The header and the length bytes are spelled out here instead of coming from story_file(), so
    // a mistake in that helper cannot hide the same one in storycomp. The lengths 5 and 6 count
    // the newline and are not shifted themselves.
    std::string want("Quonfield Story Data File\0\x1A", 27);
    want += '\x05' + shift("PS 1\n") + '\x06' + shift("Hello\n");
    EXPECT_EQ(story(), want);
}

TEST_F(Storycomp, EveryScriptCharacterSurvivesTheShift) {
    // Tab, printable ASCII and the whole Johab byte range, in lines of 64.
    std::string all = "\t";
    for (int b = 0x20; b <= 0x7E; b++)
        all += static_cast<char>(b);
    for (int b = 0x84; b <= 0xFE; b++)
        all += static_cast<char>(b);
    std::vector<std::string> want;
    for (size_t i = 0; i < all.size(); i += 64)
        want.push_back(all.substr(i, 64) + "\n");
    RunResult r = compile(lines(want), {"--johab", "STORY"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("shifted"), std::string::npos) << "no byte of these is cut";
    EXPECT_EQ(records(), want);
}

TEST_F(Storycomp, EchoesTheScriptLineForLine) {
    const std::string script = "PS 1\n\x88\x61 Hello\n\n" + k300 + "\nlast";
    RunResult r = compile(script);
    ASSERT_EQ(r.status, 0);
    // k300 is two records in the story but one line in the echo, and the last line gets no newline
    // added.
    EXPECT_EQ(r.out, script);
    r = compile("A\r\nB\r\n");
    EXPECT_EQ(r.out, "A\nB\n") << "the text as read in text mode";
}

TEST_F(Storycomp, ScriptNameIsMatchedWithoutRegardToCase) {
    write_file(dir_.file("Tale.TXT"), "CLS\n");
    // The script is found as Tale.TXT, while the story file takes its name from the command line.
    RunResult r = run_program(kStorycomp, {"TALE"}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parse_story(read_text(dir_.file("TALE.str"))).records,
              std::vector<std::string>{"CLS\n"});
}

TEST_F(Storycomp, ReplacesAnOlderStoryFileWhoseNameDiffersInCase) {
    write_file(dir_.file("STORY.STR"), "old");
    ASSERT_EQ(compile("CLS\n").status, 0);
    // The new story goes under the old file's spelling. A STORY.str beside STORY.STR would leave
    // two files that match the same name without regard to case.
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"STORY.STR", "STORY.txt"}));
    EXPECT_EQ(parse_story(read_text(dir_.file("STORY.STR"))).records,
              std::vector<std::string>{"CLS\n"});
}

// ^Z ends a script read in text mode, so only a piece handed to the core
// directly can hold the byte that shifts to the newline's value.
TEST(CompilePiece, ByteShiftingToNewlineCutsTheRecordAndWarns) {
    FILE *out = tmpfile(), *msg = tmpfile();
    ASSERT_TRUE(out && msg);
    COMPILE_t c;
    CompileStart(&c, out, "T.txt", "T.str");
    c.msg = msg;
    char STRING[STRING_SIZE] = "CLS\n";
    ASSERT_EQ(CompilePiece(&c, STRING, 4), 1);
    strcpy(STRING, "AB\x1A"
                   "CD\n");
    ASSERT_EQ(CompilePiece(&c, STRING, 6), 1);
    EXPECT_STREQ(STRING, "") << "the buffer is cleared";
    CompileFinish(&c);

    auto contents = [](FILE *f) {
        std::string s(static_cast<size_t>(ftell(f)), '\0');
        rewind(f);
        EXPECT_EQ(fread(s.data(), 1, s.size(), f), s.size());
        return s;
    };
    EXPECT_EQ(contents(out), '\x04' + shift("CLS\n") + '\x02' + shift("AB"));
    std::string said = contents(msg);
    EXPECT_NE(said.find("T.txt:2:3: warning: byte 0x1A becomes 0x0A when shifted (the record is "
                        "cut there and the rest of the line is lost; remove the byte) [-Wbyte]\n"),
              std::string::npos)
        << said;
    fclose(out);
    fclose(msg);
}

// ------------------------------------------------------------------ --utf8

// The same text in UTF-8 and in Johab: 가힣, ₩ (Johab 0x5C), the backslash,
// a line whose Johab form is longer than 254 bytes, and one without newline.
const std::string kUtf8Text =
    "TS 1\n\xea\xb0\x80\xed\x9e\xa3 \xe2\x82\xa9 \\ ok\n" + repeat("\xea\xb0\x80", 150) + "\nEND";
// A syllable takes 3 bytes in UTF-8 and 2 in Johab, so the long line is 300 bytes and a newline in
// Johab, cut into 254 and 47. The two scripts give the same records just when storycomp converts
// first and cuts afterwards. The won sign and the backslash both end as 0x5C.
const std::string kJohabText =
    "TS 1\n\x88\x61\xd3\xbd \x5c \\ ok\n" + repeat("\x88\x61", 150) + "\nEND";

TEST_F(Storycomp, Utf8ScriptGivesTheStoryOfTheSameTextInJohab) {
    RunResult johab = compile(kJohabText, {"--johab", "STORY"});
    ASSERT_EQ(johab.status, 0) << johab.err;
    const std::string want = story();
    ASSERT_EQ(records().size(), 5u) << "the long line is two records";

    for (const std::string &bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(bom.empty() ? "without byte-order mark" : "with byte-order mark");
        unlink(dir_.file("STORY.str").c_str());
        RunResult r = compile(bom + kUtf8Text, {"--utf8", "STORY"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(story(), want);
        EXPECT_EQ(r.out, kUtf8Text) << "the echo is the script as written";
        EXPECT_EQ(r.err, johab.err) << "the same warnings";
    }
}

struct BadUtf8 {
    const char *what;
    std::string script;
    std::string message;
};

void PrintTo(const BadUtf8 &c, std::ostream *os) {
    *os << c.what;
}

class Utf8Refuses : public Storycomp, public ::testing::WithParamInterface<BadUtf8> {};

TEST_P(Utf8Refuses, WithLineAndColumnAndWritesNothing) {
    const BadUtf8 &c = GetParam();
    refused(c.script, {"--utf8", "STORY"}, c.message);
}

// The column counts characters, not bytes: the e with acute starts at the 6th byte of its line but
// is the 4th character. In cut_sequence the script ends two bytes into a three-byte character. The
// names go to GoogleTest unchanged, so they must be made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Utf8Refuses,
    ::testing::Values(
        // e with acute is the 4th character of line 2 (after 가, blank and x)
        BadUtf8{"no_johab_code", "CLS\n\xea\xb0\x80 x\xc3\xa9!\n",
                "STORY.txt:2: error: U+00E9 at column 4 (counted in characters from 1)"},
        BadUtf8{"emoji", "\xf0\x9f\x98\x80\n", "STORY.txt:1: error: U+1F600 at column 1"},
        BadUtf8{"not_utf8", "CLS\nEND\nab\xff\n",
                "STORY.txt:3: error: the bytes at column 3 (counted in characters from 1) are "
                "not UTF-8"},
        BadUtf8{"cut_sequence", "ab\xea\xb0", "STORY.txt:1: error: the bytes at column 3"}),
    [](const auto &info) { return std::string(info.param.what); });

// ------------------------------------------------------------- encodings

// `utf8` in another encoding, through the C library's converter.
std::string converted(const std::string &utf8, const char *to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1) << to;
    std::string out(utf8.size() * 2, '\0');
    char *in = const_cast<char *>(utf8.data()), *o = out.data();
    size_t inleft = utf8.size(), outleft = out.size();
    EXPECT_NE(iconv(cd, &in, &inleft, &o, &outleft), (size_t)-1) << to;
    iconv_close(cd);
    out.resize(out.size() - outleft);
    return out;
}

// A newcomer's script: Korean text, a block, a Korean label and its jump.
const std::string kKorean =
    "PS\n옛날 어느 산골 마을에 커다란 감나무가 있었습니다.\n가을이 오면 감이 "
    "열렸지요.\n\nM\n올라간다\n내일 온다\n\nMN 1 내일\nEND\n내일\nEND\n";

TEST_F(Storycomp, OneKoreanScriptInEveryEncodingGivesOneStoryFile) {
    RunResult r = compile(kKorean, {"--utf8", "STORY"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string want = story();
    EXPECT_EQ(r.err.find("STORY.txt is"), std::string::npos) << "a forced encoding is not told";

    struct Saved {
        const char *what;
        std::string bytes;
        const char *option;
        const char *says;
    } saved[] = {
        {"UTF-8", kKorean, "--utf8", "storycomp: STORY.txt is UTF-8, stored in Johab\n"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + kKorean, "--utf8",
         "storycomp: STORY.txt is UTF-8, stored in Johab\n"},
        {"CP949", converted(kKorean, "CP949"), "--cp949",
         "storycomp: STORY.txt is CP949 (EUC-KR), stored in Johab (--utf8 or --johab reads it "
         "otherwise)\n"},
        {"Johab", converted(kKorean, "JOHAB"), "--johab",
         "storycomp: STORY.txt is Johab, stored as it is\n"},
    };
    for (const Saved &c : saved) {
        SCOPED_TRACE(c.what);
        r = compile(c.bytes);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(story(), want);
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(r.out, c.bytes.substr(c.bytes[0] == '\xEF' ? 3 : 0))
            << "the echo is the script as written, without a byte-order mark";
        r = compile(c.bytes, {c.option, "STORY"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(story(), want);
    }
    r = compile("PS\nHello\n\n");
    EXPECT_EQ(r.err.find("STORY.txt is"), std::string::npos) << "ASCII needs no word: " << r.err;
}

// Bytes that are no character of the encoding storycomp takes, or of any.
class EncodingRefuses : public Storycomp, public ::testing::WithParamInterface<BadUtf8> {};

TEST_P(EncodingRefuses, WithLineAndColumnAndKeepsTheOlderStoryFile) {
    const BadUtf8 &c = GetParam();
    std::vector<std::string> args = {"STORY"};
    if (c.what[0] == '-') args.insert(args.begin(), std::string(c.what).substr(0, 7));
    refused(c.script, args, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EncodingRefuses,
    ::testing::Values(
        // e with acute in Latin-1, before a newline: no encoding has it
        BadUtf8{"latin1", "CLS\nun caf\xe9\n",
                "STORY.txt:2: error: the bytes at column 7 (counted in characters from 1) are no "
                "character of UTF-8, CP949 or Johab"},
        // valid UTF-8 up to a stray byte on line 3: placed where UTF-8 stops
        BadUtf8{"mostly_utf8", "PS\n\xea\xb0\x80\xea\xb0\x80\n\xea\xb0\x80 \xff\n",
                "STORY.txt:3: error: the bytes at column 3 (counted in characters from 1) are no "
                "character of UTF-8, CP949 or Johab"},
        BadUtf8{"a_mark_and_no_utf8",
                "\xEF\xBB\xBF"
                "ab\xb0\xa1\n",
                "STORY.txt:1: error: the bytes at column 3 (counted in characters from 1) are not "
                "UTF-8"},
        BadUtf8{"--cp949", "CLS\nab\x80\x41\n",
                "STORY.txt:2: error: the bytes at column 3 (counted in characters from 1) are not "
                "CP949"}),
    [](const auto &info) {
        return test_name(info.param.what[0] == '-' ? info.param.what + 2 : info.param.what);
    });

// ---------------------------------------------------------- refusals

TEST_F(Storycomp, RefusesBadCommandLinesWithUsage) {
    write_file(dir_.file("STORY.txt"), "CLS\n");
    const std::vector<std::vector<std::string>> cases = {
        {}, {""}, {"ABCDEFGHI"}, {"STORY.txt"}, {"--bogus", "STORY"}, {"STORY", "OTHER"}};
    // says[i] belongs to cases[i], so both lists must stay in the same order. STORY.txt is refused
    // for its length of 9 characters, not for its ending.
    const std::vector<std::string> says = {"missing NAME",           "missing NAME",
                                           "more than 8 characters", "more than 8 characters",
                                           "unknown option --bogus", "more than one NAME"};
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(says[i]);
        RunResult r = run_program(kStorycomp, cases[i], dir_.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(says[i]), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: storycomp"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"STORY.txt"});
}

TEST_F(Storycomp, HelpAndVersionSucceed) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"S", "-h"}}) {
        RunResult h = run_program(kStorycomp, args, dir_.path());
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(
            h.out.rfind(
                "usage: storycomp [--utf8 | --cp949 | --johab] [--check] [--werror] "
                "[--quiet]\n                 [-Wno-KIND]... [--format=text|json] NAME | --lsp\n",
                0),
            0u)
            << h.out;
    }
    RunResult v = run_program(kStorycomp, {"--version"}, dir_.path());
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("storycomp ", 0), 0u);
}

TEST_F(Storycomp, ScriptThatCannotBeReadWritesNothing) {
    RunResult r = run_program(kStorycomp, {"NOPE"}, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("NOPE.txt"), std::string::npos) << r.err;
    // A folder of that name opens on some systems but cannot be read.
    ASSERT_EQ(mkdir(dir_.file("DIR.txt").c_str(), 0755), 0);
    r = run_program(kStorycomp, {"DIR"}, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DIR.txt"), std::string::npos) << r.err;
    EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"DIR.txt"});
}

TEST_F(Storycomp, StoryFileThatCannotBeWrittenLeavesNothingHalfWritten) {
    // In the way: a folder where the story file should go.
    ASSERT_EQ(mkdir(dir_.file("STORY.str").c_str(), 0755), 0);
    RunResult r = compile("CLS\nEND\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write STORY.str"), std::string::npos) << r.err;
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"STORY.str", "STORY.txt"}));
    rmdir(dir_.file("STORY.str").c_str());

    // A disk that fills up: no file may grow past a limit that the script
    // itself fits (it is read into memory first) but the story file does not.
    // The small story fails when it is closed, the large one while it is written.
    const std::string line = "PS 1\nSome text of the story.\n"; // 29 bytes
    // A story is larger than its script by the 27-byte header and one byte a record. 3 copies are
    // 87 bytes of script and 27 + 87 + 6 = 120 of story, on either side of the limit of 100; 276
    // copies are 8004 and 27 + 8004 + 552 = 8583, on either side of 8100. Changing the text or the
    // copies means working out the limits again.
    for (int copies : {3, 276}) {
        SCOPED_TRACE(copies);
        const std::string script = repeat(line, copies);
        const long limit = copies == 3 ? 100 : 8100;
        ASSERT_LT(static_cast<long>(script.size()), limit);
        write_file(dir_.file("STORY.str"), "older story");
        write_file(dir_.file("STORY.txt"), script);
        r = run_program(kStorycomp, {"STORY"}, dir_.path(), limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write STORY.str"), std::string::npos) << r.err;
        EXPECT_EQ(read_text(dir_.file("STORY.str")), "older story");
        EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"STORY.str", "STORY.txt"}));
    }
}

// A storycomp started with its echo going to `out` (standard error and input
// on /dev/null).
pid_t start_storycomp(const std::string &dir, int out) {
    return support::start({.argv = {kStorycomp, "STORY"}, .dir = dir},
                          {{0, -1}, {1, out}, {2, -1}});
}

class EndedBy : public Storycomp, public ::testing::WithParamInterface<int> {};

// The compile is held in the middle of its story file by an echo nobody
// reads, then ended: the half-written file goes, the older story stays.
TEST_P(EndedBy, ASignalMidWriteLeavesTheOlderStoryAndNoTemporaryFile) {
    write_file(dir_.file("STORY.str"), "older story");
    write_file(dir_.file("STORY.txt"), repeat("PS 1\nSome text of the story.\n", 4000));
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // The pipe is cut to 4096 bytes so that a small part of the echo fills it. The script is
    // 116000 bytes, so storycomp blocks long before it is done.
    ASSERT_GT(fcntl(pipe_ends[0], F_SETPIPE_SZ, 4096), 0);
    pid_t pid = start_storycomp(dir_.path(), pipe_ends[1]);
    ASSERT_GT(pid, 0);
    close(pipe_ends[1]);
    int queued = 0;
    // Waits until the pipe is full and a third file, the one being written, stands beside the
    // script and the older story. 3000 rounds of 10 ms bound the wait to about 30 seconds, and the
    // check after the loop catches a file that never came.
    for (int i = 0; i < 3000 && (queued < 4096 || list_dir(dir_.path()).size() < 3); i++) {
        usleep(10000);
        ioctl(pipe_ends[0], FIONREAD, &queued);
    }
    EXPECT_EQ(list_dir(dir_.path()).size(), 3u) << "no story file being written";
    kill(pid, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Closed after the wait, because with the reading end gone the blocked echo would fail instead
    // of holding the child in place for the signal.
    close(pipe_ends[0]);
    // The program may tidy up first, but it has to die of the signal itself, so that its parent
    // sees how it ended.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam()) << "it ends as the signal ends a program";
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"STORY.str", "STORY.txt"}));
    EXPECT_EQ(read_text(dir_.file("STORY.str")), "older story");
}

// The system's descriptions serve as test names, which works for signals described in one word,
// such as Hangup; one with blanks would be refused.
INSTANTIATE_TEST_SUITE_P(Signals, EndedBy, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) { return std::string(strsignal(info.param)); });

// An echo that cannot be written (`storycomp STORY | head -1`) does not stop
// the compile.
TEST_F(Storycomp, AClosedEchoStillGivesTheWholeStory) {
    const std::string script = repeat("PS 1\nSome text of the story.\n", 100);
    write_file(dir_.file("STORY.txt"), script);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]); // the reader went away before the first line
    pid_t pid = start_storycomp(dir_.path(), pipe_ends[1]);
    ASSERT_GT(pid, 0);
    close(pipe_ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A write to a pipe without a reader raises SIGPIPE, which by default ends the program, so a
    // normal exit shows that storycomp deals with it.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(records().size(), 200u);
}

// A script larger than the limit on file sizes is read whole (it is no
// output); the story file, which is larger still, is what cannot be written.
TEST_F(Storycomp, AScriptLargerThanTheFileSizeLimitIsStillRead) {
    write_file(dir_.file("STORY.str"), "older story");
    write_file(dir_.file("STORY.txt"), repeat("PS 1\nSome text of the story.\n", 400));
    // The script is 11600 bytes and the story would be 27 + 11600 + 800 = 12427, both past 4096.
    // Crossing the limit raises SIGXFSZ, which by default ends the program, so status 1 with the
    // system's message shows that it is met as an ordinary write error.
    RunResult r = run_program(kStorycomp, {"STORY"}, dir_.path(), 4096);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("storycomp: cannot write STORY.str: File too large"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_text(dir_.file("STORY.str")), "older story");
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"STORY.str", "STORY.txt"}));
}

// ------------------------------------------------------------ round trip

class RoundTrip : public Storycomp {
  protected:
    ReaderHome home_;
};

TEST_F(RoundTrip, ThePlayerReadsEachLineAsItWasTyped) {
    // The lines try the reader's limits: 79 letters and a newline are the 80 bytes it keeps, and
    // the line of 101 bytes comes back cut, without its newline. The last line has no newline in
    // the script and gets none.
    const std::vector<std::string> script = {"PI 10 20 A.GDF 0 A.PAL 1\n",
                                             "TS 2\n",
                                             "$0\x88\x61\xd3\xbd, \tfriend.\n",
                                             "\n",
                                             std::string(79, 'e') + "\n",
                                             std::string(100, 'f') + "\n",
                                             "GT STORY2 START\n",
                                             "CLS"};
    ASSERT_EQ(compile(lines(script)).status, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(StoryFileOpen("story"), 1);

    char string[STORY_STRING_SIZE], word[STORY_STRING_SIZE];
    for (const std::string &line : script) {
        ASSERT_EQ(GetString(string), 1);
        EXPECT_EQ(std::string(string), line.substr(0, STORY_RECORD_TEXT));
    }
    EXPECT_EQ(GetString(string), -1);

    // and the words the handlers take out of them
    StoryFileClose();
    ASSERT_EQ(StoryFileOpen("STORY"), 1);
    ASSERT_EQ(GetString(string), 1);
    GetCommand(string, word);
    EXPECT_STREQ(word, "PI");
    // Words count from 1 with the command itself as the first, so A.GDF is the 4th. A word keeps
    // the blank that ends it, while the last one comes without the newline.
    GetOption(string, word, 4);
    EXPECT_STREQ(word, "A.GDF ");
    GetOption(string, word, 7);
    EXPECT_STREQ(word, "1");
    // One record has been read since the file was opened again, so six more bring up the seventh,
    // the GT line.
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(GetString(string), 1);
    GetOption(string, word, 2);
    EXPECT_STREQ(word, "STORY2 ");
    EXPECT_EQ(StoryFileOpen(word), -1) << "no STORY2.str here; the name ended at its blank";
    // word still ends in its blank; that it now opens this file shows that the name is cut there.
    write_file(dir_.file("STORY2.str"), story_file({"START\n"}));
    EXPECT_EQ(StoryFileOpen(word), 1);
}

} // namespace
