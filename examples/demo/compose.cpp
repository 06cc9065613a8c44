// Writes the demo's songs as Standard MIDI Files, format 1: a tempo track and
// several instrument tracks, each song with a tempo change.
//
//   compose OUTDIR      writes LOGO.MID, BYE.MID, VILLAGE.MID and NIGHT.MID
//
// The tunes are our own; notes are written as text ("E5/2 G5/2 A5/4 r/2"),
// a duration in eighth notes after the slash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Track {
    std::vector<uint8_t> bytes;
    uint32_t last_tick = 0;

    void delta(uint32_t tick) {
        uint32_t d = tick - last_tick;
        last_tick = tick;
        uint8_t buf[5];
        int n = 0;
        buf[n++] = d & 0x7F;
        while (d >>= 7)
            buf[n++] = 0x80 | (d & 0x7F);
        while (n--)
            bytes.push_back(buf[n]);
    }
    void event(uint32_t tick, std::initializer_list<uint8_t> data) {
        delta(tick);
        bytes.insert(bytes.end(), data);
    }
    void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t> &data) {
        delta(tick);
        bytes.push_back(0xFF);
        bytes.push_back(type);
        bytes.push_back(static_cast<uint8_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void name(const std::string &text) { meta(0, 0x03, {text.begin(), text.end()}); }
    void tempo(uint32_t tick, uint32_t usec_per_quarter) {
        meta(tick, 0x51,
             {uint8_t(usec_per_quarter >> 16), uint8_t(usec_per_quarter >> 8),
              uint8_t(usec_per_quarter)});
    }
    void end(uint32_t tick) { meta(tick, 0x2F, {}); }
};

int note_number(const std::string &name) {
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    char letter = static_cast<char>(std::tolower(name[0]));
    if (letter < 'a' || letter > 'g') return -1;
    int n = base[letter - 'a'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        n++;
        i++;
    }
    if (i < name.size() && name[i] == 'b') {
        n--;
        i++;
    }
    int octave = std::atoi(name.c_str() + i);
    return (octave + 1) * 12 + n;
}

// Plays a line of notes on `channel` from `start`; returns the tick after it.
// Several notes joined with '+' sound together ("C4+E4+G4/8").
uint32_t play(Track &t, int channel, uint32_t start, uint32_t eighth, const std::string &line,
              int velocity = 96) {
    std::istringstream in(line);
    std::string word;
    uint32_t tick = start;
    while (in >> word) {
        size_t slash = word.find('/');
        uint32_t len = eighth * static_cast<uint32_t>(std::atoi(word.c_str() + slash + 1));
        std::string notes = word.substr(0, slash);
        if (notes != "r") {
            std::vector<int> chord;
            std::istringstream parts(notes);
            std::string part;
            while (std::getline(parts, part, '+'))
                chord.push_back(note_number(part));
            for (int n : chord)
                t.event(tick, {uint8_t(0x90 | channel), uint8_t(n), uint8_t(velocity)});
            for (int n : chord)
                t.event(tick + len - eighth / 8, {uint8_t(0x80 | channel), uint8_t(n), 64});
        }
        tick += len;
    }
    return tick;
}

struct Song {
    uint16_t ticks_per_quarter;
    std::vector<Track> tracks;
};

void write_song(const std::string &path, const Song &song) {
    std::ofstream out(path, std::ios::binary);
    auto be32 = [&](uint32_t v) {
        char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.write(b, 4);
    };
    auto be16 = [&](uint16_t v) {
        char b[2] = {char(v >> 8), char(v)};
        out.write(b, 2);
    };
    out.write("MThd", 4);
    be32(6);
    be16(1);
    be16(static_cast<uint16_t>(song.tracks.size()));
    be16(song.ticks_per_quarter);
    for (const Track &t : song.tracks) {
        out.write("MTrk", 4);
        be32(static_cast<uint32_t>(t.bytes.size()));
        out.write(reinterpret_cast<const char *>(t.bytes.data()),
                  static_cast<std::streamsize>(t.bytes.size()));
    }
    if (!out) {
        std::cerr << "compose: cannot write " << path << "\n";
        std::exit(1);
    }
}

// A track that sets its channel's instrument and volume.
Track instrument(const std::string &name, int channel, int program, int volume) {
    Track t;
    t.name(name);
    t.event(0, {uint8_t(0xC0 | channel), uint8_t(program)});
    t.event(0, {uint8_t(0xB0 | channel), 7, uint8_t(volume)});
    return t;
}

// The logo fanfare: bright brass and strings, slowing down at the end; about
// six seconds, so the story is not kept waiting.
Song logo_song() {
    const uint32_t q = 96, e = q / 2;
    Song s{uint16_t(q), {}};
    Track tempo;
    tempo.name("Quonfield fanfare");
    tempo.tempo(0, 500000);
    tempo.tempo(8 * q, 750000); // the last bar broadens
    tempo.end(11 * q);
    Track brass = instrument("Trumpet", 0, 56, 100);
    uint32_t end = play(brass, 0, 0, e, "C5/1 E5/1 G5/2 C6/4 A5/2 G5/2 F5/1 D5/1 G5/2 E5/2 C5/4");
    brass.end(end);
    Track strings = instrument("Strings", 1, 48, 80);
    end = play(strings, 1, 0, e, "C4+E4+G4/8 F4+A4+C5/8 G3+D4+G4/2 C4+E4+G4/4", 70);
    strings.end(end);
    Track timp = instrument("Timpani", 2, 47, 90);
    end = play(timp, 2, 0, e, "C3/2 C3/2 G2/4 r/4 G2/2 G2/2 C3/2 r/4");
    timp.end(end);
    s.tracks = {tempo, brass, strings, timp};
    return s;
}

// The farewell tune: a music box over soft pads, a little slower at the end;
// about ten seconds.
Song bye_song() {
    const uint32_t q = 120, e = q / 2;
    Song s{uint16_t(q), {}};
    Track tempo;
    tempo.name("Farewell");
    tempo.tempo(0, 600000);
    tempo.tempo(12 * q, 800000);
    tempo.end(16 * q);
    Track box = instrument("Music box", 0, 10, 100);
    uint32_t end =
        play(box, 0, 0, e, "E5/2 D5/2 C5/2 D5/2 E5/2 E5/2 E5/4 D5/2 D5/2 E5/2 D5/2 C5/8");
    box.end(end);
    Track pad = instrument("Pad", 1, 89, 70);
    end = play(pad, 1, 0, e, "C4+G4/8 G3+D4/8 C4+E4/8 G3+D4+G4/4 C4+G4/4", 60);
    pad.end(end);
    s.tracks = {tempo, box, pad};
    return s;
}

// The village theme: flute and gayageum-like plucked strings in a pentatonic
// mode; 480 ticks a quarter note, so the timer runs at about 960 Hz.
Song village_song() {
    const uint32_t q = 480, e = q / 2;
    Song s{uint16_t(q), {}};
    Track tempo;
    tempo.name("Village");
    tempo.tempo(0, 500000);
    tempo.tempo(16 * q, 550000);
    tempo.end(32 * q);
    Track flute = instrument("Flute", 0, 73, 95);
    uint32_t end = play(flute, 0, 0, e,
                        "G4/2 A4/2 C5/3 D5/1 C5/2 A4/2 G4/4 E4/2 G4/2 A4/4 r/4 "
                        "C5/2 D5/2 E5/3 D5/1 C5/2 A4/2 C5/4 A4/2 G4/2 E4/4 r/4 "
                        "G4/2 A4/2 C5/2 D5/2 E5/4 D5/2 C5/2 A4/2 C5/2 D5/4 r/4 "
                        "E5/2 D5/2 C5/2 A4/2 G4/4 A4/2 C5/2 G4/8");
    flute.end(end);
    Track koto = instrument("Plucked strings", 1, 107, 85);
    end = play(koto, 1, 0, e,
               "C4/2 G4/2 C5/2 G4/2 A3/2 E4/2 A4/2 E4/2 F3/2 C4/2 F4/2 C4/2 G3/2 D4/2 G4/2 D4/2 "
               "C4/2 G4/2 C5/2 G4/2 A3/2 E4/2 A4/2 E4/2 F3/2 C4/2 F4/2 C4/2 G3/2 D4/2 G4/2 D4/2 "
               "C4/2 G4/2 C5/2 G4/2 A3/2 E4/2 A4/2 E4/2 F3/2 C4/2 F4/2 C4/2 G3/2 D4/2 G4/2 D4/2 "
               "C4/2 G4/2 C5/2 G4/2 A3/2 E4/2 A4/2 E4/2 F3/2 C4/2 G3/2 D4/2 C4+G4/8",
               70);
    koto.end(end);
    Track drum = instrument("Drum", 9, 0, 90);
    std::string pattern;
    for (int bar = 0; bar < 16; bar++)
        pattern += "C2/2 r/2 F#2/1 F#2/1 D2/2 ";
    end = play(drum, 9, 0, e, pattern, 70);
    drum.end(end);
    s.tracks = {tempo, flute, koto, drum};
    return s;
}

// The night theme: slow strings and a celesta, slowing towards its end.
Song night_song() {
    const uint32_t q = 96, e = q / 2;
    Song s{uint16_t(q), {}};
    Track tempo;
    tempo.name("Night");
    tempo.tempo(0, 750000);
    tempo.tempo(12 * q, 900000);
    tempo.end(16 * q);
    Track celesta = instrument("Celesta", 0, 8, 90);
    uint32_t end = play(celesta, 0, 0, e,
                        "A5/2 E5/2 C5/2 E5/2 G5/4 E5/4 F5/2 C5/2 A4/2 C5/2 "
                        "E5/8 D5/2 B4/2 G4/2 B4/2 A4/8");
    celesta.end(end);
    Track strings = instrument("Strings", 1, 49, 70);
    end = play(strings, 1, 0, e, "A3+E4/8 F3+C4/8 G3+D4/8 A3+E4/8", 60);
    strings.end(end);
    s.tracks = {tempo, celesta, strings};
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: compose OUTDIR\n";
        return 2;
    }
    std::string dir = argv[1];
    write_song(dir + "/LOGO.MID", logo_song());
    write_song(dir + "/BYE.MID", bye_song());
    write_song(dir + "/VILLAGE.MID", village_song());
    write_song(dir + "/NIGHT.MID", night_song());
    return 0;
}
