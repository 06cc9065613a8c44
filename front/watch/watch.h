// storyplay --watch: the story's folder watched while the story runs.
#pragma once

namespace pc::front {

// Starts watching the current folder for the story `story` (dos_watch). A
// changed script (the story's own NAME.txt, or one whose story file is
// there: a script it jumps to) is compiled with storycomp, whose warnings
// and errors go to stderr as it says them; a changed picture or song needs
// no compile. Once a script compiled (or a picture or song changed), the
// story is given Ctrl+R at its next prompt, which reads the story file again
// and goes on from the same place; a script that does not compile leaves the
// story as it runs. The corner tells, for a moment, how it went.
void watch_story(const char *story);

} // namespace pc::front
