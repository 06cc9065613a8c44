// playMidiData and a stretch of playback on arbitrary Standard MIDI Files.
//
// Input: one byte of options, then the file.
//   bits 0-1  times through: 1, 2, 3 or 10 (PlayMusic's count)
//   bit 2     the speed is changed while the song plays
//   bit 3     the song is loaded again over itself halfway
//   bits 4-5  the MPU-401 at 0x320 (found at once), at 0x330 (found
//             after 0x320 timed out), or none (the load stops at the device
//             check)
//
// The song runs for at most kInterrupts timer interrupts, then StopMusic.
// Checked: the song cannot outlive StopMusic (vector 8 holds the BIOS
// handler again, the timer is back at 65536, no far memory is left), and a
// song that plays has the blocks of the whole file.
#include <cstdint>

#include "music/midiker.h"
#include "pc/dos.h"
#include "tests/fuzz/machine_support.h"

namespace {

constexpr int kInterrupts = 3000;
const int16_t kLoops[4] = {1, 2, 3, 10};

// Lets virtual time run through `n` timer interrupts, or until the song ends.
void play_for(int n) {
    for (int i = 0; i < n && flagMidiPlay; i++) {
        uint64_t due = pc::next_irq0();
        while (pc::now() < due)
            pc::skip_to_next_event(due);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    pc::Config config;
    const unsigned kBases[4] = {0x320, 0x330, 0, 0x320};
    config.mpu_base = kBases[(options >> 4) & 3];
    fuzz::enter_scratch();
    fuzz::fresh_machine(config, 3600);
    fuzz::write_file("SONG.MID", data + 1, size - 1);

    int exited = fuzz::run_program([&] {
        playMidiLoopCounter = kLoops[options & 3];
        int16_t r = playMidiData("SONG.MID");
        fuzz::check(r == MIDI_PLAYING || r == MIDI_NO_DEVICE || r == MIDI_NOT_ACCEPTED ||
                        r == MIDI_NO_MEMORY,
                    "playMidiData gave an unknown result");
        if (r == MIDI_PLAYING)
            fuzz::check(midiImageSize == size - 1, "the image is not the whole file");
        if (r != MIDI_PLAYING) fuzz::check(!flagMidiPlay, "a song that failed to start plays");
        play_for(kInterrupts / 2);
        if (options & 0x04) setMidiPlaySpeed((int16_t)(25 + (options >> 6) * 60));
        if (options & 0x08) playMidiData("SONG.MID");
        play_for(kInterrupts / 2);
        StopMusic();
        fuzz::check(!flagMidiPlay, "StopMusic left the song playing");
        fuzz::check(fuzz::timer_restored(), "StopMusic left the timer reprogrammed");
        fuzz::check(pc::heap_in_use() == 0, "StopMusic left far memory in use");
    });
    fuzz::check(exited < 0, "the music called exit");
    return 0;
}
