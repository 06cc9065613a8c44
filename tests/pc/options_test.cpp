// The platform options and the scripted key lists.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front/headless/headless.h"
#include "front/start/options.h"

// This program's own options: one with a value, one without.
const char *const dos_program_options[] = {"--own N", "--flag", nullptr};

namespace {

using pc::front::Options;
using pc::front::ParseStatus;

// Feeds command lines to parse_options and key lists to parse_keys, and checks what is stored,
// what is refused and what is passed on to the program. parse() builds an argv from plain words
// and returns the result together with the filled Options, so a test can look at both. Tables of
// cases cover whole command lines and key names; single tests cover the defaults, the help text
// and the timing of scripted keys. The program's own options are those in dos_program_options
// above, so --own takes a value and --flag does not.
struct Parsed {
    pc::front::ParseResult result;
    Options options;
};

// Puts a program name in front of the words and parses them as main would. The arguments built
// here do not end in a null pointer, so the parser has to go by the count.
Parsed parse(std::vector<std::string> words) {
    std::vector<char *> argv;
    // argv points into these strings. Being static, they outlive the call, but only until the next
    // parse() replaces them.
    static std::vector<std::string> keep;
    keep = std::move(words);
    // Inserted before any pointer is taken, because an insertion moves the strings.
    keep.insert(keep.begin(), "storyplay");
    for (auto &w : keep)
        argv.push_back(w.data());
    Parsed p;
    p.result = pc::front::parse_options(static_cast<int>(argv.size()), argv.data(), p.options);
    return p;
}

TEST(Options, DefaultsWithoutOptions) {
    Parsed p = parse({"DEMO"});
    EXPECT_EQ(p.result.status, ParseStatus::run);
    EXPECT_EQ(p.result.args, std::vector<std::string>{"DEMO"});
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.machine.adapter, pc::Adapter::vga);
    EXPECT_EQ(p.options.machine.mpu_base, 0x330u);
    // Negative means not given. The command line cannot produce it, since --heap -5 and --max-time
    // -1 are refused.
    EXPECT_EQ(p.options.machine.heap_limit, -1);
    EXPECT_LT(p.options.max_time, 0);
    EXPECT_EQ(p.options.scale, 2);
}

TEST(Options, EveryOptionIsStored) {
    // Values come both as the next word and after an equals sign, as in --midi-log=m.log. The
    // second --headless stands behind DEMO, to show that options are still recognized there.
    Parsed p =
        parse({"--headless",  "--keys",       "ENTER @1 ESC", "--snap",    "shots",
               "--max-time",  "2.5",          "--wav",        "o.wav",     "--midi-log=m.log",
               "--soundfont", "gm.sf2",       "--no-sound",   "--adapter", "ega64",
               "--mpu",       "320",          "--heap",       "300000",    "--scale",
               "3",           "--fullscreen", "-C",           "dir",       "DEMO",
               "--headless"});
    // An assertion, because the fields below mean little if parsing stopped early.
    ASSERT_EQ(p.result.status, ParseStatus::run) << p.result.error;
    const Options &o = p.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.keys_given);
    EXPECT_EQ(o.keys, "ENTER @1 ESC");
    EXPECT_EQ(o.snap_dir, "shots");
    EXPECT_DOUBLE_EQ(o.max_time, 2.5);
    EXPECT_EQ(o.wav, "o.wav");
    EXPECT_EQ(o.midi_log, "m.log");
    EXPECT_EQ(o.soundfont, "gm.sf2");
    EXPECT_TRUE(o.no_sound);
    EXPECT_EQ(o.machine.adapter, pc::Adapter::ega64);
    // The digits after --mpu are read as hexadecimal, so 320 gives 0x320; a written 0x prefix is
    // refused in the table below.
    EXPECT_EQ(o.machine.mpu_base, 0x320u);
    EXPECT_EQ(o.machine.heap_limit, 300000);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.dir, "dir");
    EXPECT_EQ(p.result.args, std::vector<std::string>{"DEMO"})
        << "an option after the story's name is an option too";
}

// One command line without the program name, and the outcome it must have.
struct LineCase {
    std::vector<std::string> words;
    ParseStatus status;
    // The default lets cases for help, version and errors leave it out; it is compared only for
    // ParseStatus::run.
    std::vector<std::string> args = {}; // the program's own, for ParseStatus::run
};

void PrintTo(const LineCase &c, std::ostream *os) {
    for (const std::string &w : c.words)
        *os << "'" << w << "' ";
}

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, StatusAndTheProgramsOwnArguments) {
    const LineCase &c = GetParam();
    Parsed p = parse(c.words);
    EXPECT_EQ(p.result.status, c.status) << p.result.error;
    // A refusal must come with a message for the user.
    if (c.status == ParseStatus::error) {
        EXPECT_FALSE(p.result.error.empty());
    }
    if (c.status == ParseStatus::run) {
        EXPECT_EQ(p.result.args, c.args);
    }
}

