// The GDF and PAL pair of the converters, written aside and put in place
// together.
#include "tools/picpair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hanlib/hanlib.h"
#include "pc/dos.h"

void picnames(const char *name, char *pcx, char *gdf, char *pal) {
    snprintf(pcx, 13, "%.8s.pcx", name);
    snprintf(gdf, 13, "%.8s.GDF", name);
    snprintf(pal, 13, "%.8s.PAL", name);
}

// A folder cannot be replaced by a file: found now, before anything is
// written, rather than at the rename.
static int _cantake(outfile_t *o) {
    struct stat st;
    if (lstat(o->target, &st) == 0 && S_ISDIR(st.st_mode)) {
        o->err = EISDIR;
        return 0;
    }
    return 1;
}

int picopen(picpair_t *p, const char *gdf, const char *pal) {
    p->failed = NULL;
    p->gdf.fp = p->pal.fp = NULL;
    p->gdf.tmpname[0] = p->pal.tmpname[0] = 0;
    if (outopen(&p->gdf, gdf) < 0) {
        p->failed = &p->gdf;
    } else if (outopen(&p->pal, pal) < 0) {
        p->failed = &p->pal;
    } else if (!_cantake(&p->gdf)) {
        p->failed = &p->gdf;
    } else if (!_cantake(&p->pal)) {
        p->failed = &p->pal;
    }
    if (p->failed == NULL) return 0;
    picdiscard(p);
    return -1;
}

// A second name for the old file at `target` (none: `keep` empty), so that
// it outlives the rename of the new file over it: 0, or -1.
static int _keepaside(const char *target, char *keep, size_t size) {
    struct stat st;
    keep[0] = 0;
    if (lstat(target, &st) != 0) return errno == ENOENT ? 0 : -1;
    snprintf(keep, size, "%s.XXXXXX", target);
    int fd = mkstemp(keep);
    if (fd < 0) {
        keep[0] = 0;
        return -1;
    }
    close(fd);
    // A hard link keeps the old file at its name as well; where the file
    // system has none, the old file is moved aside for the moment.
    if (unlink(keep) == 0 && link(target, keep) == 0) return 0;
    if (rename(target, keep) == 0) return 0;
    unlink(keep);
    keep[0] = 0;
    return -1;
}

int picfinish(picpair_t *p) {
    p->failed = NULL;
    int gdfok = outclose(&p->gdf) == 0, palok = outclose(&p->pal) == 0;
    if (!gdfok || !palok) {
        p->failed = gdfok ? &p->pal : &p->gdf;
        picdiscard(p);
        return -1;
    }
    char keep[320];
    dos_hold_signals();
    if (_keepaside(p->gdf.target, keep, sizeof keep) < 0) {
        p->gdf.err = errno;
        p->failed = &p->gdf;
    } else if (outcommit(&p->gdf) < 0) {
        p->failed = &p->gdf;
        // Moved aside (no hard link): back where it was.
        if (keep[0] && access(p->gdf.target, F_OK) != 0) rename(keep, p->gdf.target);
    } else if (outcommit(&p->pal) < 0) {
        p->failed = &p->pal;
        // The old GDF back in place of the new one, or no GDF if there was none.
        if (keep[0])
            rename(keep, p->gdf.target);
        else
            unlink(p->gdf.target);
    }
    if (keep[0]) unlink(keep);
    picdiscard(p);
    dos_release_signals();
    return p->failed ? -1 : 0;
}

void picdiscard(picpair_t *p) {
    outdiscard(&p->gdf);
    outdiscard(&p->pal);
}

void picopen_or_stop(picpair_t *p, const char *program, const char *gdf, const char *pal) {
    if (picopen(p, gdf, pal) < 0)
        printerr(1, _("%s: cannot create %s: %s\n"), program, p->failed->target,
                 strerror(p->failed->err));
}

void picfinish_or_stop(picpair_t *p, const char *program) {
    if (picfinish(p) < 0)
        printerr(1, _("%s: cannot write %s: %s\n"), program, p->failed->target,
                 strerror(p->failed->err));
}
