// The screen as a picture: what it shows now, what it showed last in
// graphics, and PNG files of it (--snap, the window's screenshot).
#pragma once

#include <string>

#include "pc/machine.h"

namespace pc::front {

// Writes the picture aside and renames it over `path`: whatever has the name
// (an older file, a link) is replaced, never written through. False with the
// reason.
bool write_png(const std::string &path, const Screen &screen, std::string &error);
// Writes the picture as a new file `path`, never opened through a link:
// 1 written, 0 when the name is taken (by anything, a dangling link too),
// -1 with the reason.
int create_png(const std::string &path, const Screen &screen, std::string &error);
// What a snapshot shows now: the screen, or a black 640x480 picture when the
// adapter shows text.
Screen snapshot_screen();
// At the end of the run: as snapshot_screen, but the last graphics screen
// when the program has gone back to text mode.
Screen final_screen();
// Whether final_screen may need that screen: keeping it costs a render at
// every mode change, so main() turns it on only for --snap.
void keep_last_graphics_screen(bool on);
// What every front's Host::mode_changing does: keeps the graphics screen the
// mode change is about to end.
void note_mode_changing();

// DIR/0001.png, DIR/0002.png ...; the folder is made if missing, and must be
// a folder of its own: a symbolic link is refused.
class Snapshots {
  public:
    bool open(const std::string &dir, std::string &error);
    bool active() const { return !dir_.empty(); }
    void take(const Screen &screen); // a failure is told once on stderr
    int taken() const { return count_; }

  private:
    std::string dir_;
    int count_ = 0;
    bool warned_ = false;
};

} // namespace pc::front