using Args = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLines,
    ::testing::Values(
        LineCase{{}, ParseStatus::run, {}}, LineCase{{"--headless"}, ParseStatus::run, {}},
        LineCase{{"DEMO", "--headless"}, ParseStatus::run, Args{"DEMO"}},
        LineCase{{"--", "--headless"}, ParseStatus::run, Args{"--", "--headless"}},
        LineCase{{"A", "--", "-x", "--own"}, ParseStatus::run, Args{"--", "A", "-x", "--own"}},
        LineCase{{"--mpu", "none", "-", "x"}, ParseStatus::run, Args{"-", "x"}},
        LineCase{{"PIC", "10", "-5", "--headless"}, ParseStatus::run, Args{"PIC", "10", "-5"}},
        LineCase{{"-Cdir", "A"}, ParseStatus::run, Args{"A"}},
        LineCase{{"--adapter=hercules", "A", "B"}, ParseStatus::run, Args{"A", "B"}},
        // The program's own options come first, with their values.
        LineCase{
            {"--own", "1", "--headless", "DEMO"}, ParseStatus::run, Args{"--own", "1", "DEMO"}},
        LineCase{{"DEMO", "--own", "2", "--flag"},
                 ParseStatus::run,
                 Args{"--own", "2", "--flag", "DEMO"}},
        LineCase{{"--own=3", "DEMO"}, ParseStatus::run, Args{"--own", "3", "DEMO"}},
        LineCase{{"DEMO", "--own"}, ParseStatus::error},
        LineCase{{"--flag=1", "DEMO"}, ParseStatus::error},
        LineCase{{"--owner", "DEMO"}, ParseStatus::error}, LineCase{{"--help"}, ParseStatus::help},
        LineCase{{"-h"}, ParseStatus::help}, LineCase{{"DEMO", "-h"}, ParseStatus::help},
        LineCase{{"--headless", "--version"}, ParseStatus::version},
        LineCase{{"--bogus"}, ParseStatus::error}, LineCase{{"-x", "A"}, ParseStatus::error},
        LineCase{{"--keys"}, ParseStatus::error}, LineCase{{"--snap"}, ParseStatus::error},
        LineCase{{"DEMO", "--snap"}, ParseStatus::error}, LineCase{{"-C"}, ParseStatus::error},
        LineCase{{"--max-time", "soon"}, ParseStatus::error},
        LineCase{{"--max-time", "-1"}, ParseStatus::error},
        // Virtual time cannot count that far.
        LineCase{{"--max-time", "1e15"}, ParseStatus::error},
        LineCase{{"--max-time", "1e9"}, ParseStatus::run},
        LineCase{{"--adapter", "cga"}, ParseStatus::error},
        LineCase{{"--mpu", "0x330"}, ParseStatus::error},
        LineCase{{"--heap", "-5"}, ParseStatus::error},
        LineCase{{"--heap", "12k"}, ParseStatus::error},
        LineCase{{"--scale", "0"}, ParseStatus::error},
        LineCase{{"--scale", "9"}, ParseStatus::error},
        LineCase{{"--headless=yes"}, ParseStatus::error},
        LineCase{{"--keys", "ENTER WHATEVER"}, ParseStatus::error},
        LineCase{{"--wav", ""}, ParseStatus::error},
        LineCase{{"--fail-alloc", "-1"}, ParseStatus::error},
        LineCase{{"--fail-alloc", "first"}, ParseStatus::error}));

// One option sets two things: the number of the allocation that fails, and the heap report, which
// stays off without it.
TEST(Options, FailAllocMakesThatAllocationFailAndAsksForTheReport) {
    Parsed p = parse({"--fail-alloc", "7", "DEMO"});
    ASSERT_EQ(p.result.status, ParseStatus::run) << p.result.error;
    EXPECT_EQ(p.options.machine.heap_fail_at, 7);
    EXPECT_TRUE(p.options.report_heap);
    EXPECT_FALSE(parse({"DEMO"}).options.report_heap);
    std::string h = pc::front::help_text({"storyplay", "NAME", "plays"});
    // Comparing positions in the text pins the order: ordinary options, then the heading, then the
    // testing options.
    EXPECT_LT(h.find("--fullscreen"), h.find("for testing:"));
    EXPECT_LT(h.find("for testing:"), h.find("--fail-alloc"));
}

TEST(Options, HelpNamesTheOptionsTheProgramKeysAndScreenshotKey) {
    // The name, the argument and the description come from the program, so the help must show them
    // beside the platform's own options.
    dos_program_info info{"storyplay", "NAME", "plays the story NAME.str"};
    std::string h = pc::front::help_text(info);
    for (const char *want : {"usage: storyplay",
                             "NAME",
                             "plays the story",
                             "--headless",
                             "--keys",
                             "--snap",
                             "--max-time",
                             "--wav",
                             "--midi-log",
                             "--soundfont",
                             "--no-sound",
                             "--adapter",
                             "--mpu",
                             "--heap",
                             "--scale",
                             "--fullscreen",
                             "-C DIR",
                             "--version",
                             "GRIGHT",
                             "CTRL-A",
                             "F12",
                             "exit status"})
        EXPECT_NE(h.find(want), std::string::npos) << want;
    EXPECT_NE(pc::front::version_text(info).find("storyplay"), std::string::npos);
}

