// The music kernel's globals put back as they are when a program starts, for
// tests and fuzz inputs that play one song after another in one process.
#pragma once

void resetMusicGlobals();
