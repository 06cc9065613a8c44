// The story's own title and captions. The author writes them as the first
// lines of the script, before its first command:
//
//   TITLE 감나무 이야기          the story's name: the web page's title, and the
//                                caption the farewell screen ends with
//   OPENING 수아의 하루          the logo screen's caption (the title without it)
//   CLOSING 읽어 주셔서 고맙습니다  the farewell screen's first caption
//
// They stay records of the story file like any other line: their first word
// is no command, so a player passes them over as it passes over a label or
// a comment, and the story file keeps its format.
#pragma once

#include <cstddef>

#include "story/story_format.h"

enum { CAPTION_TITLE, CAPTION_OPENING, CAPTION_CLOSING, CAPTION_COUNT };

// A caption stands from text column 27: 54 columns are left to the edge.
enum { CAPTION_COLUMNS = 54 };

// The words that begin them, in the order above.
extern const char *const CAPTION_WORDS[CAPTION_COUNT];

// Which caption the record `text` gives (its word, in any case, a blank and
// some text), with *at the offset of its text; -1 when it gives none.
int CaptionOf(const char *text, size_t *at);

// The captions of the story file NAME.str: the records from its top up to
// the first that `iscommand` says is a command are looked at, and the text
// of each caption found (without its newline; the first of each kind) goes
// into captions[kind]; the others are left empty. Returns 1, or -1 when the
// story file does not open (all left empty).
int ReadCaptions(const char *name, char captions[CAPTION_COUNT][STORY_STRING_SIZE],
                 int (*iscommand)(const char *record));
