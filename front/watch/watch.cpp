// The watch of a story's folder (storyplay --watch): inotify on the folder,
// looked at from an event of the machine's queue every 20 ms of virtual time,
// storycomp run for a changed script, and the reload key given at a prompt.
#include "front/watch/watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "front/reader/reader.h"
#include "pc/dos.h"
#include "pc/machine.h"

extern char **environ;

namespace pc::front {
namespace {

constexpr uint64_t kPoll = 1193182 / 50; // 20 ms of virtual time
constexpr uint16_t kWordReload = 0x1312; // Ctrl+R

struct Watch {
    int fd = -1;
    std::string story;
    bool reload_due = false;
};
Watch watch;

bool ends_with(const std::string &name, const char *ext) {
    const size_t n = std::strlen(ext);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

// A file of the current folder spelt `name` in any case.
bool folder_has(const std::string &name) {
    DIR *dir = opendir(".");
    if (dir == nullptr) return false;
    bool found = false;
    for (dirent *e = readdir(dir); e != nullptr && !found; e = readdir(dir))
        found = strcasecmp(e->d_name, name.c_str()) == 0;
    closedir(dir);
    return found;
}

// storycomp beside the program (the build's bin/, /usr/bin), else on PATH.
std::string storycomp_path() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string beside = self;
        beside = beside.substr(0, beside.rfind('/') + 1) + "storycomp";
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
    return "storycomp";
}

// Runs storycomp on the script `stem`.txt: its messages to stderr, as it
// says them. Returns whether it compiled; `warnings` counts its warnings.
bool compile(const std::string &stem, int &warnings) {
    warnings = 0;
    int pipefd[2];
    if (pipe(pipefd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addclose(&actions, pipefd[1]);
    const std::string program = storycomp_path();
    std::string quiet = "--quiet", name = stem;
    char *argv[] = {const_cast<char *>(program.c_str()), quiet.data(), name.data(), nullptr};
    pid_t pid;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    std::string said;
    char buf[4096];
    for (ssize_t got; (got = read(pipefd[0], buf, sizeof buf)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        said.append(buf, static_cast<size_t>(got));
    }
    close(pipefd[0]);
    if (spawned != 0) {
        std::fprintf(stderr, "storyplay: --watch: cannot run %s: %s\n", program.c_str(),
                     std::strerror(spawned));
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::fputs(said.c_str(), stderr);
    std::fflush(stderr);
    for (size_t at = said.find(": warning: "); at != std::string::npos;
         at = said.find(": warning: ", at + 1))
        warnings++;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What changed since the last look: the scripts to compile, and whether a
// picture or song did.
void changes(std::set<std::string> &scripts, bool &media) {
    alignas(inotify_event) char buf[8192];
    for (ssize_t got; (got = read(watch.fd, buf, sizeof buf)) > 0;) {
        for (char *p = buf; p < buf + got;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + e->len;
            if (e->len == 0) continue;
            const std::string name = e->name;
            if (ends_with(name, ".GDF") || ends_with(name, ".PAL") || ends_with(name, ".MID")) {
                media = true;
            } else if (ends_with(name, ".txt") && name.size() <= 12) {
                const std::string stem = name.substr(0, name.size() - 4);
                // The story's own script, or one of a story it can jump to.
                if (strcasecmp(stem.c_str(), watch.story.c_str()) == 0 || folder_has(stem + ".str"))
                    scripts.insert(stem);
            }
        }
    }
}

void look() {
    std::set<std::string> scripts;
    bool media = false;
    changes(scripts, media);
    if (!scripts.empty()) {
        int total = 0;
        bool all = true;
        for (const std::string &stem : scripts) {
            int warnings = 0;
            all = compile(stem, warnings) && all;
            total += warnings;
        }
        if (all) watch.reload_due = true;
        // The corner's words are Korean, as the rest of the indicator's.
        reader().flash(!all        ? "컴파일 안 됨"
                       : total > 0 ? "경고 " + std::to_string(total) + "개"
                                   : "다시 읽음");
    } else if (media) {
        watch.reload_due = true;
        reader().flash("다시 읽음");
    }
    // The story takes the key at a page or a menu, where a key waits for it.
    if (watch.reload_due && pc::prompt_hint().kind != PROMPT_NONE && pc::keys_waiting() == 0) {
        pc::push_key(kWordReload);
        watch.reload_due = false;
    }
    pc::schedule(pc::now() + kPoll, look, false);
}

} // namespace

void watch_story(const char *story) {
    if (watch.fd >= 0) return;
    watch.story = story;
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd < 0 || inotify_add_watch(watch.fd, ".", IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        std::fprintf(stderr, "storyplay: --watch: cannot watch this folder: %s\n",
                     std::strerror(errno));
        return;
    }
    pc::schedule(pc::now() + kPoll, look, false);
}

} // namespace pc::front
