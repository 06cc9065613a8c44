// The reader's own data, kept between runs outside the story's folder:
// $XDG_DATA_HOME/quonfield-story-kit (~/.local/share/... when the variable is
// not set), with a folder for each story folder under stories/.
#pragma once

#include <string>

namespace pc::front {

// The kit's folder of the reader's data, or "" when neither XDG_DATA_HOME nor
// HOME tells one (or the folder --reader-data named, set here).
std::string data_home();
void set_data_home(const std::string &folder);

// The folder of the story folder `folder` (an absolute path): data_home()'s
// stories/NAME-HASH, NAME the last part of the path (letters, digits, '.',
// '-' and '_' kept, anything else '_', at most 32 bytes) and HASH 16 hex
// digits of the whole path, so that two story folders never share one. ""
// without a data home.
std::string story_data_folder(const std::string &folder);

// Makes `path` and the folders above it that are missing, readable by the
// reader alone; false with the reason in `error`.
bool make_data_folder(const std::string &path, std::string &error);

// For a program whose current folder cannot be written (a story installed
// read-only, a CD): the files it writes go to that folder's data folder. One
// line on stderr, naming `program`, when there is none.
void keep_files_aside_if_read_only(const char *program);

// The file of the pages read in the current folder's story, its folder made;
// "" when there is no data home or it cannot be made (one line on stderr).
std::string read_pages_path(const char *program);

} // namespace pc::front
