// storycomp NAME: compiles the story script NAME.txt into the story file
// NAME.str, echoing the script on standard output as it goes.
//
// The story file is written beside the script under a temporary name and
// renamed at the end, so a failed run leaves no half-written NAME.str behind
// (and an older NAME.str stays as it was).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/check.h"
#include "compiler/compile.h"
#include "compiler/encoding.h"
#include "compiler/johab.h"
#include "compiler/jsonreport.h"
#include "compiler/lsp.h"
#include "compiler/script.h"
#include "compiler/warnings.h"
#include "pc/dos.h"

#ifndef QSK_VERSION
#define QSK_VERSION "0"
#endif

static const char USAGE[] =
    N_("usage: storycomp [--utf8 | --cp949 | --johab] [--check] [--werror] [--quiet]\n"
       "                 [-Wno-KIND]... [--format=text|json] NAME | --lsp\n");

// The kinds of warnings, for the help and for a kind that is none: eight a
// line, each line after `indent`.
static void Kinds(FILE *to, const char *indent) {
    for (int k = 0; k < W_KINDS; k++) {
        if (k > 0) fprintf(to, k % 8 == 0 ? ",\n" : ", ");
        if (k % 8 == 0) fprintf(to, "%s", indent);
        fprintf(to, "%s", WARNING_KINDS[k]);
    }
    fprintf(to, "\n");
}

static void Help(void) {
    printf("%s", _(USAGE));
    printf(
        "%s",
        _("Compiles the story script NAME.txt into the story file NAME.str, both in the\n"
          "current folder, and echoes the script on standard output.\n"
          "NAME is the script's name without .txt, at most 8 characters.\n"
          "\n"
          "  --utf8     the script is UTF-8; it is stored in Johab\n"
          "  --cp949    the script is CP949 (EUC-KR); it is stored in Johab\n"
          "  --johab    the script is Johab; its bytes are stored as they are\n"
          "             (without one of these three, storycomp tells the encoding from\n"
          "             the text and says on stderr which it took)\n"
          "  --check    check the script only; NAME.str is not written\n"
          "  --werror   exit status 1 when there was a warning (NAME.str is still written)\n"
          "  --format=json  no echo; the warnings (and an error that stops the compile)\n"
          "             as one JSON object on standard output, for other tools\n"
          "  --lsp      serve the checks to an editor: a language server on standard\n"
          "             input and output (diagnostics, go to a jump's label, hover, completion)\n"
          "  --quiet    do not echo the script on standard output\n"
          "  -Wno-KIND  leave the warnings of KIND unsaid (each warning ends with its\n"
          "             kind, [-WKIND]); the kinds are listed below\n"
          "  -h, --help print the usage and these options\n"
          "  --version  print the version\n"
          "\n"
          "Warnings (NAME.txt:LINE:COLUMN: warning: ..., COLUMN counted in characters\n"
          "from 1) tell what the player will do with a line that is likely a mistake,\n"
          "and how to mend it; they never change the story file. The files the story\n"
          "names are looked for beside the script.\n"
          "\n"
          "The kinds of warnings:\n"));
    Kinds(stdout, "");
    printf("\n%s", _("Exit status: 0 compiled (or checked), 1 nothing written (the message says\n"
                     "why) or a warning under --werror, 2 a bad option or argument; under --lsp,\n"
                     "0 when the editor asked for a shutdown before it said exit, else 1.\n"));
}

static int UsageError(const char *what, const char *arg) {
    fprintf(stderr, "storycomp: %s%s\n%s", what, arg, _(USAGE));
    return 2;
}

// 1 when NAME was given with the script's .txt, which storycomp adds itself.
static int EndsInTxt(const char *name) {
    size_t len = strlen(name);
    return len > 4 && strcasecmp(name + len - 4, ".txt") == 0;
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
    dos_temp_add(tmpname);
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
        dos_temp_drop(tmpname);
        errno = err;
    }
    return out;
}

