// storyplay's command line: a story name as the player always took it, the
// path of a story file as a file manager gives it, or no argument in a folder
// that holds one story.
#include "player/storyarg.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"
#include "story/storyfile.h"

#define USAGE N_("usage: storyplay [platform options] [--load N] [NAME | FILE.str | FOLDER/]\n")
#define STORYFILES_LISTED 4

static const char EXT[] = ".str";

static int EndsInExt(const char *s) {
    size_t n = strlen(s), e = sizeof EXT - 1;
    return n >= e && strcasecmp(s + n - e, EXT) == 0;
}

static int Usage(const char *why) {
    fprintf(stderr, "storyplay: %s\n%s", _(why), _(USAGE));
    return 2;
}

// The name of a story (1 to STORYNAME_MAX characters, no blank: the reader
// ends a name at its first blank) into `name`: 0, or the exit status.
static int TakeName(const char *given, size_t len, char *name) {
    if (len == 0 || len > STORYNAME_MAX || memchr(given, ' ', len) != NULL) {
        fprintf(stderr,
                _("storyplay: the story name \"%.*s\" must have 1 to %d characters and no blank\n"),
                (int)len, given, STORYNAME_MAX);
        fputs(_(USAGE), stderr);
        return 2;
    }
    memcpy(name, given, len);
    name[len] = '\0';
    return 0;
}

static int ByName(const void *a, const void *b) {
    return strcmp((const char *)a, (const char *)b);
}

// The one story file of the current folder, when there is exactly one: its
// regular files named NAME.str (without regard to case) with a NAME the
// player can open.
static int OnlyStory(const char *folder, char *name) {
    char found[STORYFILES_LISTED][STORYNAME_MAX + sizeof EXT];
    int count = 0;
    DIR *dir = opendir(".");
    if (dir == NULL) {
        fprintf(stderr, _("storyplay: cannot read the folder %s: %s\n"), folder, strerror(errno));
        return 1;
    }
    for (struct dirent *e = readdir(dir); e != NULL; e = readdir(dir)) {
        size_t len = strlen(e->d_name);
        struct stat st;
        if (!EndsInExt(e->d_name) || len <= sizeof EXT - 1 ||
            len - (sizeof EXT - 1) > STORYNAME_MAX || strchr(e->d_name, ' ') != NULL)
            continue;
        if (lstat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (count < STORYFILES_LISTED) memcpy(found[count], e->d_name, len + 1); // len fits
        count++;
    }
    closedir(dir);
    if (count == 0) {
        fprintf(stderr, _("storyplay: no story file (NAME.str) in %s; name the story to play\n"),
                folder);
        fputs(_(USAGE), stderr);
        return 2;
    }
    if (count > 1) {
        // Listed in byte order, whatever order the folder keeps them in.
        qsort(found, count < STORYFILES_LISTED ? count : STORYFILES_LISTED, sizeof found[0],
              ByName);
        fprintf(stderr, _("storyplay: %d story files in %s:"), count, folder);
        for (int i = 0; i < count && i < STORYFILES_LISTED; i++)
            fprintf(stderr, " %s", found[i]);
        fprintf(stderr, _("%s; name the one to play\n"), count > STORYFILES_LISTED ? " ..." : "");
        fputs(_(USAGE), stderr);
        return 2;
    }
    return TakeName(found[0], strlen(found[0]) - (sizeof EXT - 1), name);
}

// Enters `folder` (of `len` bytes of a path): 0, or the exit status.
static int EnterFolder(const char *folder, size_t len) {
    char path[4096];
    if (len >= sizeof path) return Usage(N_("the path is too long"));
    memcpy(path, folder, len);
    path[len] = '\0';
    if (chdir(path) != 0) {
        fprintf(stderr, _("storyplay: cannot open the folder %s: %s\n"), path, strerror(errno));
        return 1;
    }
    return 0;
}

int FindStory(int argc, char *argv[], char *name) {
    if (argc > 2) return Usage(N_("one story at a time"));
    if (argc < 2) return OnlyStory(_("this folder"), name);

    const char *arg = argv[1];
    const char *slash = strrchr(arg, '/');
    const int given_with_ext = EndsInExt(arg);
    struct stat st;
    int status;
    if (slash == NULL && !given_with_ext && strcmp(arg, ".") != 0 && strcmp(arg, "..") != 0) {
        status = TakeName(arg, strlen(arg), name);
    } else if (stat(arg, &st) == 0 && S_ISDIR(st.st_mode)) {
        status = EnterFolder(arg, strlen(arg));
        if (status == 0) status = OnlyStory(arg, name);
        return status;
    } else {
        // A story file's path; "/NAME.str" lies in the root folder.
        status = slash == NULL ? 0 : EnterFolder(arg, slash == arg ? 1 : (size_t)(slash - arg));
        const char *base = slash != NULL ? slash + 1 : arg;
        size_t len = strlen(base);
        if (EndsInExt(base)) len -= sizeof EXT - 1;
        if (status == 0) status = TakeName(base, len, name);
    }
    if (status != 0) return status;
    if (StoryFileOpen(name) < 0) {
        fprintf(stderr, _("storyplay: cannot open the story file %s%s%s\n"), arg,
                given_with_ext ? "" : EXT,
                given_with_ext
                    ? _(" (give the story's name without .str, or the path of a story file)")
                    : "");
        return 1;
    }
    StoryFileClose();
    return 0;
}
