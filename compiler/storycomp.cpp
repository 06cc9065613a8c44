// storycomp NAME: compiles the story script NAME.txt into the story file
// NAME.str, echoing the script on standard output as it goes.
//
// The story file is written beside the script under a temporary name and
// renamed at the end, so a failed run leaves no half-written NAME.str behind
// (and an older NAME.str stays as it was).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/compile.h"
#include "compiler/johab.h"
#include "pc/dos.h"

#ifndef QSK_VERSION
#define QSK_VERSION "0"
#endif

static const char USAGE[] = "usage: storycomp [--utf8] NAME\n";

static void Help(void) {
    printf("%s", USAGE);
    printf("Compiles the story script NAME.txt into the story file NAME.str, both in the\n"
           "current folder, and echoes the script on standard output.\n"
           "NAME is the script's name without .txt, at most 8 characters.\n"
           "\n"
           "  --utf8     the script is UTF-8; it is stored in Johab\n"
           "  --help     print the usage and these options\n"
           "  --version  print the version\n"
           "\n"
           "Warnings (NAME.txt:LINE: warning: ...) point at lines the player will not\n"
           "read as written; they do not change the story file.\n"
           "Exit status: 0 compiled, 1 nothing written (the message says why).\n");
}

static int UsageError(const char *what, const char *arg) {
    fprintf(stderr, "storycomp: %s%s\n%s", what, arg, USAGE);
    return 1;
}

static const char *Reason(int err) {
    return err != 0 ? strerror(err) : "unknown error";
}

// The name to give the story file. The player opens names without regard to
// case (the exact spelling if it exists, else the first match in byte order),
// so an older story file spelt differently is the one to replace: a second
// file beside it would not be the one the player reads.
static void StoryTarget(const char *STR, char *target, size_t size) {
    snprintf(target, size, "%s", STR);
    DIR *dir = opendir(".");
    if (dir == NULL) return;
    int found = 0;
    for (struct dirent *e = readdir(dir); e != NULL; e = readdir(dir)) {
        if (strcmp(e->d_name, STR) == 0) {
            snprintf(target, size, "%s", STR);
            break;
        }
        if (strcasecmp(e->d_name, STR) == 0 && (!found || strcmp(e->d_name, target) < 0)) {
            snprintf(target, size, "%s", e->d_name);
            found = 1;
        }
    }
    closedir(dir);
}

// The temporary story file beside the script, with the permissions a new file
// would get. NULL (errno set) when it cannot be created.
static FILE *CreateTemporary(char *tmpname) {
    int fd = mkstemp(tmpname);
    if (fd < 0) return NULL;
    mode_t mask = umask(0);
    umask(mask);
    // Should this fail the file merely stays private to its owner.
    int chmodded = fchmod(fd, 0666 & ~mask);
    (void)chmodded;
    FILE *out = fdopen(fd, "wb");
    if (out == NULL) {
        int err = errno;
        close(fd);
        remove(tmpname);
        errno = err;
    }
    return out;
}

// Johab script: each piece that fgets delivers becomes a record.
// Returns 1, or -1 after a message.
static int CompileJohab(COMPILE_t *c, FILE *in) {
    char STRING[STRING_SIZE];

    memset(STRING, 0, sizeof STRING);
    while (fgets(STRING, STRING_SIZE, in) != NULL) {
        printf("%s", STRING);
        if (CompilePiece(c, STRING) < 0) {
            fprintf(stderr, "storycomp: cannot write %s: %s\n", c->strname, Reason(errno));
            return -1;
        }
    }
    if (ferror(in)) {
        fprintf(stderr, "storycomp: cannot read %s: %s\n", c->txtname, Reason(errno));
        return -1;
    }
    return 1;
}

