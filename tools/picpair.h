// The picture file and palette file a converter writes, NAME.GDF and
// NAME.PAL, as one: both new files take their names, or neither does and
// the old ones stay as they were.
#pragma once

#include "tools/toolio.h"

typedef struct {
    outfile_t gdf, pal;
    outfile_t *failed; // after a failure: the file it concerns
} picpair_t;

// NAME.pcx, NAME.GDF and NAME.PAL, each into 13 bytes (NAME of 1 to 8
// characters, as checkname allows).
void picnames(const char *name, char *pcx, char *gdf, char *pal);

// Checks that both names can take a new file (neither is a folder) and
// creates both new files beside them, before anything is written: 0, or
// -1 with p->failed set and nothing left behind.
int picopen(picpair_t *p, const char *gdf, const char *pal);
// Writes go to p->gdf and p->pal (outwrite, outlong). Then closes both and
// puts them in place together, the old GDF kept aside until the PAL is in
// place too and put back should that fail; the ending signals are held
// back meanwhile. 0, or -1 with p->failed set; after a failure both new
// files are gone and the old ones are as they were.
int picfinish(picpair_t *p);
// Gives both new files up.
void picdiscard(picpair_t *p);

// The same, ending the program on failure with "PROGRAM: cannot create
// NAME: REASON" ("cannot write"), exit status 1.
void picopen_or_stop(picpair_t *p, const char *program, const char *gdf, const char *pal);
void picfinish_or_stop(picpair_t *p, const char *program);
