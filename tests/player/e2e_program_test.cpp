// Whole runs: the command line, a story that cannot be opened, a variable
// file that cannot be written, the logo and farewell screens, and ways out
// that leave the timer as it was found.
#include "tests/player/e2e_util.h"

#include <filesystem>

using namespace playtest;

namespace {

const Rgb kBlack{0, 0, 0};

bool all_black(const Image &img) {
    return img.width == 640 && img.count_not(0, 0, 639, 479, kBlack) == 0;
}

// Each form of the command line finds its story and plays it in the story's
// own folder: QUON.SAV is written there. The story sits in SUB of the
// folder the program is started in (ROOT stands for that folder's path);
// "run in SUB" cases are started there instead.
struct FormCase {
    const char *name;
    std::vector<std::string> args;
    bool start_in_sub;
};

TEST(CommandLine, EachFormPlaysItsStoryInTheStorysFolder) {
    const FormCase cases[] = {
        {"no argument, one story in the folder", {}, true},
        {"the name", {"s"}, true},
        {"the file in the current folder", {"S.str"}, true},
        {"a relative path", {"SUB/S.str"}, false},
        {"an absolute path, the extension in other case", {"ROOT/SUB/s.STR"}, false},
        {"a path without the extension", {"SUB/S"}, false},
        {"a folder with a slash", {"SUB/"}, false},
        {"an absolute folder", {"ROOT/SUB"}, false},
        {"the current folder", {"."}, true},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        std::filesystem::create_directory(f.file("SUB"));
        f.write("SUB/S.str", story_file({"VW 1 1"}));
        f.write("SUB/NOTES.txt", "not a story");
        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (a.rfind("ROOT", 0) == 0) a = f.path() + a.substr(4);
            args.push_back(a);
        }
        RunOptions o;
        if (c.start_in_sub) o.extra = {"-C", "SUB"};
        Result r = play(f, args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(f.read("SUB/QUON.SAV").size(), 1000u);
        EXPECT_EQ(f.read("SUB/QUON.SAV").at(1), 1);
        EXPECT_TRUE(r.quon.empty()) << "QUON.SAV written outside the story's folder";
    }
}

// Options stand before and after the story's name, as people type them, and
// "--" ends them: what follows is the story whatever it looks like.
TEST(CommandLine, OptionsBeforeAndAfterTheNameAndTheEndOfOptions) {
    const struct {
        const char *what;
        std::vector<std::string> args;
    } cases[] = {
        {"a platform option after the name", {"S", "--adapter", "vga", "--mpu=330"}},
        {"options on both sides", {"--adapter", "vga", "S", "--heap", "600000"}},
        {"-- before the name", {"--", "S"}},
        {"an option after the name, then --", {"S", "--scale", "2", "--"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.story("S", {"VW 1 1"});
        Result r = play(f, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.var(1), 1);
    }
    // -h is --help, also after the name; an unknown option after it is refused.
    Folder f;
    f.story("S", {"VW 1 1"});
    Result r = play(f, std::vector<std::string>{"S", "-h"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.quon.empty()) << "help plays nothing";
    r = play(f, std::vector<std::string>{"S", "--bogus"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("storyplay: unknown option '--bogus'\nusage: storyplay"),
              std::string::npos)
        << r.err;
}

// A command line that names no story that opens is refused before anything is
// drawn, with the reason and the status: 2 when it names no story, 1 when the
// story file does not open.
struct RefusedCase {
    const char *name;
    std::vector<std::string> stories; // story files of the folder
    std::vector<std::string> args;
    int status;
    const char *message;
};

TEST(CommandLine, ARefusedCommandLineSaysWhyBeforeAnyGraphics) {
    const RefusedCase cases[] = {
        {"no argument, no story", {}, {}, 2, "storyplay: no story file (NAME.str) in this folder"},
        {"no argument, two stories",
         {"B", "A"},
         {},
         2,
         "storyplay: 2 story files in this folder: A.str B.str; name the one to play"},
        {"an empty name", {"S"}, {""}, 2, "must have 1 to 8 characters"},
        // Too long a name even where the file exists; as a path as well.
        {"a name of nine characters", {"NINECHARS"}, {"NINECHARS"}, 2, "\"NINECHARS\" must have"},
        {"a path to a name of nine characters",
         {"NINECHARS"},
         {"./NINECHARS.str"},
         2,
         "\"NINECHARS\" must have"},
        {"two names", {"A", "B"}, {"A", "B"}, 2, "storyplay: one story at a time"},
        {"a missing name",
         {"OTHER"},
         {"MISSING"},
         1,
         "storyplay: cannot open the story file MISSING.str\n"},
        {"a missing name given with .str",
         {"OTHER"},
         {"MISS.str"},
         1,
         "storyplay: cannot open the story file MISS.str (give the story's name without .str"},
        {"a missing folder",
         {"S"},
         {"NOWHERE/S.str"},
         1,
         "storyplay: cannot open the folder NOWHERE: No such file or directory"},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        for (const std::string &s : c.stories)
            f.story(s, {"VW 1 1"});
        Result r = play(f, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage: storyplay"), std::string::npos) << r.err;
        }
        ASSERT_EQ(r.snaps.size(), 1u);
        EXPECT_TRUE(all_black(r.snaps[0]));
        EXPECT_TRUE(r.quon.empty());
    }
}

// Only regular files named NAME.str (a name the player can open) count as the
// folder's stories: a folder, a link and a name too long are passed over.
TEST(CommandLine, WithoutArgumentOnlyPlayableStoryFilesCount) {
    Folder f;
    f.story("ONLY", {"VW 1 1"});
    f.story("NINECHARS", {"VW 2 1"});
    std::filesystem::create_directory(f.file("DIR.str"));
    std::filesystem::create_symlink(f.file("ONLY.str"), f.file("LINK.str"));
    Result r = play(f, std::vector<std::string>{});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.var(1), 1);
    EXPECT_EQ(r.var(2), 0);
}

TEST(CommandLine, TheNameIsMatchedWithoutRegardToCase) {
    Folder f;
    f.story("STORY", {"VW 1 1"});
    Result r = play(f, "story");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.var(1), 1);
}

TEST(VariableFile, ThatCannotBeCreatedEndsTheProgramNamingIt) {
    Folder f;
    f.story("S", {"VW 1 1"});
    ASSERT_TRUE(std::filesystem::create_directory(f.file("QUON.SAV"))); // a folder of that name
    Result r = play(f, "S");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Fatal error: cannot create QUON.SAV"), std::string::npos) << r.err;
}

TEST(VariableFile, ThatCannotBeWrittenEndsTheProgramWithTheMusicStopped) {
    Folder f;
    f.write("A.MID", song(60, 50, 100));
    f.story("S", {"PM A.MID", "VW 1 1", "VW 3000 1", "VW 2 1"});
    RunOptions o;
    o.fsize_limit = 2048; // QUON.SAV can be made, but not grow to 3001 bytes
    o.snapshots = false;  // they would not fit either
    Result r = play(f, std::vector<std::string>{"S"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Fatal error: cannot write QUON.SAV"), std::string::npos) << r.err;
    ASSERT_EQ(r.song_stops().size(), 1u);
    EXPECT_LT(r.song_stops()[0] - r.song_starts()[0], 100000u);
    EXPECT_EQ(r.var(1), 1);
    EXPECT_EQ(r.var(2), 0);
}

TEST(WaysOut, TheTimeLimitStopsTheMusicOnItsWayOut) {
    Folder f;
    f.write("A.MID", song(60, 50, 100));
    f.story("S", {"PM A.MID", "TS 1", std::string(60, 'o')});
    RunOptions o;
    o.max_time = 2;
    Result r = play(f, "S", o);
    EXPECT_EQ(r.status, 4);
    ASSERT_EQ(r.song_stops().size(), 1u);
    EXPECT_LT(r.song_stops()[0], 2100000u);
}

TEST(WaysOut, ScriptedKeysUsedUpAtAPromptStopTheMusic) {
    Folder f;
    f.write("A.MID", song(60, 50, 100));
    f.story("S", {"PM A.MID", "PS 0", "PS 0"});
    Result r = play(f, "S", keys("ENTER"));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.song_stops().size(), 1u);
}

// ------------------------------------------------------ logo and farewell

// LOGO.GDF: picture 0 (64 x 32, colour 1) for the logo at (120, 50), picture
// 1 (64 x 32, colour 2) for the farewell at (137, 80). LOGO.PAL: palette 0
// shows colour 1 red, palette 1 shows colour 2 blue.
void logo_files(const Folder &f, bool gdf_file, bool pal_file) {
    if (gdf_file) f.write("LOGO.GDF", gdf({solid_block(64, 32, 1), solid_block(64, 32, 2)}));
    Palette p0 = default_palette(), p1 = default_palette();
    p0[1] = {255, 0, 0};
    p1[2] = {0, 0, 255};
    if (pal_file) f.write("LOGO.PAL", pal({p0, p1}));
}

TEST(Logo, ShowsItsPictureAndTheNoticeWhileItsTunePlays) {
    Folder f;
    logo_files(f, true, true);
    f.write("LOGO.MID", song(72, 30, 100)); // three seconds
    f.story("S", {"VW 1 1"});
    RunOptions o;
    o.max_time = 1; // ends the run on the logo screen
    Result r = play(f, "S", o);
    EXPECT_EQ(r.status, 4);
    ASSERT_EQ(r.snaps.size(), 1u);
    const Image &logo = r.snaps[0];
    EXPECT_EQ(logo.at(130, 60), Rgb({255, 0, 0}));
    EXPECT_EQ(logo.at(190, 60), kBlack);
    // The notice line at column 27 of row 24, in the opaque output mode.
    EXPECT_GT(logo.count_not(col_x(27), row_y(24), col_x(46) - 1, row_y(24) + 15, kBlack), 0);
    EXPECT_EQ(logo.count_not(0, 0, 639, row_y(24) - 1, kBlack), 64 * 32);
    EXPECT_FALSE(r.notes(72).empty());
}

// The story's own title and captions (records TITLE, OPENING and CLOSING
// before its first command) stand where the kit's own do: the kit's words
// written as captions give the kit's pixels, other words change the caption
// rows alone, and a caption after the first command is passed over.
TEST(Logo, TheStorysOwnTitleAndCaptionsStandWhereTheKitsDo) {
    auto screens = [](const std::vector<std::string> &story) {
        Folder f;
        logo_files(f, true, true);
        f.write("LOGO.MID", song(72, 30, 100));
        f.story("S", story);
        RunOptions o;
        o.max_time = 1;
        Result logo = play(f, "S", o);
        f.write("LOGO.MID", std::string());
        Result bye = play(f, "S");
        EXPECT_FALSE(logo.snaps.empty());
        EXPECT_FALSE(bye.snaps.empty());
        return std::make_pair(logo.snaps.back(), bye.snaps.back());
    };
    auto kit = screens({"END"});
    auto same = screens({"TITLE Quonfield Story Kit", "CLOSING Thank you for reading", "END"});
    EXPECT_TRUE(same.first == kit.first);
    EXPECT_TRUE(same.second == kit.second);

    // Korean (Johab) captions, the opening apart from the title.
    auto own = screens({"title \x88\x61\xd3\xbd story", "OPENING by Sua", "", "CLOSING Goodbye now",
                        "VW 1 1", "CLOSING not this one", "END"});
    auto rows_alike = [](const Image &a, const Image &b, std::vector<int> rows) {
        int y = 0;
        for (int row : rows) {
            if (!a.same_rect(b, 0, y, 639, row_y(row) - 1)) return false;
            y = row_y(row + 1);
        }
        return a.same_rect(b, 0, y, 639, 479);
    };
    EXPECT_FALSE(own.first.same_rect(kit.first, 0, row_y(24), 639, row_y(25) - 1));
    EXPECT_TRUE(rows_alike(own.first, kit.first, {24}));
    EXPECT_FALSE(own.second.same_rect(kit.second, 0, row_y(3), 639, row_y(4) - 1));
    EXPECT_FALSE(own.second.same_rect(kit.second, 0, row_y(24), 639, row_y(25) - 1));
    EXPECT_TRUE(rows_alike(own.second, kit.second, {3, 24}));
    // The opening without its own words is the title.
    auto titled = screens({"TITLE by Sua", "END"});
    EXPECT_TRUE(titled.first == own.first);
    auto late = screens({"VW 1 1", "TITLE too late", "CLOSING too late", "END"});
    EXPECT_TRUE(late.second == kit.second);
}

TEST(Logo, BothTunesPlayOnceAroundTheStory) {
    Folder f;
    logo_files(f, true, true);
    f.write("LOGO.MID", song(72, 5, 100));
    f.write("BYE.MID", song(74, 4, 100));
    f.write("A.MID", song(60, 3, 100));
    f.story("S", {"PM A.MID", "END"});
    Result r = play(f, "S");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.notes(72).size(), 5u);
    EXPECT_EQ(r.notes(74).size(), 4u);
    ASSERT_FALSE(r.notes(74).empty());
    ASSERT_FALSE(r.notes(72).empty());
    EXPECT_LT(r.notes(72).back(), r.song_starts()[1]); // the story's song after the logo
    EXPECT_GT(r.notes(74).front(), r.song_stops()[1]); // the farewell after the story
}

TEST(Logo, MissingFilesLeaveTheirPartsOutQuietly) {
    struct Case {
        bool gdf_file, pal_file;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.gdf_file ? "GDF " : "") + (c.pal_file ? "PAL" : ""));
        Folder f;
        logo_files(f, c.gdf_file, c.pal_file);
        f.story("S", {"VW 1 1"});
        Result r = play(f, "S");
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.snaps.size(), 1u); // no notice waited for a key
        const Image &bye = r.snaps[0];
        Rgb back = bye.at(5, 5);
        // The credit line on row 3 and the notice line on row 24.
        EXPECT_GT(bye.count_not(col_x(27), row_y(3), col_x(60), row_y(3) + 15, back), 0);
        EXPECT_GT(bye.count_not(col_x(27), row_y(24), col_x(60), row_y(24) + 15, back), 0);
        Rgb picture = c.gdf_file ? (c.pal_file ? Rgb({0, 0, 255}) : default_palette()[2]) : back;
        EXPECT_EQ(bye.at(150, 90), picture);
    }
}

} // namespace
