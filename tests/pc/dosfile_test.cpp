// DOS-style files: case-blind names, text mode, filelength, handle writes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "pc/dos.h"

namespace fs = std::filesystem;

namespace {

class DosFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pc-dosfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static void put(const std::string &name, const std::string &bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string get(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string read_all(FILE *f) {
        std::string s;
        char buf[7]; // small, to cross buffer edges
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        return s;
    }
    fs::path dir_, old_;
};

TEST_F(DosFileTest, NamesMatchWithoutRegardToCase) {
    put("Story.TXT", "hello");
    for (const char *name : {"STORY.TXT", "story.txt", "Story.TXT", "sToRy.TxT"}) {
        FILE *f = dos_fopen(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(read_all(f), "hello");
        std::fclose(f);
    }
    EXPECT_EQ(dos_fopen("STORY.TX", "rb"), nullptr);
    EXPECT_EQ(dos_fopen("", "rb"), nullptr);
}

// A folder with a file's name is not a file: a story, picture or song of
// that name is missing, not empty.
TEST_F(DosFileTest, AFolderDoesNotOpenAsAFile) {
    fs::create_directory("STORY.STR");
    for (const char *mode : {"rb", "r", "rt", "r+b", "wb"}) {
        errno = 0;
        EXPECT_EQ(dos_fopen("story.str", mode), nullptr) << mode;
        EXPECT_NE(errno, 0) << mode;
    }
}

TEST_F(DosFileTest, WritingFindsTheExistingFileOrCreatesTheNameGiven) {
    put("Quon.SAV", "old");
    FILE *f = dos_fopen("QUON.SAV", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(get("Quon.SAV"), "new");
    EXPECT_FALSE(fs::exists("QUON.SAV")) << "no second file";

    f = dos_fopen("quon.sav", "r+b");
    ASSERT_NE(f, nullptr);
    std::fputs("N", f);
    std::fclose(f);
    EXPECT_EQ(get("Quon.SAV"), "New");

    f = dos_fopen("Fresh.Gdf", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists("Fresh.Gdf"));
    int entries = 0;
    for (auto &e : fs::directory_iterator("."))
        (void)e, ++entries;
    EXPECT_EQ(entries, 2);
}

TEST_F(DosFileTest, ExactSpellingWinsOverOtherMatches) {
    put("a.txt", "lower");
    put("A.TXT", "upper");
    FILE *f = dos_fopen("A.TXT", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "upper");
    std::fclose(f);
}

TEST_F(DosFileTest, NameWithSlashIsTakenAsGiven) {
    fs::create_directory("sub");
    put("sub/Pic.PCX", "x");
    EXPECT_EQ(dos_fopen("sub/PIC.PCX", "rb"), nullptr);
    FILE *f = dos_fopen("sub/Pic.PCX", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

struct TextCase {
    const char *what;
    std::string disk;
    std::string read;
};

class TextRead : public DosFileTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextRead, CrLfBecomesLfAndCtrlZEndsTheFile) {
    const TextCase &c = GetParam();
    put("S.TXT", c.disk);
    FILE *f = dos_fopen("s.txt", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), c.read);
    EXPECT_EQ(filelength(fileno(f)), static_cast<long>(c.disk.size())) << "length on disk";
    std::fclose(f);
    f = dos_fopen("s.txt", "rb");
    EXPECT_EQ(read_all(f), c.disk) << "binary mode keeps every byte";
    std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Text, TextRead,
    ::testing::Values(TextCase{"crlf", "a\r\nbc\r\n", "a\nbc\n"},
                      TextCase{"lone_cr_and_lf_kept", "a\rb\nc\r", "a\rb\nc\r"},
                      TextCase{"ctrl_z_ends",
                               std::string("ab\r\n\x1A"
                                           "cd\r\n"),
                               "ab\n"},
                      TextCase{"cr_before_ctrl_z", std::string("x\r\x1A"), "x\r"},
                      TextCase{"empty", "", ""},
                      TextCase{"hangul_bytes", "\x88\x61\xD0\x65\r\n", "\x88\x61\xD0\x65\n"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(DosFileTest, TextStreamsReadLinesAndSeek) {
    put("M.TXT", "first\r\nsecond line\r\n\x1A");
    FILE *f = dos_fopen("M.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char line[81];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first\n");
    long pos = std::ftell(f);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second line\n");
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
    std::fseek(f, pos, SEEK_SET);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second line\n");
    std::rewind(f);
    EXPECT_EQ(std::fgetc(f), 'f');
    std::fclose(f);
}

TEST_F(DosFileTest, TextWriteTurnsLfIntoCrLf) {
    FILE *f = dos_fopen("OUT.TXT", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("one\ntwo\n", f);
    std::fclose(f);
    EXPECT_EQ(get("OUT.TXT"), "one\r\ntwo\r\n");
}

TEST_F(DosFileTest, FilelengthOfABinaryStream) {
    put("B.GDF", std::string(1234, 'x'));
    FILE *f = dos_fopen("b.gdf", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(filelength(fileno(f)), 1234);
    std::fclose(f);
    EXPECT_EQ(filelength(-1), -1);
}

TEST_F(DosFileTest, WriteToAHandle) {
    int fd = ::open("h.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos_write(fd, "fatal\r\n", 7), 7);
    ::close(fd);
    EXPECT_EQ(get("h.out"), "fatal\r\n");
    EXPECT_EQ(dos_write(-1, "x", 1), -1);
}

} // namespace
