// pcxview on arbitrary PCX files, in the tools' build of the library started
// as the converters start it, on each kind of adapter.
//
// Input: two bytes of settings, then the PCX file.
//   byte 0  the adapter: vga, ega, hercules, egamono, ega64, none (mod 6)
//   byte 1  the rows to decode: 0 for 480, else the signed value * 4
//
// Checked: the result is one of pcxview's, the four planes are open to
// writes again afterwards, and decoding takes no far memory.
#include <cstdint>

#include "pc/dos.h"
#include "tests/fuzz/machine_support.h"
#include "tools/pcxview.h"

namespace {

const pc::Adapter kAdapters[6] = {pc::Adapter::vga,     pc::Adapter::ega,   pc::Adapter::hercules,
                                  pc::Adapter::egamono, pc::Adapter::ega64, pc::Adapter::none};

uint8_t map_mask() {
    outportb(0x3C4, 2);
    return inportb(0x3C5) & 0x0F;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    pc::Config config;
    config.adapter = kAdapters[data[0] % 6];
    const int16_t maxy = (int16_t)(data[1] == 0 ? 480 : (data[1] - (data[1] & 0x80) * 2) * 4);

    fuzz::enter_scratch();
    fuzz::write_file("S.pcx", data + 2, size - 2);
    fuzz::fresh_machine(config);
    int exited = fuzz::run_program([&] {
        fuzz::start_tools_display();
        int16_t r = pcxview("S.pcx", maxy);
        fuzz::check(r == 1 || r == PCX_NOFILE || r == PCX_NOTPCX, "pcxview gave an unknown result");
        if (r == 1 && (config.adapter == pc::Adapter::vga || config.adapter == pc::Adapter::ega))
            fuzz::check(map_mask() == 0x0F, "pcxview left planes closed to writes");
        fuzz::check(pc::heap_in_use() == 0, "pcxview kept far memory");
    });
    fuzz::check(exited < 0 || exited == 1, "pcxview ended the program other than by a fatal error");
    return 0;
}
