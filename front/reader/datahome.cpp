/*
 * Works out which folder under the reader's data home belongs to a story folder, makes it, and
 * hands it to programs for their files. The path runs from the current folder through data_home
 * and story_data_folder, which only build strings, to make_data_folder, which touches the disk. An
 * empty string means there is no folder, and each step passes it on. set_data_home has to come
 * before the calls it should affect.
 */
#include "front/reader/datahome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/dos.h"

namespace pc::front {
namespace {

constexpr size_t kNameMost = 32;

// FNV-1a, 64 bits: the same path gives the same folder on every run.
uint64_t path_hash(const std::string &s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string current_folder() {
    std::vector<char> buf(4096);
    return getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

std::string home_given;

} // namespace

void set_data_home(const std::string &folder) {
    home_given = folder;
}

std::string data_home() {
    if (!home_given.empty()) return home_given;
    const char *data = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over, here and for HOME, so the result does not depend on the
    // current folder.
    if (data && data[0] == '/') return std::string(data) + "/quonfield-story-kit";
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    return std::string(home) + "/.local/share/quonfield-story-kit";
}

std::string story_data_folder(const std::string &folder) {
    const std::string home = data_home();
    if (home.empty() || folder.empty()) return "";
    std::string last = folder.substr(folder.find_last_of('/') + 1), name;
    for (char c : last) {
        if (name.size() == kNameMost) break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    // The name is empty when the path ends in '/'. A leading dot would hide the folder: ".tale"
    // becomes "_.tale".
    if (name.empty() || name[0] == '.') name = "_" + name;
    char hash[17];
    // The whole path is hashed, so "/a/tale" and "/b/tale" differ though both are named "tale".
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(path_hash(folder)));
    return home + "/stories/" + name + "-" + hash;
}

bool make_data_folder(const std::string &path, std::string &error) {
    // Starting at 1 skips the root's slash. "/a/b" tries "/a", then "/a/b", since mkdir makes one
    // level at a time.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = _("cannot make ") + part + ": " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST is also what a plain file gives, so the end result is checked. lstat does not follow
    // a link standing at the path itself.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + _(" is not a folder");
        return false;
    }
    return true;
}

void keep_files_aside_if_read_only(const char *program) {
    if (access(".", W_OK) == 0) return;
    const std::string folder = story_data_folder(current_folder());
    std::string error = _("no folder of the reader's data (set HOME or XDG_DATA_HOME)");
    if (!folder.empty() && make_data_folder(folder, error) && dos_keep_files(folder.c_str()) == 0)
        return;
    if (error.empty()) error = std::strerror(errno);
    std::fprintf(stderr, _("%s: this folder cannot be written, and %s\n"), program, error.c_str());
}

std::string read_pages_path(const char *program) {
    const std::string folder = story_data_folder(current_folder());
    std::string error;
    if (folder.empty()) return "";
    if (!make_data_folder(folder, error)) {
        std::fprintf(stderr, _("%s: the pages read are not kept: %s\n"), program, error.c_str());
        return "";
    }
    return folder + "/read";
}

} // namespace pc::front