// UTF-8 script: each line is converted to Johab and cut into the pieces that
// fgets would have delivered from a Johab script with the same text, so the
// story file is the one that script gives. Returns 1, or -1 after a message.
static int CompileUtf8(COMPILE_t *c, FILE *in) {
    char STRING[STRING_SIZE];
    char *line = NULL, *johab = NULL;
    size_t cap = 0;
    ssize_t n;
    long lineno = 0;
    int result = 1;

    while (result > 0 && (n = getline(&line, &cap, in)) >= 0) {
        const char *src = line;
        size_t srclen = (size_t)n;
        JOHABERROR_t bad;

        lineno++;
        // A byte-order mark some editors put first is no part of the text.
        if (lineno == 1 && srclen >= 3 && memcmp(src, "\xEF\xBB\xBF", 3) == 0) {
            src += 3;
            srclen -= 3;
        }
        printf("%s", src);

        char *grown = (char *)realloc(johab, srclen + 1);
        if (grown == NULL) {
            fprintf(stderr, "storycomp: out of memory at %s:%ld\n", c->txtname, lineno);
            result = -1;
            break;
        }
        johab = grown;
        long len = Utf8ToJohab(src, srclen, johab, &bad);
        if (len < 0) {
            if (bad.code >= 0)
                fprintf(stderr,
                        "%s:%ld: error: U+%04lX at column %ld (counted in characters from 1) "
                        "has no Johab code; no story file written\n",
                        c->txtname, lineno, bad.code, bad.column);
            else
                fprintf(stderr,
                        "%s:%ld: error: the bytes at column %ld (counted in characters from 1) "
                        "are not UTF-8; no story file written\n",
                        c->txtname, lineno, bad.column);
            result = -1;
            break;
        }
        for (long off = 0; off < len;) {
            long k = len - off < STRING_SIZE - 1 ? len - off : STRING_SIZE - 1;
            memcpy(STRING, johab + off, (size_t)k);
            STRING[k] = '\0';
            off += k;
            if (CompilePiece(c, STRING) < 0) {
                fprintf(stderr, "storycomp: cannot write %s: %s\n", c->strname, Reason(errno));
                result = -1;
                break;
            }
        }
    }
    if (result > 0 && ferror(in)) {
        fprintf(stderr, "storycomp: cannot read %s: %s\n", c->txtname, Reason(errno));
        result = -1;
    }
    free(line);
    free(johab);
    return result;
}

int main(int argc, char *argv[]) {
    const char *name = NULL;
    int utf8 = 0, options = 1;
    char TXT[13], STR[13];

    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (options && strcmp(a, "--") == 0) {
            options = 0;
        } else if (options && strcmp(a, "--help") == 0) {
            Help();
            return 0;
        } else if (options && strcmp(a, "--version") == 0) {
            printf("storycomp (Quonfield Story Kit) %s\n", QSK_VERSION);
            return 0;
        } else if (options && strcmp(a, "--utf8") == 0) {
            utf8 = 1;
        } else if (options && a[0] == '-' && a[1] != '\0') {
            return UsageError("unknown option ", a);
        } else if (name != NULL) {
            return UsageError("more than one NAME: ", a);
        } else {
            name = a;
        }
    }
    if (name == NULL || name[0] == '\0')
        return UsageError("missing NAME, the script's name without .txt", "");
    if (strlen(name) > 8) {
        size_t len = strlen(name);
        int txt = len > 4 && strcasecmp(name + len - 4, ".txt") == 0;
        fprintf(stderr, "storycomp: NAME \"%s\" has more than 8 characters%s\n%s", name,
                txt ? " (give it without .txt)" : "", USAGE);
        return 1;
    }
    snprintf(TXT, sizeof TXT, "%s.txt", name);
    snprintf(STR, sizeof STR, "%s.str", name);

    if (utf8 && JohabOpen() < 0) {
        fprintf(stderr, "storycomp: the C library cannot convert UTF-8 to Johab\n");
        return 1;
    }
    FILE *in = dos_fopen(TXT, "rt");
    if (in == NULL) {
        int err = errno;
        size_t len = strlen(name);
        int txt = len > 4 && strcasecmp(name + len - 4, ".txt") == 0;
        fprintf(stderr, "storycomp: cannot open %s: %s%s\n", TXT, Reason(err),
                txt ? " (give NAME without .txt)" : "");
        JohabClose();
        return 1;
    }

    char target[300], tmpname[310];
    StoryTarget(STR, target, sizeof target);
    snprintf(tmpname, sizeof tmpname, "%s.XXXXXX", target);
    FILE *out = CreateTemporary(tmpname);
    if (out == NULL) {
        fprintf(stderr, "storycomp: cannot create %s: %s\n", STR, Reason(errno));
        fclose(in);
        JohabClose();
        return 1;
    }

    COMPILE_t c;
    CompileStart(&c, out, TXT, STR);
    int result = WriteHeader(&c);
    if (result < 0)
        fprintf(stderr, "storycomp: cannot write %s: %s\n", STR, Reason(errno));
    else
        result = utf8 ? CompileUtf8(&c, in) : CompileJohab(&c, in);
    fflush(stdout);
    fclose(in);
    JohabClose();

    // Buffered bytes may only fail to reach the disk now.
    if (fclose(out) != 0 && result > 0) {
        fprintf(stderr, "storycomp: cannot write %s: %s\n", STR, Reason(errno));
        result = -1;
    }
    if (result > 0 && rename(tmpname, target) != 0) {
        fprintf(stderr, "storycomp: cannot write %s: %s\n", STR, Reason(errno));
        result = -1;
    }
    if (result < 0) {
        remove(tmpname);
        return 1;
    }
    return 0;
}
