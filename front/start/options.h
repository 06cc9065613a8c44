// The platform options: parsed from the command line ahead of the program's
// own arguments, and the texts of --help and --version.
#pragma once

#include <string>
#include <vector>

#include "front/host/front.h"
#include "pc/dos.h"

namespace pc::front {

// Platform options may stand anywhere among the program's arguments, up to
// "--". Values follow as the next argument or after '='.
enum class ParseStatus { run, help, version, error };
struct ParseResult {
    ParseStatus status = ParseStatus::run;
    // The program's own arguments: its options (dos_program_options) with
    // their values, in the order given, then "--" when it was given and the
    // program has options, then the operands in the order given.
    std::vector<std::string> args;
    std::string error; // for ParseStatus::error, one line without the program name
};
ParseResult parse_options(int argc, char **argv, Options &options);
std::string help_text(const dos_program_info &program);
std::string version_text(const dos_program_info &program);

} // namespace pc::front
