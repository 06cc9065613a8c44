/*
 * Builds story files in memory, takes them apart again and runs programs in a folder, so that
 * tests can compare what storycomp wrote byte for byte. story_file joins the header and
 * length-prefixed records passed through shift; parse_story walks the same layout and undoes the
 * shift with unshift. pieces cuts a script into the records such a file should hold, so its result
 * can be fed to story_file or compared with a parse.
 */
#include "story_util.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "story/storyfile.h"

namespace storytest {

void write_file(const std::string &path, const std::string &bytes) {
    if (!support::write_file(path, bytes)) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string &path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string &path) {
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr) return names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string shift(const std::string &text) {
    std::string s = text;
    for (char &c : s)
        c = static_cast<char>(static_cast<uint8_t>(c) + STORY_SHIFT);
    return s;
}

std::string unshift(const std::string &text) {
    std::string s = text;
    for (char &c : s)
        c = static_cast<char>(static_cast<uint8_t>(c) - STORY_SHIFT);
    return s;
}

std::string story_header() {
    return std::string("Quonfield Story Data File\0\x1A", 27);
}

std::string story_file(const std::vector<std::string> &texts) {
    std::string f = story_header();
    for (const std::string &t : texts) {
        // The length is one byte, so a text may have at most 255 bytes; pieces stays within that
        // by cutting at 254.
        f += static_cast<char>(static_cast<uint8_t>(t.size()));
        f += shift(t);
    }
    return f;
}

Parsed parse_story(const std::string &bytes) {
    Parsed p;
    if (bytes.compare(0, 27, story_header()) != 0) return p;
    size_t at = 27;
    while (at < bytes.size()) {
        size_t n = static_cast<uint8_t>(bytes[at]);
        // A record running past the end leaves ok false but keeps the records read before it.
        if (at + 1 + n > bytes.size()) return p;
        p.records.push_back(unshift(bytes.substr(at + 1, n)));
        at += 1 + n;
    }
    p.ok = true;
    return p;
}

std::string test_name(const std::string &what) {
    std::string n = what;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

ReaderHome::ReaderHome() {
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr)
        path_ = buf;
    else
        ADD_FAILURE() << "the current folder cannot be named";
}

ReaderHome::~ReaderHome() {
    StoryFileClose();
    if (!path_.empty()) {
        EXPECT_EQ(chdir(path_.c_str()), 0);
    }
}

std::vector<std::string> stderr_lines(const std::string &err) {
    std::vector<std::string> v;
    for (size_t at = 0; at < err.size();) {
        size_t nl = err.find('\n', at);
        // Without a final newline nl is npos and the length is huge, which substr cuts down to
        // what is left.
        v.push_back(err.substr(at, nl - at));
        at = nl == std::string::npos ? err.size() : nl + 1;
    }
    return v;
}

std::vector<std::string> pieces(const std::string &script) {
    std::vector<std::string> v;
    std::string piece;
    for (char ch : script) {
        piece += ch;
        // A newline counts towards the 254, so 600 letters and a newline give pieces of 254, 254
        // and 93 bytes.
        if (ch == '\n' || piece.size() == 254) {
            v.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) v.push_back(piece);
    return v;
}

RunResult run_program(const std::string &exe, const std::vector<std::string> &args,
                      const std::string &dir, long fsize_limit) {
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return support::run({.argv = argv, .dir = dir, .fsize_limit = fsize_limit});
}

} // namespace storytest
