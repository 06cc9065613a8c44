// What each command does, in the words README's command table uses: the one
// place both that table and the checker in the author's editor take them from
// (a test holds README's rows against this table).
#include <cstring>
#include <strings.h>

#include "compiler/commandhelp.h"

// In README's order. "$d" is no command but a code inside a text line (its
// row says so).
const COMMANDHELP_t COMMAND_HELP[] = {
    {"PS", "PS n", "n, then n text lines",
     "Prints a message at once over the bottom of the screen, four lines a page; waits for a key "
     "after each page, then puts back what was under the text."},
    {"TS", "TS n", "n, then n text lines",
     "The same, typed out: 0.1 s before each byte (a Hangul syllable is two bytes); a key hurries "
     "the current byte, ESC opens the reader's menu."},
    {"$d", "$d", "a digit 0-4", "Switches talk animation d on or off; draws nothing."},
    {"BAND", "BAND m c", "0 none, 1 shaded, 2 solid; colour 0-15",
     "Lays a band of colour c behind the message text from the next page on (shaded: every other "
     "pixel), so that text can be read over any picture; the picture comes back after each page."},
    {"TAS", "TAS s", "slot 0-4, then 3 frame lines `F x y FILE.GDF n`",
     "Loads a three-frame talk animation: picture n of FILE.GDF for each frame, drawn at (x, y). "
     "The first word of a frame line is ignored."},
    {"TAT", "TAT s c", "slot 0-4, colour 0-15, then 3 frame lines",
     "Loads a talk animation as `TAS` does, whose frames leave their pixels of colour c clear: the "
     "picture under the face shows there, and is put back before each next frame."},
    {"TAE", "TAE s", "slot", "Releases the animation's frames and switches it off."},
    {"PI", "PI x y FILE.GDF n FILE.PAL p", "position, picture, palette",
     "Loads palette p of FILE.PAL (or none, when the name is `NONE`) and draws picture n of "
     "FILE.GDF with its top-left corner at (x, y). Numbers count from 0."},
    {"SPI", "SPI FILE.GDF FILE.PAL", "strip picture, palette",
     "Draws a whole-screen strip picture (made by `stripconv`) with its palette."},
    {"TPI", "TPI x y FILE.GDF n FILE.PAL p c", "position, picture, palette, colour 0-15",
     "Draws as `PI` does, but the picture's pixels of colour c leave the screen under them as it "
     "was (`picconv --clear c` makes a PNG's transparent parts that colour)."},
    {"PM", "PM FILE.MID", "a MIDI file",
     "Plays a song in the background, ten times over; a missing file leaves the music as it was."},
    {"SM", "SM", "", "Stops the music."},
    {"FO", "FO", "", "Saves the palette and fades the screen to black (about 14 s)."},
    {"FI", "FI", "", "Fades in to the palette saved by the last `FO`, whatever was loaded since."},
    {"FSPI", "FSPI FILE.GDF FILE.PAL t", "strip picture, palette, length",
     "Fades out to black in t (seconds, `2` or `1.5s`, or retraces, `90r`), draws the strip "
     "picture while nothing shows and fades in to its palette in t again."},
    {"FPI", "FPI x y FILE.GDF n FILE.PAL p t", "position, picture, palette, length",
     "The same for a picture, drawn as `PI` draws it on a cleared screen; with palette `NONE` it "
     "fades back to the colours the screen had."},
    {"CLS", "CLS", "",
     "Clears the screen (after the first message, to colour 7 instead of black)."},
    {"M", "M n", "n, then n entry lines",
     "Shows a menu of n entries in the top-left corner and remembers the choice: 0 for the first "
     "entry, -1 for ESC."},
    {"MN", "MN v k", "value, count",
     "Unless the last menu's choice was v, skips the next k records."},
    {"VW", "VW n v", "variable 0-999, value 0-255",
     "Sets a story variable. Variables are bytes of `QUON.SAV`, all 0 at every start."},
    {"VR", "VR n", "variable", "Loads a variable into the one comparison register."},
    {"VN", "VN v k", "value, count", "Unless the register holds v, skips the next k records."},
    {"GT", "GT STORY LABEL", "story name, label",
     "Goes on after the label in STORY.str (the same story, or another). Variables, music, screen "
     "and animations stay as they are."},
    {"END", "END", "",
     "Ends the story and stops the music; the farewell screen follows. The end of the file ends it "
     "as well."},
};
// The row count is worked out from the table itself, so adding or removing a row keeps it right
// without a second edit. It has to be computed here: the header declares COMMAND_HELP with no
// size, so sizeof would not compile in another file. The table has 24 rows at present, the 23
// command words of SIGNATURES and the "$d" row, so a new command needs a row in both tables.
const int16_t COMMAND_HELP_COUNT = (int16_t)(sizeof COMMAND_HELP / sizeof COMMAND_HELP[0]);

// The word is compared whole and must come alone, without its operands: "pi" finds the PI row, "PI
// 0 0" finds nothing. This is stricter than FindSignature, which takes "CLSX" for CLS because it
// compares only three letters there. The text code has its row under the literal "$d", so a code
// as it stands in a script, such as "$3", finds no row. The result points into the constant table:
// it stays valid for the whole run and must not be freed. The word itself must not be null, since
// strcasecmp reads it.
const COMMANDHELP_t *CommandHelp(const char *word) {
    // A plain scan is enough for so short a table. The order of the rows does not affect the
    // result, because the words are distinct and compared to their ends: "M" passes over MN
    // wherever that row stands.
    for (int16_t i = 0; i < COMMAND_HELP_COUNT; i++)
        if (strcasecmp(COMMAND_HELP[i].word, word) == 0) return &COMMAND_HELP[i];
    // An unknown or empty word ends here. That is an ordinary answer, so a caller tests for NULL
    // before it reads a field.
    return NULL;
}
