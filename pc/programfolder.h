// The folder of the running program's own file, which the kit's other files
// are found from (the message catalogues, the window and sound module): the
// program's folder, never a search path.
#pragma once

#include <string>

namespace pc {

// Where the program's binary lies, without the last '/'; "." when the
// system does not tell it.
std::string program_folder();

} // namespace pc
