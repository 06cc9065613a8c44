// DOS-style files: case-blind names, text mode, filelength, handle writes.

#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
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
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own as the current folder, because the DOS calls look
// names up there. The helpers take names relative to it as well, spelled exactly as on the host.
class DosFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be an array that can be
        // modified.
        char tmpl[] = "/tmp/pc-dosfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The process has to step out of the folder before it is deleted, or later tests would
        // start in a folder that is gone.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static void put(const std::string &name, const std::string &bytes) {
        support::write_file(name, bytes);
    }
    static std::string get(const std::string &name) { return support::read_text(name); }
    // Reads from the current position to the end and leaves closing the stream to the caller.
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
    // A name that is merely the start of an existing one doesn't match, and neither does an empty
    // one.
    EXPECT_EQ(dos_fopen("STORY.TX", "rb"), nullptr);
    EXPECT_EQ(dos_fopen("", "rb"), nullptr);
}

// A folder with a file's name is not a file: a story, picture or song of
// that name is missing, not empty.
TEST_F(DosFileTest, AFolderDoesNotOpenAsAFile) {
    fs::create_directory("STORY.STR");
    for (const char *mode : {"rb", "r", "rt", "r+b", "wb"}) {
        // Cleared for each mode, so a nonzero value afterwards comes from this very call.
        errno = 0;
        EXPECT_EQ(dos_fopen("story.str", mode), nullptr) << mode;
        EXPECT_NE(errno, 0) << mode;
    }
}

