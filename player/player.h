// The story player: the main loop and its command table, the message window,
// talk animations, pictures, music, menus, jumps, story variables and the
// reader's ESC menu. The record reader is in story/storyfile.h.
#pragma once

#include <cstdint>

#include "story/storyfile.h"

// Keys the player compares.
#define KEY_ENTER 13
#define KEY_ESC 27

// ================================================================ the loop
// Runs the story `file` (a name without ".str") from its first record until
// END, the end of the story file or the reader's choice to end it.
void MainLoop(const char *file);

// One entry of the command table. `first` is 0 when the whole command word
// is compared, else the number of leading characters compared, so that
// commands without operands match while their word still ends in the
// record's newline. Comparisons ignore case.
typedef struct {
    const char *word;
    int16_t first;
    void (*handler)(const char *src);
} COMMAND_t;

#define COMMAND_COUNT 18
extern const COMMAND_t COMMANDS[COMMAND_COUNT];
// The index of the first entry matching the command word, or -1.
int16_t FindCommand(const char *command);

// ========================================================== message window
// Draws `max` lines over the bottom of the screen, four to a page with a
// prompt after each page; `wait` 1 types them out with a delay before every
// character (TS), 0 draws them at once (PS).
void Message(char **message, int16_t max, int16_t wait);

// ========================================================= talk animations
#define TALKANI_SLOTS 5
#define TALKANI_FRAMES 3

typedef struct {
    int16_t x, y;                          // where the frames are drawn
    unsigned char *buffer[TALKANI_FRAMES]; // image blocks; null when not loaded
} TALKANIMATE_t;

extern TALKANIMATE_t TALKANIMATE[TALKANI_SLOTS];
extern int16_t TALKANINUM[TALKANI_SLOTS];   // frame to draw next
extern uint8_t TALKANISTATE[TALKANI_SLOTS]; // 1 = on

void TalkAniMenu(const char *src);    // TAS slot, + 3 frame records
void TalkAniEndMenu(const char *src); // TAE slot
void LoadTalkGDF(int16_t x, int16_t y, const char *name, uint8_t num, uint8_t aninum,
                 uint8_t subaninum);
void TalkAniEnd(uint8_t aninum);
void FreeAnimate(uint8_t aninum);
void TalkAniOn(int16_t aninum);
void PlayTalkAnimate(void);

// ================================================ print and talk commands
void PrintsMenu(const char *src); // PS count, + count text records
void TalksMenu(const char *src);  // TS count, + count text records

// ============================================== picture and music commands
void PutImageMenu(const char *src);  // PI x y file num pal palnum
void SPutImageMenu(const char *src); // SPI file pal
void MusicMenu(const char *src);     // PM file
void MusicStopMenu(void);            // SM

// ==================================================== jumps and menus
extern int16_t MENUCOUNT;       // entry chosen at the last M, -1 for ESC
void MenuMenu(const char *src); // M count, + count entry records
void MenuNum(const char *src);  // MN value count
void GotoMenu(const char *src); // GT story label
// The notice for a story file that cannot be opened, naming it.
void StoryFileNotice(const char *name);

// ========================================================= story variables
#define VARFILE "QUON.SAV"
#define VARFILE_SIZE 1000
extern uint8_t VARCOUNT; // the value of the variable last read by VR

void StartVar(void);
void WriteVar(const char *filename, uint16_t num, uint8_t result);
void ReadVar(const char *filename, uint16_t num);
void WriteVarMenu(const char *src); // VW number value
void ReadVarMenu(const char *src);  // VR number
void VarNumMenu(const char *src);   // VN value count

// ========================================================= the reader's menu
#define LISTMENU_COUNT 3
extern const char *const LISTMENU[LISTMENU_COUNT];
// 0 when the story goes on, -1 when the reader ended it (the story file is
// then closed).
int16_t UserMenu(void);

// ================================================================= reports
// Writes the text of a notice box to stderr with where the story was: the
// story file, the record and the script line it came from. Deterministic:
// nothing of the time or the host goes in.
void NoticeReport(const char *str);
