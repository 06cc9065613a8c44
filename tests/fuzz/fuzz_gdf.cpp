// PutGDF, SPutGDF and LoadTalkGDF on arbitrary GDF and PAL files, drawn on
// the player's screen; the notice boxes they show are answered with Enter.
//
// Input: seven bytes of settings, the PAL file, then the GDF file.
//   byte 0  bits 0-1 PutGDF, SPutGDF, LoadTalkGDF (then a few animation
//           steps), or all three; bit 2 no palette (PutGDF "NONE",
//           SPutGDF null); bit 3 the palette file is missing; bit 4 the
//           picture file is missing
//   byte 1  the picture's number, byte 2 the palette's (PutGDF), or the
//           slot (mod 6, 5 being no slot) and frame (div 6, mod 4) of a
//           talk animation
//   byte 3  x / 4 and byte 4 y / 4 (signed) of PutGDF and LoadTalkGDF
//   bytes 5-6  the PAL file's length, little-endian (what is there of it)
//
// Checked: no far memory stays in use and no file stays open after a
// picture, with or without a notice.
#include <cstdint>

#include "player/player.h"
#include "screen/screen.h"
#include "tests/fuzz/machine_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 7) return 0;
    const uint8_t options = data[0], num = data[1], count = data[2];
    const int16_t x = (int16_t)((int8_t)data[3] * 4), y = (int16_t)((int8_t)data[4] * 4);
    size_t pal = (size_t)(data[5] | data[6] << 8);
    data += 7;
    size -= 7;
    if (pal > size) pal = size;

    fuzz::enter_scratch();
    if (!(options & 0x08)) fuzz::write_file("S.PAL", data, pal);
    if (!(options & 0x10)) fuzz::write_file("S.GDF", data + pal, size - pal);
    fuzz::fresh_machine();
    int exited = fuzz::run_program([&] {
        start_player_display();
        const int op = options & 3;
        const bool nopal = options & 0x04;
        if (op == 0 || op == 3) PutGDF(x, y, "S.GDF", num, nopal ? "NONE" : "S.PAL", count);
        if (op == 1 || op == 3) SPutGDF("S.GDF ", nopal ? nullptr : "S.PAL ");
        fuzz::check(pc::heap_in_use() == 0, "a picture kept far memory");
        if (op == 2 || op == 3) {
            uint8_t slot = (uint8_t)(count % 6), frame = (uint8_t)(count / 6 % 4);
            LoadTalkGDF(x, y, "S.GDF", num, slot, frame);
            LoadTalkGDF(x, y, "S.GDF", num, slot, frame); // over a loaded frame
            TalkAniOn(slot);
            for (int step = 0; step < 4; step++)
                PlayTalkAnimate();
            TalkAniEnd(slot);
            fuzz::check(pc::heap_in_use() == 0, "a talk animation kept far memory");
        }
    });
    fuzz::check(exited < 0, "a picture called exit");
    return 0;
}
