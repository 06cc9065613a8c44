/*
 * Puts the player's global state, the emulated machine and the current directory into a known
 * condition for each test, and undoes it afterwards. start() may be called again within a test,
 * for instance with another heap limit; it then replaces the host, the folder and any open story.
 * The other helpers feed records to handlers and read back what is left.
 */
#include "tests/player/player_fixture.h"

#include <unistd.h>

#include <cstring>

#include "music/music.h"
#include "pc/vga.h"
#include "tests/support/player_display.h"

void PlayerTest::start(const pc::Config &config) {
    StoryFileClose();
    pc::reset(config); // gives back every block of the far heap
    reset_hanlib();
    memset(TALKANIMATE, 0, sizeof TALKANIMATE);
    memset(TALKANINUM, 0, sizeof TALKANINUM);
    memset(TALKANISTATE, 0, sizeof TALKANISTATE);
    MENUCOUNT = 0;
    VARCOUNT = 0;
    // Keys scripted before this call are lost.
    host = ScriptHost{};
    pc::set_host(&host);

    start_player_display();
    ASSERT_EQ(_errorcode, 0);
    hsetoutputmode(&_putORfont16);

    // Saved only once: on a later start() the current directory is already a scratch folder.
    if (home.empty()) {
        std::vector<char> buf(4096);
        ASSERT_NE(getcwd(buf.data(), buf.size()), nullptr);
        home = buf.data();
    }
    folder = std::make_unique<playtest::Folder>();
    ASSERT_EQ(chdir(folder->path().c_str()), 0);
}

void PlayerTest::TearDown() {
    StopMusic();
    StoryFileClose();
    // The machine must not keep a pointer to a host that goes with the test.
    pc::set_host(nullptr);
    reset_hanlib();
    // Leave the folder before it is removed.
    if (!home.empty()) {
        EXPECT_EQ(chdir(home.c_str()), 0);
    }
    folder.reset();
}

void PlayerTest::open_story(const std::vector<std::string> &lines) {
    folder->story("S", lines);
    ASSERT_EQ(StoryFileOpen("S"), 1);
}

// Uses up the record it returns.
std::string PlayerTest::next_record() {
    char string[STORY_STRING_SIZE];
    if (GetString(string) < 0) return "<end>";
    std::string s = string;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Handlers get the record with its newline, as story_file stores it; the text lasts only for the
// call.
void PlayerTest::run(void (*handler)(const char *), const std::string &record) {
    std::string text = record + "\n";
    handler(text.c_str());
}