TEST_F(DosFileTest, WritingFindsTheExistingFileOrCreatesTheNameGiven) {
    put("Quon.SAV", "old");
    // Mode "wb" truncates the file found as Quon.SAV and keeps its spelling on disk; the three
    // bytes written replace its old content.
    FILE *f = dos_fopen("QUON.SAV", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(get("Quon.SAV"), "new");
    EXPECT_FALSE(fs::exists("QUON.SAV")) << "no second file";

    // Mode "r+b" opens without truncating, so writing one letter over "new" leaves "New".
    f = dos_fopen("quon.sav", "r+b");
    ASSERT_NE(f, nullptr);
    std::fputs("N", f);
    std::fclose(f);
    EXPECT_EQ(get("Quon.SAV"), "New");

    f = dos_fopen("Fresh.Gdf", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists("Fresh.Gdf"));
    // Just Quon.SAV and Fresh.Gdf may be there. A third entry would mean that some open created a
    // file in place of finding one.
    int entries = 0;
    for (auto &e : fs::directory_iterator("."))
        (void)e, ++entries;
    EXPECT_EQ(entries, 2);
}

TEST_F(DosFileTest, ExactSpellingWinsOverOtherMatches) {
    // Both names match when case is ignored, so the result must not depend on the order in which
    // the folder is listed.
    put("a.txt", "lower");
    put("A.TXT", "upper");
    FILE *f = dos_fopen("A.TXT", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "upper");
    std::fclose(f);
}

// A DOS name is one entry of the current folder: paths, the parent and DOS
// device names are files that are not there, even where the host has one.
TEST_F(DosFileTest, NamesOutsideTheFolderAreNotFound) {
    // These entries make the refusals below meaningful: without them a name could fail just
    // because nothing is there.
    fs::create_directory("sub");
    put("sub/PIC.PCX", "x");
    put("CON.GDF", "x");
    put("nul", "x");
    put("A..B", "x");
    const std::string outside = (dir_ / "sub" / "PIC.PCX").string();
    for (const char *name :
         {"sub/PIC.PCX", "./CON.GDF", "../PIC.PCX", "sub\\PIC.PCX", "..", "A..B", "CON.GDF", "nul",
          "Com1", "LPT9.PAL", "aux.mid", "PRN", "CLOCK$", "/etc/passwd", outside.c_str()}) {
        // The writing modes belong here too, since "wb" or "ab" on a missing name would normally
        // create it and not fail with ENOENT.
        for (const char *mode : {"rb", "rt", "r+b", "wb", "wt", "ab"}) {
            errno = 0;
            EXPECT_EQ(dos_fopen(name, mode), nullptr) << name << " " << mode;
            EXPECT_EQ(errno, ENOENT) << name << " " << mode;
        }
    }
    // The attempts with "wb" would have emptied these two had one of them got through.
    EXPECT_EQ(get("sub/PIC.PCX"), "x");
    EXPECT_EQ(get("CON.GDF"), "x");
    // Names that only look like devices are files.
    for (const char *name : {"CONS.GDF", "COM0", "LPT10", "NULL.PAL"}) {
        // Opened for writing, because none of these names exists yet. They differ from device
        // names by an extra letter or by a number outside 1 to 9.
        FILE *f = dos_fopen(name, "wb");
        EXPECT_NE(f, nullptr) << name;
        if (f) std::fclose(f);
    }
}

// Only regular files open. A link is not followed whatever the mode, and a
// FIFO or device is refused at once instead of waited on; what they lead
// to is neither read, written, truncated nor made.
TEST_F(DosFileTest, LinksFifosAndDevicesDoNotOpen) {
    fs::create_directory("out");
    put("out/VICTIM", "keep me");
    fs::create_symlink("out/VICTIM", "LINK.SAV");
    // The target doesn't exist, so an open for writing that followed the link would create
    // out/NEW.
    fs::create_symlink("out/NEW", "DANGLING.SAV");
    fs::create_symlink("/dev/null", "DEV.MID");
    // A plain open of a FIFO with nobody at the other end can block, which would show as a hanging
    // test and not as a failed check.
    ASSERT_EQ(mkfifo("FIFO.GDF", 0644), 0);
    struct Refused {
        const char *name;
        int error;
    };
    // Two names are given in the other case, so the refusal must also hold for an entry found by
    // the case-blind search. Links report ELOOP, while the FIFO counts as a missing file.
    for (Refused r : {Refused{"link.sav", ELOOP}, Refused{"DANGLING.SAV", ELOOP},
                      Refused{"DEV.MID", ELOOP}, Refused{"fifo.gdf", ENOENT}}) {
        for (const char *mode : {"rb", "rt", "r+b", "wb", "wt", "ab", "w+b"}) {
            errno = 0;
            EXPECT_EQ(dos_fopen(r.name, mode), nullptr) << r.name << " " << mode;
            EXPECT_EQ(errno, r.error) << r.name << " " << mode;
        }
    }
    EXPECT_EQ(get("out/VICTIM"), "keep me");
    EXPECT_FALSE(fs::exists("out/NEW"));
}

// A look for another spelling leaves errno as it was, for callers that
// check it after a successful open.
TEST_F(DosFileTest, AnOpenThatSucceedsLeavesErrnoAlone) {
    // Stored in capitals and opened in small letters, so the exact name fails first and the search
    // has to run.
    put("UPPER.PCX", "x");
    errno = 0;
    FILE *f = dos_fopen("upper.pcx", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(errno, 0);
    std::fclose(f);
}

// The bytes on disk and what a text-mode read must make of them. The label also becomes the test's
// name, so it has to consist of letters, digits and underscores.
struct TextCase {
    const char *what;
    std::string disk;
    std::string read;
};

// Prints the label, since the contents hold control bytes and in one case thousands of letters.
void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.what;
}

// DosFileTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class TextRead : public DosFileTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextRead, CrLfBecomesLfAndCtrlZEndsTheFile) {
    const TextCase &c = GetParam();
    put("S.TXT", c.disk);
    FILE *f = dos_fopen("s.txt", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), c.read);
    std::fclose(f);
    f = dos_fopen("s.txt", "rb");
    EXPECT_EQ(read_all(f), c.disk) << "binary mode keeps every byte";
    std::fclose(f);
}

