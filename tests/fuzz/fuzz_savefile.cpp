// The save-file reader on arbitrary slot files, and a checked one loaded into
// the player: --load as storyplay does it, then the story from the saved
// record on, Enter at every prompt.
//
// Input: a settings byte, the story file, then the slot file QSLOT1.SAV.
//   byte 0     bit 0: make the body length and the checksum right, so that
//              the field checks are reached; bit 1: load a slot that
//              passes into the player
//   bytes 1-2  the length L of the story file, little-endian; then its L
//              bytes, written under the name the slot gives (S.str when it
//              names none)
//   the rest   the slot file
// The folder also holds the story target's files: P.GDF (three 24 x 16
// pictures), W.GDF (a strip picture), P.PAL, A.MID and T.str.
//
// Checked: SaveFileRead gives one of its three results and, when it passes,
// names that are DOS names and pieces that lie inside the input; a slot that
// passes unpacks to the player's screen; loading it never draws out of
// bounds (the sanitizers watch), and once the story is over no far memory
// is left in use and the timer is the BIOS's again.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"
#include "tests/fuzz/files.h"
#include "tests/fuzz/machine_support.h"

namespace {

bool inside(const uint8_t *p, uint32_t n, const std::vector<uint8_t> &in) {
    return p >= in.data() && n <= in.size() && p - in.data() <= (long)(in.size() - n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const uint8_t settings = data[0];
    size_t story_size = data[1] | data[2] << 8;
    if (story_size > size - 3) story_size = size - 3;
    const uint8_t *story = data + 3;
    std::vector<uint8_t> slot(story + story_size, data + size);
    if ((settings & 1) && slot.size() >= SAVE_HEAD_SIZE) {
        uint32_t len = (uint32_t)(slot.size() - SAVE_HEAD_SIZE);
        uint32_t crc = SaveCrc(0, slot.data() + SAVE_HEAD_SIZE, len);
        for (int i = 0; i < 4; i++) {
            slot[12 + i] = (uint8_t)(len >> (8 * i));
            slot[16 + i] = (uint8_t)(crc >> (8 * i));
        }
    }

    SAVEFILE_t save;
    int16_t r = SaveFileRead(slot.data(), (uint32_t)slot.size(), &save);
    fuzz::check(r == SAVE_OK || r == SAVE_DAMAGED || r == SAVE_OTHER_VERSION,
                "SaveFileRead gave another result");
    if (r != SAVE_OK) return 0;
    fuzz::check(SaveDosName(save.story, 0), "a story name that is not a DOS name");
    fuzz::check(save.song[0] == '\0' || SaveDosName(save.song, 1), "a song name that is not one");
    for (const SAVETALK_t &t : save.talk)
        for (const char *name : t.name)
            fuzz::check(name[0] == '\0' || SaveDosName(name, 1), "a frame name that is not one");
    fuzz::check(inside(save.vars, save.varsize, slot), "the variables lie outside the file");
    fuzz::check(inside(save.packed, save.packedsize, slot), "the screen lies outside the file");
    std::vector<uint8_t> block(SaveScreenSize(&save));
    SaveScreenBlock(&save, block.data());
    if (!(settings & 2)) return 0;

    fuzz::enter_scratch();
    fuzz::write_story_folder();
    std::string name = std::string(save.story) + ".str";
    fuzz::write_file(name.c_str(), story, story_size);
    fuzz::write_file("QSLOT1.SAV", slot.data(), slot.size());
    pc::Config config;
    config.mpu_base = 0x320;
    fuzz::fresh_machine(config, 20);
    fuzz::limit_interrupts(100000);

    int exited = fuzz::run_program(
        [&] {
            start_player_display();
            hsetoutputmode(&_putORfont16);
            // A slot whose story or record is not there is refused here.
            if (LoadStory(1, 0) == 0) MainLoop(save.story);
            fuzz::release_story();
            fuzz::check(fuzz::timer_restored(), "StopMusic left the timer reprogrammed");
            fuzz::check(pc::heap_in_use() == 0, "a load kept far memory");
        },
        fuzz::release_story);
    fuzz::check(exited < 0 || exited == 1 || exited == 3 || exited == 4,
                "the player ended with an unexpected status");
    return 0;
}
