// main() of a program that runs on the machine but shows nothing and waits
// for nobody (picconv): no platform options, no window or sound module, the
// program's own arguments as they are. --help and --version as the first
// argument (or -h) are answered here; a prompt, should the program make one, is
// answered with Enter.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "front/headless/headless.h"
#include "front/start/options.h"

int main(int argc, char **argv) {
    using namespace pc::front;
    dos_messages_start();
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(_("usage: %s %s\n%s\n"), dos_program.name, dos_program.usage,
                    _(dos_program.summary));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(version_text(dos_program).c_str(), stdout);
        return 0;
    }
    std::vector<char *> args(argv, argv + argc);
    args[0] = const_cast<char *>(dos_program.name);
    args.push_back(nullptr);
    if (dos_program.check_args) {
        const int status = dos_program.check_args(argc, args.data());
        if (status != 0) return status;
    }
    pc::reset(pc::Config{});
    static HeadlessHost host({}, false, nullptr);
    pc::set_host(&host);
    host.start();
    const int status = dos_main(argc, args.data());
    pc::note_run_ending();
    std::fflush(stdout);
    std::exit(status);
}
