// A story folder comes from anyone: the player reads and writes only the
// regular files of its own folder, never follows a link, never waits on a
// FIFO, and one run at a time keeps its variables there.
#include "tests/player/e2e_util.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace playtest;
namespace fs = std::filesystem;

namespace {

const Bytes kPrecious = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

void make_fifo(const std::string &path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

struct VarFileCase {
    const char *what;
    // Makes QUON.SAV in `story` (the folder played), with `outside` a
    // folder beside it.
    std::function<void(const Folder &story, const Folder &outside)> make;
};

void PrintTo(const VarFileCase &c, std::ostream *os) {
    *os << c.what;
}

class VariableFileNotARegularFile : public ::testing::TestWithParam<VarFileCase> {};

// Before anything is written, the run stops with the reason; what the name
// points at is neither read, written nor made.
TEST_P(VariableFileNotARegularFile, StopsTheRunAndLeavesTheTargetAsItWas) {
    Folder story, outside;
    story.story("S", {"VW 3 65", "VW 65000 66", "END"});
    GetParam().make(story, outside);
    Result r = play(story, "S");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Fatal error: cannot create QUON.SAV"), std::string::npos) << r.err;
    EXPECT_EQ(outside.read("VICTIM"),
              GetParam().what == std::string("dangling link") ? Bytes{} : kPrecious);
    EXPECT_FALSE(fs::exists(outside.file("NEW"))) << "a file was made through the link";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VariableFileNotARegularFile,
    ::testing::Values(VarFileCase{"link",
                                  [](const Folder &s, const Folder &o) {
                                      o.write("VICTIM", kPrecious);
                                      fs::create_symlink(o.file("VICTIM"), s.file("QUON.SAV"));
                                  }},
                      VarFileCase{"link with another spelling",
                                  [](const Folder &s, const Folder &o) {
                                      o.write("VICTIM", kPrecious);
                                      fs::create_symlink(o.file("VICTIM"), s.file("quon.sav"));
                                  }},
                      VarFileCase{"dangling link",
                                  [](const Folder &s, const Folder &o) {
                                      fs::create_symlink(o.file("NEW"), s.file("QUON.SAV"));
                                  }},
                      VarFileCase{"FIFO",
                                  [](const Folder &s, const Folder &o) {
                                      o.write("VICTIM", kPrecious);
                                      make_fifo(s.file("QUON.SAV"));
                                  }}),
    [](const auto &info) {
        std::string n;
        for (const char *p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
        return n;
    });

// Every name that leads out of the folder, or to something that is no file,
// is a missing file: its notice, and the story goes on. The outside files
// are FIFOs, so a run that opened one would wait for ever.
TEST(StoryNames, OutsideTheFolderOrNotRegularFilesAreMissingFiles) {
    Folder root;
    fs::create_directory(root.file("o"));
    fs::create_directory(root.file("s"));
    for (const char *name : {"o/X.GDF", "o/X.PAL", "o/A.MID", "o/O.str", "s/F.GDF", "s/F.MID"})
        make_fifo(root.file(name));
    fs::create_symlink("../o/X.GDF", root.file("s/L.GDF"));
    fs::create_symlink("../o/O.str", root.file("s/LINK.str"));
    root.write("s/S.str",
               story_file({"PI 0 0 ../o/X.GDF 0 ../o/X.PAL 0", "SPI ../o/X.GDF ../o/X.PAL",
                           "PM ../o/A.MID", "PI 0 0 L.GDF 0 NONE 0", "PI 0 0 F.GDF 0 F.GDF 0",
                           "PM F.MID", "TAS 0", "F 0 0 ../o/X.GDF 0", "F 0 0 L.GDF 0", "TAE 0",
                           "VW 1 1", "GT LINK X", "VW 2 1"}));
    root.write("s/T.str", story_file({"VW 3 1", "GT ../o/O X", "VW 4 1"}));

    for (const char *name : {"S", "T"}) {
        SCOPED_TRACE(name);
        RunOptions o;
        o.extra = {"-C", root.file("s")};
        Result r = play(root, name, o);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // The jumps to a story that cannot be opened end each story there.
    Bytes vars = root.read("s/QUON.SAV");
    ASSERT_EQ(vars.size(), 1000u);
    EXPECT_EQ(vars[3], 1);
    EXPECT_EQ(vars[4], 0);
}

// The first run is held in the middle of its story: its MIDI log is a pipe
// that the test does not read, and its song fills it during a typed line.
TEST(TwoRuns, InOneFolderTheSecondStopsBeforeGraphicsAndTheFirstKeepsItsVariables) {
    Folder f, logs;
    f.write("A.MID", song(60, 400, 10));
    f.story("FIRST", {"VW 1 1", "PM A.MID", "TS 1", std::string(70, 'o'), "VR 1", "VN 1 1",
                      "VW 2 7", "END"});
    f.story("SECOND", {"VW 1 2", "END"});
    std::string fifo = logs.file("midi.fifo");
    make_fifo(fifo);
    // Read and write ends at once: the open cannot wait, and the pipe has a
    // reader from the start. A small pipe fills soon.
    int pipe = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    ASSERT_GT(fcntl(pipe, F_SETPIPE_SZ, 4096), 0);

    pid_t first = support::start(
        {.argv = {STORYPLAY, "--headless", "--no-sound", "--midi-log", fifo, "FIRST"},
         .dir = f.path()},
        {{0, -1}, {1, -1}, {2, -1}});
    ASSERT_GE(first, 0);
    // Should the test stop early, the held run goes with it.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper{first};
    // Held: the pipe is full and the first variable written.
    int queued = 0;
    for (int i = 0; i < 3000 && queued < 4096; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ioctl(pipe, FIONREAD, &queued);
    }
    ASSERT_EQ(queued, 4096) << "the first run was not held by its MIDI log";
    ASSERT_EQ(f.read("QUON.SAV").size(), 1000u);
    ASSERT_EQ(f.read("QUON.SAV")[1], 1);

    Result second = play(f, "SECOND");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("another storyplay runs in this folder (QUON.SAV holds its story "
                              "variables); one run at a time"),
              std::string::npos)
        << second.err;
    ASSERT_EQ(second.snaps.size(), 1u);
    EXPECT_EQ(second.snaps[0].count_not(0, 0, 639, 479, Rgb{0, 0, 0}), 0)
        << "the second run showed graphics";
    ASSERT_EQ(f.read("QUON.SAV")[1], 1);

    // Let the first run go on to its end.
    int status = -1;
    char buf[4096];
    for (int i = 0; i < 60000; i++) {
        while (read(pipe, buf, sizeof buf) > 0) {
        }
        if (waitpid(first, &status, WNOHANG) == first) {
            reaper.pid = 0;
            break;
        }
        pollfd p{pipe, POLLIN, 0};
        poll(&p, 1, 10);
    }
    close(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Bytes vars = f.read("QUON.SAV");
    ASSERT_EQ(vars.size(), 1000u);
    EXPECT_EQ(vars[1], 1);
    EXPECT_EQ(vars[2], 7) << "the first run took the branch of another run's variable";
}

} // namespace

// An installed story, a CD, a read-only share: a folder the reader cannot
// write plays all the same. What a run keeps (QUON.SAV, the slots) goes to
// the reader's data, a folder for that story under
// $XDG_DATA_HOME/quonfield-story-kit/stories, and the story's folder is left
// exactly as it was; a later run loads its slots from there.
TEST(ReadOnlyFolder, PlaysAndKeepsWhatItWritesInTheReadersData) {
    Folder story, data;
    story.story("S", {"VW 2 7", "PS 1", "one", "VR 2", "VN 7 1", "VW 3 1", "PS 1", "two", "END"});
    auto listing = [&story] {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto &e : fs::directory_iterator(story.path()))
            files.push_back(
                {e.path().filename().string(), story.read(e.path().filename().string())});
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = listing();
    fs::permissions(story.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data.path(), fs::perms::all);
    RunOptions o = keys("F5 ENTER ENTER");
    o.env = {"XDG_DATA_HOME=" + data.path()};
    o.unprivileged = true;
    Result r = play(story, "S", o);
    EXPECT_EQ(r.status, 0) << r.err;

    const fs::path stories = fs::path(data.path()) / "quonfield-story-kit" / "stories";
    std::vector<fs::path> kept;
    for (const auto &e : fs::directory_iterator(stories))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    const std::string name = kept[0].filename().string();
    EXPECT_EQ(name.rfind(fs::path(story.path()).filename().string() + "-", 0), 0u) << name;
    const Bytes quon = support::read_file((kept[0] / "QUON.SAV").string());
    ASSERT_EQ(quon.size(), 1000u);
    EXPECT_EQ(quon[2], 7);
    EXPECT_EQ(quon[3], 1);
    EXPECT_FALSE(support::read_file((kept[0] / "QSLOT1.SAV").string()).empty());
    EXPECT_FALSE(fs::exists(kept[0] / "QSLOT1.$$$"));

    // The slot saved at the first page loads in the next run.
    o.keys = "ENTER ENTER";
    Result loaded = play(story, std::vector<std::string>{"--load", "1", "S"}, o);
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.snaps.size(), 3u);
    EXPECT_TRUE(loaded.snaps[0] == r.snaps[0]);

    fs::permissions(story.path(), fs::perms::owner_all);
    EXPECT_EQ(listing(), before);
}
