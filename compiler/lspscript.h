// A script as the editor holds it (UTF-8 text, positions in UTF-16 units)
// and what the language server reads from it: lines, words, labels, the
// files and stories of its folder.
#pragma once

#include <string>
#include <vector>

// The lines of `text`, each without its LF (and a CR before it).
std::vector<std::string> ScriptLines(const std::string &text);

// The byte offset in `line` of storycomp's character column `column` (from 1):
// in a script compiled with --utf8 a column counts characters, else bytes as
// the player draws them (one of 0x80 or more with the byte after it).
size_t ColumnByte(const std::string &line, long column, int utf8);
// The editor's position (UTF-16 units) of byte `offset` of `line`, and back.
long Utf16Of(const std::string &line, size_t offset);
size_t ByteOfUtf16(const std::string &line, long units);

// A word of a line: its number (the command word is 1, as the player counts
// words between single blanks) and where it starts and ends.
struct ScriptWord {
    int number;
    size_t start, end;
};
// The word that byte `offset` of `line` is in or just after.
ScriptWord WordAt(const std::string &line, size_t offset);
// Word `number` of `line`, empty when it has none.
std::string WordOf(const std::string &line, int number);

// The labels of a script: lines of one word that are no command and not read
// as text by the command before them.
std::vector<std::string> ScriptLabels(const std::vector<std::string> &lines);
// The line a jump to `label` means: the label on a line of its own (the same
// letters, else in another case), else the line after which the player goes
// on (the first that begins with the label less its last character, as the
// player compares); -1 when there is none. Lines beyond 80 bytes are compared
// as the player reads them, cut there.
long LabelLine(const std::vector<std::string> &lines, const std::string &label);

// Files of `folder` as the player names them, sorted: those with extension
// `ext` (any case, without the dot), at most 8.3.
std::vector<std::string> FolderFiles(const std::string &folder, const char *ext);
// The file of `folder` that the player opens for `name` (any case): its
// spelling, or empty when there is none.
std::string FolderFile(const std::string &folder, const std::string &name);
// The text of a script of `folder`, empty when it does not open.
std::string ReadScript(const std::string &folder, const std::string &name);
