// What the three image tools share besides the decoder: checking their
// command-line arguments and writing output files that appear whole or not
// at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A picture or palette name: 1 to 8 characters, no extension (no dot) and
// no folder. 1 or 0.
int checkname(const char *name);
// A decimal number from 0 to `max`, digits only: 1 with *value set, or 0.
int getnumber(const char *text, long max, long *value);
// Whether a W x H picture's block (16 colours) fits the 65535 bytes the
// player reads a picture with: 1, or 0 with the reason on stderr, after
// "PROGRAM: ".
int checkpicsize(const char *program, long w, long h);

// An output file written beside its final name and renamed over it once
// complete, so that a failure leaves the old file (or none), never half of
// a new one; a signal that ends the program meanwhile removes it.
typedef struct {
    FILE *fp;
    char target[300];  // the name on disk: an existing spelling of NAME is replaced
    char tmpname[310]; // the file being written
    int err;           // errno of the first failure, 0 while all is well
} outfile_t;

// 0, or -1 with o->err set.
int outopen(outfile_t *o, const char *name);
// Records a failure in o->err; later writes do nothing.
void outwrite(outfile_t *o, const void *data, size_t n);
// A 32-bit little-endian number.
void outlong(outfile_t *o, int32_t v);
// Closes the file; 0, or -1 with o->err set (the file is then removed).
int outclose(outfile_t *o);
// Puts a closed file in place: 0, or -1 with o->err set (then removed).
int outcommit(outfile_t *o);
// Gives the file up, wherever it is.
void outdiscard(outfile_t *o);
