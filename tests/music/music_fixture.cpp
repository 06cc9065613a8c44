/*
 * Gives each test a fresh virtual machine and captures what the music code sends on it.
 * startMachine has to run first, as it enters the test folder and connects the sink that fills the
 * log. The song helpers then write a file, start it by name and let virtual time run, either for a
 * number of timer interrupts or until flagMidiPlay drops.
 */
#include "music_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tests/music/music_globals.h"

namespace {

// One folder per test process, entered once and removed at exit: the song
// files are opened by name in the current folder.
std::string testFolder;

void removeTestFolder() {
    std::error_code ignored;
    // Steps out of the folder before deleting it. The error_code overloads report failures without
    // throwing, which would end the process during exit.
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(testFolder, ignored);
}

void enterTestFolder() {
    if (!testFolder.empty()) return;
    char templ[] = "/tmp/music_tests_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    ASSERT_EQ(chdir(templ), 0);
    testFolder = templ;
    std::atexit(removeTestFolder);
}

std::vector<uint8_t> perChannel(uint8_t controller, uint8_t value) {
    std::vector<uint8_t> v;
    for (int ch = 0; ch < 16; ch++)
        v.insert(v.end(), {static_cast<uint8_t>(0xB0 + ch), controller, value});
    return v;
}

} // namespace

std::vector<uint8_t> valuesOf(const std::vector<MidiByte> &bytes) {
    std::vector<uint8_t> v;
    for (const MidiByte &b : bytes)
        v.push_back(b.byte);
    return v;
}

std::vector<uint8_t> startVolumes() {
    return perChannel(0x07, 127);
}
std::vector<uint8_t> allSoundOff() {
    return perChannel(0x78, 0);
}

void MusicTest::startMachine(const pc::Config &config) {
    enterTestFolder();
    // The order matters: the song is stopped while its machine and globals are still intact, and
    // the globals are cleared only after the reset.
    StopMusic();
    pc::reset(config);
    resetMusicGlobals();
    out.clear();
    pc::add_midi_sink([this](uint64_t time, uint8_t byte) { out.push_back({time, byte}); });
    // Read before any song hooks the timer, so tests can check that the vector is put back.
    biosHandler = getvect(8);
}

void MusicTest::writeFile(const char *name, const smf::Bytes &bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good());
}

void MusicTest::playSong(const smf::Bytes &song, const char *name) {
    writeFile(name, song);
    PlayMusic(name);
    ASSERT_EQ(flagMidiPlay, 1);
    ASSERT_EQ(valuesOf(out), startVolumes());
    out.clear();
}

void MusicTest::playOnce(const smf::Bytes &song, const char *name) {
    playSong(song, name);
    // Set after the start because PlayMusic itself sets the count to 10.
    playMidiLoopCounter = 1;
}

void MusicTest::interrupts(int n) {
    for (int i = 0; i < n; i++) {
        // Other events (the display's retrace) may come first.
        uint64_t due = pc::next_irq0();
        while (pc::now() < due)
            pc::skip_to_next_event(due);
    }
}

void MusicTest::runUntilStopped(uint64_t limit) {
    uint64_t until = pc::now() + limit;
    while (flagMidiPlay && pc::now() < until)
        pc::skip_to_next_event(until);
}

void MusicTest::loadOnly(const smf::Bytes &bytes) {
    pc::Config noDevice;
    noDevice.mpu_base = 0;
    startMachine(noDevice);
    writeFile("IMAGE.MID", bytes);
    ASSERT_EQ(playMidiData("IMAGE.MID"), MIDI_NO_DEVICE);
    ASSERT_EQ(midiImageSize, bytes.size());
}
