// --wav FILE: every MIDI OUT byte of the run is kept with its time stamp; at
// the end of the run the whole stream is rendered, sample-exact, to the file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "front/host/front.h"
#include "front/sound/midi.h"
#include "front/sound/sound.h"
#include "front/sound/synth.h"
#include "pc/dos.h"

namespace pc::front {
namespace {

class WavCaptureImpl final : public WavCapture {
  public:
    WavCaptureImpl(std::string path, std::string soundfont,
                   std::shared_ptr<std::vector<TimedByte>> bytes)
        : path_(std::move(path)), soundfont_(std::move(soundfont)), bytes_(std::move(bytes)) {}

    bool write(std::string &error) override {
        std::unique_ptr<Synth> synth = Synth::open(soundfont_, error);
        if (!synth) return false;
        return write_wav(path_, *synth, parse_midi(*bytes_), error, {}, gains_);
    }
    void set_gain(uint64_t time, double gain) override { gains_.push_back({time, gain}); }

  private:
    std::string path_, soundfont_;
    std::shared_ptr<std::vector<TimedByte>> bytes_;
    std::vector<GainChange> gains_;
};

} // namespace

std::unique_ptr<WavCapture> open_wav_capture(const Options &options) {
    const std::string name = program_name(options);
    const std::string soundfont =
        options.soundfont.empty() ? default_soundfont() : options.soundfont;
    // What would make the render fail is told now, before the program runs.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(soundfont, ec)) {
        std::fprintf(stderr, pc::translated("%s: --wav: soundfont %s not found\n"), name.c_str(),
                     soundfont.c_str());
        return nullptr;
    }
    std::filesystem::path folder = std::filesystem::path(options.wav).parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ec) || access(folder.c_str(), W_OK) != 0) {
        std::fprintf(stderr, pc::translated("%s: --wav: cannot write %s\n"), name.c_str(),
                     options.wav.c_str());
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<TimedByte>>();
    pc::add_midi_sink([bytes](uint64_t time, uint8_t b) { bytes->push_back({time, b}); });
    return std::make_unique<WavCaptureImpl>(options.wav, soundfont, std::move(bytes));
}

} // namespace pc::front
