// storyplay's command line: which story to play, and in which folder.
#pragma once

#define STORYNAME_MAX 8

// The forms of the command line (argv[1], the program's first own argument):
//   (none)          the one story file of the current folder
//   NAME            NAME.str in the current folder
//   PATH/NAME.str   that story file, played in its own folder (NAME.str alone:
//                   in the current folder), as a file manager starts it
//   FOLDER/         the one story file of FOLDER, played there
// An argument is a path when it holds a '/' or ends in ".str". On success the
// story's folder is the current folder, `name` (STORYNAME_MAX + 1 bytes) holds
// the story's name without ".str", and the story file is known to open: 0.
// Otherwise the reason is on stderr and the result is the exit status: 2 when
// the command line names no story, 1 when the story file does not open.
int FindStory(int argc, char *argv[], char *name);
