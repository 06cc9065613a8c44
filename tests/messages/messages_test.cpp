// The kit's own messages in the language the locale chooses: Korean under
// ko_KR.UTF-8, English under no locale or the C one, the warnings' file,
// line and column the same in both.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

// The variables that choose the messages' language, all removed first so
// that the case's own choice is the only one.
const std::vector<std::string> kLocaleVariables = {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"};

bool korean_locale_installed() {
    const char *old = std::setlocale(LC_MESSAGES, nullptr);
    const std::string keep = old ? old : "C";
    const bool ok = std::setlocale(LC_MESSAGES, "ko_KR.UTF-8") != nullptr;
    std::setlocale(LC_MESSAGES, keep.c_str());
    return ok;
}

support::Outcome run_in(const support::TempFolder &dir, std::vector<std::string> argv,
                        std::vector<std::string> env) {
    support::Command c;
    c.argv = std::move(argv);
    c.dir = dir.path();
    c.env = std::move(env);
    c.unset = kLocaleVariables;
    c.time_limit = 60;
    return support::run(c);
}

// The lines of `text` that begin "FILE:LINE:COLUMN: ", cut after that.
std::vector<std::string> positions(const std::string &text, const std::string &file) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(file + ":", 0) != 0) continue;
        size_t at = file.size();
        for (int field = 0; field < 2 && at != std::string::npos; ++field)
            at = line.find(':', at + 1);
        if (at != std::string::npos) out.push_back(line.substr(0, at + 1));
    }
    return out;
}

class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!korean_locale_installed())
            FAIL() << "the locale ko_KR.UTF-8 is not installed (./kit deps installs it)";
        // A count past the end and a talk animation out of range: warnings
        // at two places besides the story's missing files at 1:1, one with
        // its words in another order in Korean.
        ASSERT_TRUE(support::write_file(dir.file("B.txt"), "PS 5\n hello $7 there\n  END\n"));
        // A character with no Johab code at the third column of line 2.
        ASSERT_TRUE(support::write_file(dir.file("C.txt"), "PS 1\nab\xF0\x9F\x98\x80\n"));
    }
    support::TempFolder dir{"qsk_messages"};
};

struct Case {
    const char *name;
    std::vector<std::string> args; // after the program
    std::vector<std::string> env;
    int status;
    const char *err; // a line standard error holds
};

TEST_F(Messages, StorycompTellsInTheLocalesLanguage) {
    const std::string ko = "LANG=ko_KR.UTF-8";
    const Case cases[] = {
        {"warning, no locale",
         {"--check", "B"},
         {},
         0,
         "B.txt:1:4: warning: PS reads 5 text lines, but only 2 lines follow (the player reads "
         "empty ones past the end of the file and the story ends there; check the count)"},
        {"warning, Korean",
         {"--check", "B"},
         {ko},
         0,
         "B.txt:1:4: 경고: PS 명령은 글 줄 5개를 읽지만 뒤따르는 줄은 2개뿐입니다 (플레이어는 "
         "파일 끝을 지나 빈 줄을 읽고 이야기가 거기서 끝납니다; 개수를 확인하십시오)"},
        {"warning, Korean in LC_MESSAGES",
         {"--check", "B"},
         {"LC_MESSAGES=ko_KR.UTF-8"},
         0,
         "B.txt:2:8: 경고: $7: 말하기 애니메이션은 0에서 4까지 5개입니다 (플레이어는 아무것도 "
         "하지 않고 두 글자 모두 보이지 않습니다; $0에서 $4까지를 쓰십시오)"},
        {"LC_ALL before LANG",
         {"--check", "B"},
         {ko, "LC_ALL=C"},
         0,
         "B.txt:2:8: warning: $7: there are 5 talk animations, 0 to 4 (the player does nothing "
         "and shows neither character; use $0 to $4)"},
        {"error, arguments in another order",
         {"--utf8", "C"},
         {ko},
         1,
         "C.txt:2: 오류: 3번째 칸(1부터 글자 단위로 셈)의 U+1F600에는 조합형 코드가 "
         "없습니다; 이야기 파일을 쓰지 않았습니다"},
        {"error, English",
         {"--utf8", "C"},
         {},
         1,
         "C.txt:2: error: U+1F600 at column 3 (counted in characters from 1) has no Johab code; "
         "no story file written"},
        {"usage error", {"--bogus"}, {ko}, 2, "storycomp: 알 수 없는 옵션 --bogus"},
        {"usage line", {"--bogus"}, {ko}, 2, "사용법: storycomp ["},
        // The C library's reason too, from its own Korean catalogue.
        {"missing script",
         {"NOPE"},
         {ko},
         1,
         "storycomp: NOPE.txt 파일을 열 수 없습니다: 그런 파일이나 디렉터리가 없습니다"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {STORYCOMP};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const support::Outcome r = run_in(dir, argv, c.env);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST_F(Messages, KoreanWarningsKeepTheirPlaces) {
    const support::Outcome en = run_in(dir, {STORYCOMP, "--check", "B"}, {});
    const support::Outcome ko = run_in(dir, {STORYCOMP, "--check", "B"}, {"LANG=ko_KR.UTF-8"});
    ASSERT_EQ(en.status, 0) << en.err;
    ASSERT_EQ(ko.status, 0) << ko.err;
    const std::vector<std::string> where = positions(en.err, "B.txt");
    // The files every story needs beside it, at 1:1, and the two above.
    ASSERT_GE(where.size(), 3u) << en.err;
    EXPECT_EQ(positions(ko.err, "B.txt"), where) << ko.err;
    EXPECT_EQ(ko.err.find("warning"), std::string::npos) << ko.err;
    // What is compiled does not depend on the language.
    EXPECT_EQ(ko.out, en.out);
}

TEST_F(Messages, StoryplayTellsInTheLocalesLanguageAndKeepsTheSystemsNotices) {
    // A picture that is not there: the system's notice, told on stderr.
    ASSERT_TRUE(support::write_file(dir.file("N.txt"), "SPI NOPE.GDF NOPE.PAL\nEND\n"));
    ASSERT_EQ(run_in(dir, {STORYCOMP, "--quiet", "N"}, {}).status, 0);
    const std::string ko = "LANG=ko_KR.UTF-8";
    const std::string play = STORYPLAY;
    const Case cases[] = {
        {"help, Korean", {"--help"}, {ko}, 0, "사용법: storyplay [플랫폼 옵션] "},
        {"help, English", {"--help"}, {}, 0, "usage: storyplay [platform options] "},
        {"help's key list, Korean", {"--help"}, {ko}, 0, "\n스크립트 키(--keys), 빈칸으로 나눔"},
        {"a story that is not there",
         {"--headless", "NOPE"},
         {ko},
         1,
         "storyplay: 이야기 파일 NOPE.str을(를) 열 수 없습니다"},
        {"an option error",
         {"--scale", "9", "N"},
         {ko},
         2,
         "storyplay: 잘못된 값 '9', 옵션 --scale: 1에서 8까지의 정수"},
        {"a notice, Korean around the system's own text",
         {"--headless", "--no-sound", "N"},
         {ko},
         0,
         "storyplay: N.str의 레코드 1 (N.txt의 1번 줄): 알림 \"GDF File Error: NOPE.GDF\""},
        {"a notice, English",
         {"--headless", "--no-sound", "N"},
         {},
         0,
         "storyplay: N.str record 1 (line 1 of N.txt): notice \"GDF File Error: NOPE.GDF\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {play};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const support::Outcome r = run_in(dir, argv, c.env);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((r.out + r.err).find(c.err), std::string::npos) << r.out << r.err;
    }
}

} // namespace
