// The script as the editor holds it: lines and positions, words, labels and
// the folder's files, for the language server's answers.
#include "compiler/lspscript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "compiler/blocks.h"
#include "compiler/check.h"
#include "compiler/labels.h"

// Text that ends in a newline gives a last, empty line, and empty text gives one empty line, so
// the result has at least one element: "a\nb\n" becomes "a", "b" and "".
std::vector<std::string> ScriptLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return lines;
}

// Bytes of the UTF-8 sequence that starts with `b` (1 for a stray byte).
static size_t SequenceLength(unsigned char b) {
    return b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
}

// Walks column - 1 characters from the start, so column 1 or less gives 0. Without utf8, a byte of
// 0x80 or more takes the next one with it: in a line of bytes B0 A1 41, column 2 is offset 2, the
// 41.
size_t ColumnByte(const std::string &line, long column, int utf8) {
    size_t i = 0;
    for (long k = 1; k < column && i < line.size(); k++) {
        unsigned char b = (unsigned char)line[i];
        if (utf8)
            i += SequenceLength(b);
        else
            i += b >= 0x80 && i + 1 < line.size() ? 2 : 1;
    }
    // A sequence cut short by the end of the line can carry i past it.
    return std::min(i, line.size());
}

// A character of four bytes lies outside the basic plane and takes a surrogate pair, hence two
// units. An offset inside a character counts that character whole.
long Utf16Of(const std::string &line, size_t offset) {
    long units = 0;
    for (size_t i = 0; i < offset && i < line.size();) {
        size_t n = SequenceLength((unsigned char)line[i]);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

// A position between the two halves of a surrogate pair gives the byte after the character, since
// u steps over both at once.
size_t ByteOfUtf16(const std::string &line, long units) {
    size_t i = 0;
    for (long u = 0; u < units && i < line.size();) {
        size_t n = SequenceLength((unsigned char)line[i]);
        u += n == 4 ? 2 : 1;
        i += n;
    }
    return std::min(i, line.size());
}

// Only blanks before `offset` count, so an offset on a blank still belongs to the word it ends: in
// "M 3", offset 1 gives word 1 (0 to 1) and offset 2 gives word 2 (2 to 3). Two blanks in a row
// enclose an empty word, which has a number of its own.
ScriptWord WordAt(const std::string &line, size_t offset) {
    ScriptWord w = {1, 0, 0};
    for (size_t i = 0; i < offset && i < line.size(); i++)
        if (line[i] == ' ') {
            w.number++;
            w.start = i + 1;
        }
    w.end = line.find(' ', w.start);
    if (w.end == std::string::npos) w.end = line.size();
    return w;
}

std::string WordOf(const std::string &line, int number) {
    size_t at = 0;
    for (int k = 1; k < number; k++) {
        at = line.find(' ', at);
        if (at == std::string::npos) return "";
        at++;
    }
    size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The number of lines a command reads as its text (or frames), as the
// player reads them: the count of PS, TS and M (or the lines of their block),
// three frames for TAS.
static long LinesRead(const std::vector<std::string> &lines, size_t i) {
    const std::string &line = lines[i];
    // ScriptLines took the newline off; the lookups are given the line as a record that ends with
    // one.
    std::string record = line + "\n";
    if (BlockHead(record.c_str())) {
        // A block without a count: the lines up to a blank one, which goes with it.
        size_t j = i + 1;
        while (j < lines.size() && !lines[j].empty())
            j++;
        return (long)(j - i);
    }
    int16_t s = FindSignature(record.c_str());
    if (s < 0) return 0;
    const SIGNATURE_t *sig = &SIGNATURES[s];
    if (sig->reads == 3) return 3;
    // A missing count or one that is no number gives 0, and a negative one is raised to 0, so the
    // caller never steps backwards.
    if (sig->reads == 1) return std::max(0L, atol(WordOf(line, 2).c_str()));
    return 0;
}

std::vector<std::string> ScriptLabels(const std::vector<std::string> &lines) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &l = lines[i];
        long read = LinesRead(lines, i);
        if (read > 0) {
            // Lands on the last line read; the loop's own i++ then goes to the one after it.
            i += (size_t)read;
            continue;
        }
        std::string record = l + "\n";
        // Commands that read no lines get this far, so they are ruled out here by their signature.
        if (l.empty() || l.find(' ') != std::string::npos || FindSignature(record.c_str()) >= 0)
            continue;
        if (std::find(labels.begin(), labels.end(), l) == labels.end()) labels.push_back(l);
    }
    return labels;
}

long LabelLine(const std::vector<std::string> &lines, const std::string &label) {
    // The player's own rule, as the jump checks apply it.
    LABELS_t *x = LabelsNew(1);
    if (x == NULL) return -1;
    long k = LabelsAdd(x, 0, label.c_str());
    long at = -1;
    if (k >= 0) {
        for (size_t j = 0; j < lines.size(); j++) {
            // The cut comes after the newline is added, so a line that is too long loses its
            // newline as well as its tail.
            std::string text = (lines[j] + "\n").substr(0, STORY_RECORD_TEXT);
            LabelsLook(x, 0, text.c_str(), (long)j);
        }
        // Asked only after every line has been looked at: a label on its own line wins over a
        // landing, even one that comes earlier.
        at = LabelsLine(x, k);
        if (at < 0) at = LabelsLanding(x, k);
    }
    LabelsFree(x);
    return at;
}

// The regular files of `folder`, sorted by name.
static std::vector<std::string> RegularFiles(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == NULL) return names;
    for (struct dirent *e = readdir(dir); e != NULL; e = readdir(dir)) {
        struct stat st;
        std::string path = folder + "/" + e->d_name;
        // lstat does not follow symbolic links, so a link is left out even when it points to a
        // regular file.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(e->d_name);
    }
    closedir(dir);
    // readdir promises no order; FolderFile relies on this one to choose the same file each time.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FolderFiles(const std::string &folder, const char *ext) {
    std::vector<std::string> found;
    size_t elen = strlen(ext);
    for (const std::string &name : RegularFiles(folder)) {
        size_t dot = name.rfind('.');
        // The last dot counts, with one to eight bytes before it: "STORY.TXT" has its dot at 5 and
        // 9 - 5 - 1 = 3 bytes of extension.
        if (dot == std::string::npos || dot == 0 || dot > 8 || name.size() - dot - 1 != elen)
            continue;
        if (strcasecmp(name.c_str() + dot + 1, ext) == 0) found.push_back(name);
    }
    return found;
}

std::string FolderFile(const std::string &folder, const std::string &name) {
    std::string match;
    // A match in another case is only remembered, as the exact spelling may still follow:
    // "STORY.TXT" sorts before "story.txt". Among several such matches the first in order is kept.
    for (const std::string &f : RegularFiles(folder)) {
        if (f == name) return f;
        if (match.empty() && strcasecmp(f.c_str(), name.c_str()) == 0) match = f;
    }
    return match;
}

// The bytes come back as stored, with no conversion of encoding or line ends. A caller cannot tell
// an empty file from one that is not there.
std::string ReadScript(const std::string &folder, const std::string &name) {
    std::string file = FolderFile(folder, name);
    if (file.empty()) return "";
    FILE *fp = fopen((folder + "/" + file).c_str(), "rb");
    if (fp == NULL) return "";
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    fclose(fp);
    return text;
}
