// Argument checks and whole-or-nothing output files of the image tools.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/toolio.h"

#include "pc/dos.h"

int checkname(const char *name) {
    size_t n = strlen(name);
    // The extension is the program's to add (TREE.pcx would open
    // TREE.pcx.pcx), and a DOS name has no folder in it.
    return n >= 1 && n <= 8 && strpbrk(name, "./\\") == NULL;
}

int getnumber(const char *text, long max, long *value) {
    long v = 0;
    if (*text == 0) return 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + (*p - '0');
        if (v > max) return 0;
    }
    *value = v;
    return 1;
}

int checkpicsize(const char *program, long w, long h) {
    long need = 8 + 4 * h * ((w + 14) / 8);
    if (need <= 65535) return 1;
    fprintf(stderr,
            _("%s: a %ld x %ld picture takes %ld bytes, more than the 65535 a picture may have (at "
              "full width at most 202 rows)\n"),
            program, w, h, need);
    return 0;
}

// The readers open names without regard to case (the exact spelling if it
// exists, else the first match in byte order), so that is the file to
// replace: a second one beside it would not be the one they read.
static void _targetname(const char *name, char *target, size_t size) {
    snprintf(target, size, "%s", name);
    DIR *dir = opendir(".");
    if (dir == NULL) return;
    int found = 0;
    for (struct dirent *e = readdir(dir); e != NULL; e = readdir(dir)) {
        if (strcmp(e->d_name, name) == 0) {
            snprintf(target, size, "%s", name);
            break;
        }
        if (strcasecmp(e->d_name, name) == 0 && (!found || strcmp(e->d_name, target) < 0)) {
            snprintf(target, size, "%s", e->d_name);
            found = 1;
        }
    }
    closedir(dir);
}

int outopen(outfile_t *o, const char *name) {
    o->fp = NULL;
    o->err = 0;
    o->tmpname[0] = 0;
    _targetname(name, o->target, sizeof o->target);
    snprintf(o->tmpname, sizeof o->tmpname, "%s.XXXXXX", o->target);
    int fd = mkstemp(o->tmpname);
    if (fd < 0) {
        o->err = errno;
        o->tmpname[0] = 0;
        return -1;
    }
    dos_temp_add(o->tmpname);
    // The permissions a new file would get; should this fail the file
    // merely stays private to its owner.
    mode_t mask = umask(0);
    umask(mask);
    int chmodded = fchmod(fd, 0666 & ~mask);
    (void)chmodded;
    o->fp = fdopen(fd, "wb");
    if (o->fp == NULL) {
        o->err = errno;
        close(fd);
        outdiscard(o);
        return -1;
    }
    return 0;
}

void outwrite(outfile_t *o, const void *data, size_t n) {
    if (o->err || o->fp == NULL) return;
    if (fwrite(data, 1, n, o->fp) != n) o->err = errno ? errno : EIO;
}

void outlong(outfile_t *o, int32_t v) {
    uint32_t u = (uint32_t)v;
    unsigned char b[4] = {(unsigned char)u, (unsigned char)(u >> 8), (unsigned char)(u >> 16),
                          (unsigned char)(u >> 24)};
    outwrite(o, b, sizeof b);
}

int outclose(outfile_t *o) {
    if (o->fp == NULL) return o->err ? -1 : 0;
    // Buffered bytes may only fail to reach the disk now.
    errno = 0;
    if (fclose(o->fp) != 0 && !o->err) o->err = errno ? errno : EIO;
    o->fp = NULL;
    if (o->err) {
        outdiscard(o);
        return -1;
    }
    return 0;
}

int outcommit(outfile_t *o) {
    if (o->err || o->tmpname[0] == 0) return -1;
    if (rename(o->tmpname, o->target) != 0) {
        o->err = errno;
        outdiscard(o);
        return -1;
    }
    dos_temp_drop(o->tmpname);
    o->tmpname[0] = 0;
    return 0;
}

void outdiscard(outfile_t *o) {
    if (o->fp != NULL) {
        fclose(o->fp);
        o->fp = NULL;
    }
    if (o->tmpname[0]) {
        remove(o->tmpname);
        dos_temp_drop(o->tmpname);
        o->tmpname[0] = 0;
    }
}