int main(int argc, char *argv[]) {
    dos_messages_start();
    dos_guard_files();
    // The echo is for the author to watch; a reader that goes away (a pipe
    // into head) must not end the compile.
    signal(SIGPIPE, SIG_IGN);
    const char *name = NULL;
    unsigned long silenced = 0;
    int encoding = ENC_AUTO, check = 0, werror = 0, json = 0, quiet = 0, options = 1;
    char TXT[13], STR[13];

    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (options && strcmp(a, "--") == 0) {
            options = 0;
        } else if (options && (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0)) {
            Help();
            return 0;
        } else if (options && strcmp(a, "--version") == 0) {
            printf("storycomp (Quonfield Story Kit) %s\n", QSK_VERSION);
            return 0;
        } else if (options && (strcmp(a, "--utf8") == 0 || strcmp(a, "--cp949") == 0 ||
                               strcmp(a, "--johab") == 0)) {
            int e = a[2] == 'u' ? ENC_UTF8 : a[2] == 'c' ? ENC_CP949 : ENC_JOHAB;
            if (encoding != ENC_AUTO && encoding != e)
                return UsageError(_("one encoding at most: --utf8, --cp949 or --johab, not "), a);
            encoding = e;
        } else if (options && strcmp(a, "--check") == 0) {
            check = 1;
        } else if (options && strcmp(a, "--werror") == 0) {
            werror = 1;
        } else if (options && strcmp(a, "--format=json") == 0) {
            json = 1;
        } else if (options && strcmp(a, "--format=text") == 0) {
            json = 0;
        } else if (options && strncmp(a, "--format", 8) == 0) {
            return UsageError(_("--format is text or json: "), a);
        } else if (options && strcmp(a, "--quiet") == 0) {
            quiet = 1;
        } else if (options && strncmp(a, "-Wno-", 5) == 0) {
            int kind = WarningKind(a + 5);
            if (kind < 0) {
                fprintf(stderr, _("storycomp: no kind of warning is called %s; the kinds are:\n"),
                        a + 5);
                Kinds(stderr, "  ");
                fprintf(stderr, "%s", _(USAGE));
                return 2;
            }
            silenced |= 1ul << kind;
        } else if (options && strcmp(a, "--lsp") == 0) {
            if (argc != 2) return UsageError(_("--lsp takes no NAME nor other options"), "");
            return LspServe(stdin, stdout);
        } else if (options && a[0] == '-' && a[1] != '\0') {
            return UsageError(_("unknown option "), a);
        } else if (name != NULL) {
            return UsageError(_("more than one NAME: "), a);
        } else {
            name = a;
        }
    }
    if (name == NULL || name[0] == '\0')
        return UsageError(_("missing NAME, the script's name without .txt"), "");
    if (strlen(name) > 8) {
        fprintf(stderr, _("storycomp: NAME \"%s\" has more than 8 characters%s\n"), name,
                EndsInTxt(name) ? _(" (give it without .txt)") : "");
        fputs(_(USAGE), stderr);
        return 2;
    }
    snprintf(TXT, sizeof TXT, "%s.txt", name);
    snprintf(STR, sizeof STR, "%s.str", name);

    if ((encoding == ENC_UTF8 || encoding == ENC_CP949) && JohabOpen() < 0) {
        fprintf(stderr, "%s", _("storycomp: the C library cannot convert UTF-8 to Johab\n"));
        return 1;
    }
    FILE *in = dos_fopen(TXT, "rt");
    if (in == NULL) {
        int err = errno;
        fprintf(stderr, _("storycomp: cannot open %s: %s%s\n"), TXT, Reason(err),
                EndsInTxt(name) ? _(" (give NAME without .txt)") : "");
        JohabClose();
        return 1;
    }

    char target[300], tmpname[310];
    FILE *out = NULL;
    if (!check) {
        StoryTarget(STR, target, sizeof target);
        snprintf(tmpname, sizeof tmpname, "%s.XXXXXX", target);
        out = CreateTemporary(tmpname);
        if (out == NULL) {
            fprintf(stderr, _("storycomp: cannot create %s: %s\n"), STR, Reason(errno));
            fclose(in);
            JohabClose();
            return 1;
        }
    }

    COMPILE_t c;
    CompileStart(&c, out, TXT, STR);
    c.encoding = encoding;
    c.silenced = silenced;
    int result = WriteHeader(&c);
    if (result < 0)
        fprintf(stderr, _("storycomp: cannot write %s: %s\n"), STR, Reason(errno));
    else
        result = CompileScript(&c, in, json || quiet ? ECHO_FAILURES : ECHO_SCRIPT | ECHO_FAILURES);
    fflush(stdout);
    fclose(in);

    if (out != NULL) {
        // Buffered bytes may only fail to reach the disk now.
        if (fclose(out) != 0 && result > 0) {
            fprintf(stderr, _("storycomp: cannot write %s: %s\n"), STR, Reason(errno));
            result = -1;
        }
        if (result > 0 && rename(tmpname, target) != 0) {
            fprintf(stderr, _("storycomp: cannot write %s: %s\n"), STR, Reason(errno));
            result = -1;
        }
        if (result < 0) remove(tmpname);
        dos_temp_drop(tmpname);
    }
    c.out = NULL;
    // A story that was not compiled in full is not checked either.
    if (result < 0) c.msg = NULL;
    long warnings;
    if (json) {
        if (result > 0) CheckStory(&c);
        SortWarnings(&c);
        PrintJsonReport(&c, result > 0, result > 0 && !check ? target : NULL, stdout);
        warnings = c.nwarnings + c.nomemory;
        DropWarnings(&c);
        ReleaseRecords(&c);
    } else {
        warnings = CompileFinish(&c);
    }
    JohabClose();
    EncodingClose();
    if (result < 0) return 1;
    return werror && warnings > 0 ? 1 : 0;
}
