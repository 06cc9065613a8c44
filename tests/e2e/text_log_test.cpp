// The text a reader who does not see the screen is told (--text-log): the
// demo played headless through the choice's second entry. Every page comes
// in the order it is shown, each of its lines exactly a line of the demo's
// scripts (in UTF-8, the talk marks gone), the choice menu with its entries
// and the selection following Down.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support.h"

namespace {

namespace fs = std::filesystem;

struct Event {
    std::string heading; // "page", "list 0", "select 1" ... without the time
    std::vector<std::string> lines;
};

// The log's events; `times` gets each event's time in seconds.
std::vector<Event> read_events(const std::string &text, std::vector<double> &times) {
    std::vector<Event> events;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) == 0) {
            if (!events.empty()) events.back().lines.push_back(line.substr(2));
            continue;
        }
        const size_t blank = line.find(' ');
        times.push_back(std::stod(line.substr(0, blank)));
        events.push_back({blank == std::string::npos ? "" : line.substr(blank + 1), {}});
    }
    return events;
}

// The lines of a script as a reader sees them: a talk mark, '$' and the digit
// after it, is not drawn.
std::vector<std::string> script_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(e2e::read_text(path));
    std::string line;
    while (std::getline(in, line)) {
        std::string seen;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '$') {
                ++i;
                continue;
            }
            seen += line[i];
        }
        lines.push_back(seen);
    }
    return lines;
}

TEST(TextLog, TellsEveryPageMenuAndSelectionOfTheDemoInOrder) {
    const std::string dir = e2e::work_folder("text_log");
    const std::string play = dir + "/play", log = dir + "/text.log";
    fs::create_directories(play);
    e2e::copy_files(e2e::demo_files(), play);
    std::string output;
    const int status =
        e2e::run({e2e::storyplay(), "--headless", "--no-sound", "--text-log", log, "--keys",
                  "ENTER ENTER ENTER DOWN ENTER ENTER ENTER ENTER ENTER ENTER ENTER ENTER", "DEMO"},
                 play, output);
    ASSERT_EQ(status, 0) << output;

    std::vector<double> times;
    const std::vector<Event> events = read_events(e2e::read_text(log), times);
    struct Want {
        const char *heading;
        const char *first_line;
        size_t lines;
    };
    const Want want[] = {
        {"caption", "Quonfield Story Kit", 1},
        {"page", "옛날 어느 산골 마을에 커다란 감나무가 있었습니다.", 4},
        {"page", "안녕하세요! 저는 이 마을에 사는 수아예요.", 2},
        {"page", "그런데 해가 벌써 기울고 있네요. 어떻게 할까요?", 1},
        {"list 0", "감나무에 올라간다", 2},
        {"select 1", "내일 다시 온다", 1},
        {"page", "그래요, 내일 아침에 다시 와야겠어요.", 1},
        {"page", "수아는 바구니를 들고 집으로 돌아갔습니다.", 4},
        {"page", "어느새 마을에 저녁이 찾아왔어요.", 1},
        {"page", "밤이 되었습니다. 수아는 따뜻한 방에서 내일을 기다렸어요.", 1},
        {"page", "하늘에는 별이 가득하고, 둥근 달이 마을을 비추었습니다.", 3},
        {"page", "다음 날 아침, 감나무는 여전히 그 자리에 서 있었습니다.", 2},
        {"page", "이 이야기는 여기까지입니다.", 2},
        {"caption", "Thank you for reading", 1},
        {"caption", "Quonfield Story Kit", 1},
    };
    ASSERT_EQ(events.size(), std::size(want)) << e2e::read_text(log);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(events[i].heading, want[i].heading);
        ASSERT_EQ(events[i].lines.size(), want[i].lines);
        EXPECT_EQ(events[i].lines[0], want[i].first_line);
        if (i > 0) {
            EXPECT_GE(times[i], times[i - 1]) << "events out of time order";
        }
    }
    EXPECT_EQ(events[4].lines[1], "내일 다시 온다") << "the menu's second entry";

    // Each line of every page is a line of the scripts, as drawn.
    std::vector<std::string> script = script_lines(play + "/DEMO.txt");
    for (const std::string &l : script_lines(play + "/NIGHT.txt"))
        script.push_back(l);
    for (const Event &e : events) {
        if (e.heading != "page") continue;
        for (const std::string &line : e.lines)
            EXPECT_NE(std::find(script.begin(), script.end(), line), script.end())
                << "not a line of the scripts: " << line;
    }
}

// Only a run that asks for it writes a log, and a log it cannot write is
// refused before the story starts, with the usage status.
TEST(TextLog, AnUnwritableLogIsRefusedAtOnce) {
    const std::string dir = e2e::work_folder("text_log_unwritable");
    const std::string play = dir + "/play";
    fs::create_directories(play);
    e2e::copy_files(e2e::demo_files(), play);
    std::string output;
    const int status = e2e::run({e2e::storyplay(), "--headless", "--no-sound", "--text-log",
                                 dir + "/no/such/folder/text.log", "DEMO"},
                                play, output);
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("--text-log"), std::string::npos) << output;
}

} // namespace
