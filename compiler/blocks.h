// The short forms a script may use, and the records of the story file they
// stand for, so that NAME.str stays a story file any player reads:
//
//   PS, TS or M alone on its line   a block: the lines up to the next blank
//                                   line (or the end of the script) are its
//                                   text lines or entries; the count is
//                                   written into the record and the blank
//                                   line that ends the block is dropped.
//   MN v LABEL, VN v LABEL          a jump to LABEL of this story when the
//   MN v STORY LABEL (VN too)       choice or the register is v: written as
//                                   MN v 1 (VN v 1) and GT STORY LABEL, the
//                                   story being this one when none is named.
//
// A label is told from a count by its first character: one that is not a
// digit, a sign or a blank.
#pragma once

#include "compiler/compile.h"

// Takes the next piece of script as the reader delivers it (as CompilePiece
// does) and compiles it, or holds it while a block is read. Returns 1, or -1
// when the story file cannot be written.
int FeedPiece(COMPILE_t *c, char *STRING, long len);

// The end of the script: compiles a block still held. Returns 1 or -1.
int FeedEnd(COMPILE_t *c);

// 1 when the line `text` is PS, TS or M alone, the head of a block.
int BlockHead(const char *text);

// 1 when the line `text` is MN or VN with a label where the count goes.
int LabelJump(const char *text);
