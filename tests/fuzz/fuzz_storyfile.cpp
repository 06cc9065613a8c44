// The player's story-file reader on arbitrary story files: every record is
// read, unshifted and cut into its command word and operands as the main
// loop and the handlers do.
//
// Input: the story file's bytes.
//
// Checked: every record and word fits the 81-byte buffers (the sanitizers
// watch the copies themselves), the reader ends at the end of the file and
// not before its last record, and the file is closed again.
#include <cstdint>
#include <cstring>

#include "story/storyfile.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("S.str", data, size);

    int exited = fuzz::run_program([&] {
        // A GT operand still carries the blank that ends it.
        fuzz::check(StoryFileOpen(size % 2 ? "S " : "s") == 1, "the story file does not open");
        char string[STORY_STRING_SIZE], command[STORY_STRING_SIZE], option[STORY_STRING_SIZE];
        size_t records = 0;
        // Each record takes at least its length byte.
        const size_t most = size > STORY_HEADER_SIZE + 1 ? size - STORY_HEADER_SIZE - 1 : 0;
        while (GetString(string) == 1) {
            fuzz::check(++records <= most, "more records than the file has bytes");
            fuzz::check(std::strlen(string) <= STORY_RECORD_TEXT, "a record overran its buffer");
            GetCommand(string, command);
            fuzz::check(std::strlen(command) <= STORY_RECORD_TEXT, "a command word overran");
            for (int num = 0; num <= 6; num++) {
                GetOption(string, option, num);
                fuzz::check(std::strlen(option) <= STORY_RECORD_TEXT, "an operand overran");
                if (num >= 2 && option[0] != '\0')
                    fuzz::check(std::strstr(string, option) != nullptr,
                                "an operand that is not in its record");
            }
        }
        fuzz::check(string[0] == '\0', "the end of the file left text behind");
        StoryFileClose();
        fuzz::check(stream == nullptr, "the story file stays open");
        fuzz::check(GetString(string) == -1, "a closed story file still gives records");
    });
    fuzz::check(exited < 0, "the reader called exit");
    return 0;
}