// The word is what the BIOS buffer would hold, scan code above and character below: a is 0x1E61
// and A is 0x1E41, the same key with another character.
struct KeyNameCase {
    const char *name;
    uint16_t word;
};

void PrintTo(const KeyNameCase &c, std::ostream *os) {
    *os << c.name;
}

class KeyNames : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyNames, GiveTheirBiosWord) {
    uint16_t w = 0;
    // Asserted first, since w says nothing about a name that was refused.
    ASSERT_TRUE(pc::front::key_word(GetParam().name, w)) << GetParam().name;
    EXPECT_EQ(w, GetParam().word) << GetParam().name;
}

// Names are accepted in either case, as enter and alt-q show, but a single character is taken as
// typed, so a and A differ. The G names are the gray keys, with 0xE0 as the low byte. CTRL keeps
// the letter's scan code and numbers the character from 1, so CTRL-Z is 0x1A; ALT leaves the
// character 0.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyNames,
    ::testing::Values(
        KeyNameCase{"ENTER", 0x1C0D}, KeyNameCase{"enter", 0x1C0D}, KeyNameCase{"ESC", 0x011B},
        KeyNameCase{"SPACE", 0x3920}, KeyNameCase{"TAB", 0x0F09}, KeyNameCase{"BKSP", 0x0E08},
        KeyNameCase{"UP", 0x4800}, KeyNameCase{"DOWN", 0x5000}, KeyNameCase{"LEFT", 0x4B00},
        KeyNameCase{"RIGHT", 0x4D00}, KeyNameCase{"HOME", 0x4700}, KeyNameCase{"END", 0x4F00},
        KeyNameCase{"PGUP", 0x4900}, KeyNameCase{"PGDN", 0x5100}, KeyNameCase{"INS", 0x5200},
        KeyNameCase{"DEL", 0x5300}, KeyNameCase{"F1", 0x3B00}, KeyNameCase{"F10", 0x4400},
        KeyNameCase{"GUP", 0x48E0}, KeyNameCase{"GDOWN", 0x50E0}, KeyNameCase{"GLEFT", 0x4BE0},
        KeyNameCase{"GRIGHT", 0x4DE0}, KeyNameCase{"a", 0x1E61}, KeyNameCase{"A", 0x1E41},
        KeyNameCase{"z", 0x2C7A}, KeyNameCase{"0", 0x0B30}, KeyNameCase{"1", 0x0231},
        KeyNameCase{"?", 0x353F}, KeyNameCase{"@", 0x0340}, KeyNameCase{",", 0x332C},
        KeyNameCase{"CTRL-A", 0x1E01}, KeyNameCase{"CTRL-Z", 0x2C1A}, KeyNameCase{"ALT-X", 0x2D00},
        KeyNameCase{"alt-q", 0x1000}));

TEST(ScriptedKeys, UntimedAndTimedKeysInOrder) {
    std::vector<pc::front::ScriptKey> keys;
    std::string error;
    // Spaces and tabs separate, also at both ends. A time is no key of its own but belongs to the
    // key after it, so these seven words give five keys.
    ASSERT_TRUE(pc::front::parse_keys("  ENTER DOWN\tENTER @2.5 ESC @0 y  ", keys, error)) << error;
    ASSERT_EQ(keys.size(), 5u);
    const uint16_t words[] = {0x1C0D, 0x5000, 0x1C0D, 0x011B, 0x1579};
    const bool timed[] = {false, false, false, true, true};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].word, words[i]) << i;
        EXPECT_EQ(keys[i].timed, timed[i]) << i;
    }
    EXPECT_EQ(keys[3].at, pc::seconds_to_counts(2.5));
    // 0 comes after 2.5 and is accepted: times need not rise, and the keys keep the order they
    // were written in.
    EXPECT_EQ(keys[4].at, 0u);
    // The list still holds five keys here, so parsing an empty text must clear it.
    ASSERT_TRUE(pc::front::parse_keys("", keys, error));
    EXPECT_TRUE(keys.empty());
}

TEST(ScriptedKeys, BadListsAreRefusedWithTheReason) {
    // Function keys run from F1 to F10, and CTRL- and ALT- need a letter they know. A time needs a
    // key right behind it, so a time at the end or before another time is refused, as is one that
    // is negative, no number or too far to count. ab is neither a name nor a single character.
    for (const char *bad : {"ENTER FOO", "F11", "F0", "CTRL-1", "ALT-", "@1", "ENTER @1",
                            "@1 @2 ESC", "@x ESC", "@-1 ESC", "@1e99 ESC", "ab"}) {
        std::vector<pc::front::ScriptKey> keys;
        // Fresh for each list, so a message from an earlier one cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(pc::front::parse_keys(bad, keys, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

} // namespace