// In the long case CR sits at offset 4095 and LF at 4096, so the pair straddles a 4096-byte edge
// and the CR must be held until the next byte is known. A CR right before Ctrl-Z has no LF to join
// and must still be delivered. The literal is split after \x1A because the compiler would
// otherwise read the letters c and d as further hex digits.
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
                      // CR and LF on either side of the reader's buffers.
                      TextCase{"crlf_across_buffers", std::string(4095, 'a') + "\r\nb",
                               std::string(4095, 'a') + "\nb"},
                      TextCase{"hangul_bytes", "\x88\x61\xD0\x65\r\n", "\x88\x61\xD0\x65\n"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(DosFileTest, TextStreamsReadLinesAndSeek) {
    put("M.TXT", "first\r\nsecond line\r\n\x1A");
    FILE *f = dos_fopen("M.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char line[81];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first\n");
    // The position is handed back to fseek as it is, not computed from the text: "first" with its
    // line end is six characters as read but seven bytes on disk.
    long pos = std::ftell(f);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second line\n");
    // Ctrl-Z ends the text here. The seek that follows must lift that end again, or the second
    // line couldn't be read twice.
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
    // Eight characters written become ten bytes, one CR added before each LF.
    EXPECT_EQ(get("OUT.TXT"), "one\r\ntwo\r\n");
}

TEST_F(DosFileTest, FilelengthOfABinaryStream) {
    put("B.GDF", std::string(1234, 'x'));
    FILE *f = dos_fopen("b.gdf", "rb");
    ASSERT_NE(f, nullptr);
    // The stream must have a real descriptor behind it for fileno() to be of use; a bad handle
    // gives -1.
    EXPECT_EQ(filelength(fileno(f)), 1234);
    std::fclose(f);
    EXPECT_EQ(filelength(-1), -1);
}

TEST_F(DosFileTest, WriteToAHandle) {
    int fd = ::open("h.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // A handle write doesn't translate: the CR and LF given are stored as they are, and the result
    // counts all seven bytes.
    EXPECT_EQ(dos_write(fd, "fatal\r\n", 7), 7);
    ::close(fd);
    EXPECT_EQ(get("h.out"), "fatal\r\n");
    EXPECT_EQ(dos_write(-1, "x", 1), -1);
}

TEST_F(DosFileTest, RenameReplacesTheFileOfAnySpellingInOneStep) {
    put("new.$$$", "new bytes");
    put("Slot1.Sav", "old bytes");
    // Both names are spelled unlike the entries on disk, so the source and the target each need
    // the case-blind search.
    ASSERT_EQ(dos_rename("NEW.$$$", "SLOT1.SAV"), 0);
    // The file already there under another spelling was the one replaced.
    EXPECT_FALSE(fs::exists("new.$$$"));
    EXPECT_FALSE(fs::exists("SLOT1.SAV"));
    EXPECT_EQ(get("Slot1.Sav"), "new bytes");
    // A new name is taken as given.
    ASSERT_EQ(dos_rename("slot1.sav", "OTHER.SAV"), 0);
    EXPECT_EQ(get("OTHER.SAV"), "new bytes");
    // Nothing to rename: -1 and errno.
    errno = 0;
    EXPECT_EQ(dos_rename("MISSING.SAV", "X.SAV"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_rename("", "X.SAV"), -1);
    // Only entries of this folder: no path, no parent, no device.
    for (const char *bad : {"../X.SAV", "sub/X.SAV", "NUL"}) {
        // The source exists, so -1 can come from the bad target alone; removing the same names
        // must fail as well.
        EXPECT_EQ(dos_rename("OTHER.SAV", bad), -1) << bad;
        EXPECT_EQ(dos_remove(bad), -1) << bad;
    }
    EXPECT_EQ(get("OTHER.SAV"), "new bytes");
}

TEST_F(DosFileTest, RemoveAndCommit) {
    put("Gone.Tmp", "x");
    EXPECT_EQ(dos_remove("GONE.TMP"), 0);
    EXPECT_FALSE(fs::exists("Gone.Tmp"));
    // The first call has deleted the entry, so the same name now fails.
    EXPECT_EQ(dos_remove("GONE.TMP"), -1);
    FILE *f = dos_fopen("KEEP.DAT", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("kept", f);
    // The commit gets a bare handle and can't see bytes still in the stream's buffer, so they must
    // be flushed to the handle first.
    std::fflush(f);
    EXPECT_EQ(dos_commit(fileno(f)), 0);
    std::fclose(f);
    EXPECT_EQ(get("KEEP.DAT"), "kept");
    EXPECT_EQ(dos_commit(-1), -1);
}

} // namespace
