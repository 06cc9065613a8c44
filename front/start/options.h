// The platform options: parsed from the command line ahead of the program's
// own arguments, and the texts of --help and --version.
#pragma once

#include <string>

#include "front/host/front.h"
#include "pc/dos.h"

namespace pc::front {

// Platform options come first; they stop at the first argument that is not
// one (or after "--"). Values follow as the next argument or after '='.
enum class ParseStatus { run, help, version, error };
struct ParseResult {
    ParseStatus status = ParseStatus::run;
    int first_arg = 1; // argv index of the program's own first argument
    std::string error; // for ParseStatus::error, one line without the program name
};
ParseResult parse_options(int argc, char **argv, Options &options);
std::string help_text(const dos_program_info &program);
std::string version_text(const dos_program_info &program);

} // namespace pc::front
