// The display library started as storyplay starts it, for the player's tests,
// benchmarks and fuzz targets: the EGA/VGA drivers linked, mode 3, the
// player's Hangul and English fonts, its graphic-symbol and KS fonts
// registered. The output mode is left to the caller (storyplay sets ORed
// text after its logo screen).
#pragma once

// Call on a freshly reset machine; the library reports a failure in _errorcode.
void start_player_display();
