// The labels that GTs look for, found for all of them in one pass over each
// story's records: where the player's search lands (the first record that
// begins with the label less its last character, compared without regard to
// case) and which record is the label itself. Each label is kept once per
// story, however many GTs name it, so a check costs the records plus the GTs,
// not their product.
#pragma once

#include <cstddef>

struct LABELS_t;

// An index for at most `most` labels; NULL when there is no memory for it.
LABELS_t *LabelsNew(long most);
void LabelsFree(LABELS_t *x);

// Adds `label` (at most 80 bytes) of story number `story`. Returns the
// label's number, from 0 in the order of adding; -1 when there is no room.
long LabelsAdd(LABELS_t *x, int story, const char *label);

// Record `j` of story `story`, its text as the player reads it. The records
// of a story are given in order, from the first.
void LabelsLook(LABELS_t *x, int story, const char *text, long j);

// Label number `k` as it was added.
const char *LabelsText(const LABELS_t *x, long k);
// The record after which the player goes on for label number `k`, or -1
// when no record was given that it lands on.
long LabelsLanding(const LABELS_t *x, long k);
// The first record that is the label and nothing else, the same bytes; else
// the first that is the same letters in another case; else -1.
long LabelsLine(const LABELS_t *x, long k);
