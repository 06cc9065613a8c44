// stripview on arbitrary strip pictures and palettes: the whole program (its
// dos_main) shows S.GDF with a palette of S.PAL; its closing key is
// answered with Enter. A damaged file ends it with a fatal message, exit
// status 1, which the target catches (see support.h).
//
// Input: three bytes of settings, the PAL file, then the GDF file.
//   byte 0  the palette index given on the command line
//   bytes 1-2  the PAL file's length, little-endian (what is there of it)
//
// Checked: the program ends by returning 0 or by a fatal message (status
// 1) and, when it returns, has given back its far memory.
#include <cstdint>
#include <cstdio>

#include "pc/dos.h"
#include "tests/fuzz/machine_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    char index[4];
    std::snprintf(index, sizeof index, "%u", data[0]);
    size_t pal = (size_t)(data[1] | data[2] << 8);
    data += 3;
    size -= 3;
    if (pal > size) pal = size;

    fuzz::enter_scratch();
    fuzz::write_file("S.PAL", data, pal);
    fuzz::write_file("S.GDF", data + pal, size - pal);
    fuzz::fresh_machine();
    char prog[] = "stripview", name[] = "S";
    char *argv[] = {prog, name, name, index, nullptr};
    int rc = -1;
    int exited = fuzz::run_program([&] { rc = dos_main(4, argv); });
    if (exited < 0) {
        fuzz::check(rc == 0, "stripview returned other than 0");
        fuzz::check(pc::heap_in_use() == 0, "stripview kept far memory");
    } else {
        fuzz::check(exited == 1, "stripview ended with a status other than 1");
    }
    return 0;
}
