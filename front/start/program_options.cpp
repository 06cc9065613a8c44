// The options of a program that has none of its own (storyplay defines its
// list, which the linker then takes instead of this one). In a file of its
// own so that options.cpp, which reads the list, never sees this default.
#include "pc/dos.h"

[[gnu::weak]] extern const char *const dos_program_options[] = {nullptr};
