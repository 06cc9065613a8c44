// storycomp on arbitrary script bytes: the whole program (its main, built in
// under another name) compiles S.txt in the scratch folder.
//
// Input: one byte of options (bit 0: --utf8; else bit 1: the encoding told
// from the text; else --johab), then the script.
//
// Checked for every input: the run ends with status 0 and a story file, or
// status 1 and no story file, and nothing else is left in the folder; the
// story file is a header and whole records, none holding a byte the player
// would stop at; and when the script is plain enough that nothing of it may
// be lost (no byte that shifts to 0x00, lines that fit one record, ASCII or
// Johab mode), the player's reader gives every line back as it was written.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "story/story_format.h"
#include "story/storyfile.h"
#include "tests/fuzz/support.h"

int storycomp_main(int argc, char *argv[]);

namespace {

// The script as a text-mode read gives it: CR LF as LF, ^Z ends it.
std::string text_view(const uint8_t *data, size_t size) {
    std::string t;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0x1A) break;
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        t.push_back((char)data[i]);
    }
    return t;
}

// A line that may be a short form (a block's head, a jump to a label), which
// storycomp writes as other records.
bool short_form(const std::string &line) {
    std::string up;
    for (char ch : line)
        up.push_back((char)std::toupper((unsigned char)ch));
    return up == "PS\n" || up == "TS\n" || up == "M\n" || up.rfind("MN ", 0) == 0 ||
           up.rfind("VN ", 0) == 0;
}

// The lines of `text`, each with its newline (the last may have none), when
// no byte of it can be lost on the way: no 0x00 (which ends a piece) or 0x10
// (which shifts to 0x00), and every line short enough to be one piece. Else
// false.
bool plain_lines(const std::string &text, bool utf8, std::vector<std::string> &lines) {
    lines.clear();
    std::string line;
    for (char ch : text) {
        uint8_t c = (uint8_t)ch;
        if (c == 0x00 || c == 0x10) return false;
        if (utf8 && c >= 0x80) return false; // converted: lengths change
        line.push_back(ch);
        if (line.size() > 254) return false; // its newline included
        if (ch == '\n') {
            if (short_form(line)) return false;
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty() && short_form(line + "\n")) return false;
    if (!line.empty()) lines.push_back(line);
    return true;
}

// The records of a story file, shifted as stored; false when it is not a
// header and whole records.
bool records_of(const std::vector<uint8_t> &str, std::vector<std::string> &records) {
    static const char header[STORY_HEADER_SIZE] = STORY_HEADER_TEXT;
    if (str.size() < STORY_HEADER_SIZE + 1) return false;
    if (std::memcmp(str.data(), header, STORY_HEADER_SIZE) != 0) return false;
    if (str[STORY_HEADER_SIZE] != STORY_EOF_BYTE) return false;
    records.clear();
    for (size_t p = STORY_HEADER_SIZE + 1; p < str.size();) {
        size_t len = str[p++];
        if (p + len > str.size()) return false;
        records.emplace_back((const char *)str.data() + p, len);
        p += len;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // storycomp echoes the script on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz::fail("cannot silence stdout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const bool utf8 = data[0] & 1, told = !utf8 && (data[0] & 2);
    fuzz::enter_scratch();
    fuzz::write_file("S.txt", data + 1, size - 1);

    char prog[] = "storycomp", flag[] = "--utf8", johab[] = "--johab", name[] = "S";
    char *argv_told[] = {prog, name, nullptr};
    char *argv_johab[] = {prog, johab, name, nullptr};
    char *argv_utf8[] = {prog, flag, name, nullptr};
    int rc = -1;
    int exited = fuzz::run_program([&] {
        rc = told   ? storycomp_main(2, argv_told)
             : utf8 ? storycomp_main(3, argv_utf8)
                    : storycomp_main(3, argv_johab);
    });
    fuzz::check(exited < 0, "storycomp called exit");
    fuzz::check(rc == 0 || rc == 1, "storycomp ended with a status other than 0 or 1");

    std::vector<std::string> names = fuzz::folder_names();
    if (rc == 1) {
        fuzz::check(names == std::vector<std::string>{"S.txt"}, "a failed run left a file behind");
        return 0;
    }
    fuzz::check(names == (std::vector<std::string>{"S.str", "S.txt"}),
                "a run left something besides S.str");

    std::vector<std::string> records;
    fuzz::check(records_of(fuzz::read_file("S.str"), records),
                "the story file is not a header and whole records");
    for (const std::string &r : records)
        fuzz::check(r.find('\0') == std::string::npos && r.find('\n') == std::string::npos,
                    "a record holds a byte the player stops at");

    std::vector<std::string> lines;
    if (told) return 0; // its text may have been converted
    if (!plain_lines(text_view(data + 1, size - 1), utf8, lines)) return 0;
    fuzz::check(records.size() == lines.size(), "lines lost or split in plain text");
    fuzz::check(StoryFileOpen("S") == 1, "the reader cannot open the story file");
    char string[STORY_STRING_SIZE];
    for (const std::string &line : lines) {
        fuzz::check(GetString(string) == 1, "the reader ends early");
        fuzz::check(line.compare(0, STORY_RECORD_TEXT, string) == 0,
                    "the reader gives a line back changed");
    }
    fuzz::check(GetString(string) == -1, "the reader finds more records than lines");
    StoryFileClose();
    return 0;
}
