// The story player: the main loop and its command table, the message window,
// talk animations, pictures, music, menus, jumps, story variables and the
// reader's ESC menu. The record reader is in story/storyfile.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/savefile.h"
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

#define COMMAND_COUNT 23
extern const COMMAND_t COMMANDS[COMMAND_COUNT];
// The index of the first entry matching the command word, or -1.
int16_t FindCommand(const char *command);

// Where in the story file the record being carried out begins (the one just
// read between records): the point a save goes on from.
extern long RECORDPOS;

// The screen the player draws on (inithan's mode: 640 x 480, 16 colours).
#define STORY_SCREEN_MODE 3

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

// Where each loaded frame came from, so that a save can name it.
typedef struct {
    char name[NAME_SIZE]; // the GDF file; empty while the frame is not loaded
    uint8_t num;          // the picture in it
} TALKANIFILE_t;
extern TALKANIFILE_t TALKANIFILE[TALKANI_SLOTS][TALKANI_FRAMES];

// Frames with a clear colour (TAT): its pixels show the screen under them.
// -1 for the frames of TAS, drawn whole.
extern int16_t TALKANICLEAR[TALKANI_SLOTS];
// The screen under a clear slot's frames, read at its first step and put
// back before each next one; null before.
extern unsigned char *TALKANIUNDER[TALKANI_SLOTS];

void TalkAniMenu(const char *src);      // TAS slot, + 3 frame records
void TalkAniClearMenu(const char *src); // TAT slot colour, + 3 frame records
// The screen under the clear frames was drawn anew (CLS, a strip picture):
// what was kept of it is let go, and read again at the next step.
void TalkAniForget(void);
// Draws frame `frame` of a slot with a clear colour over the screen as it is
// now, which it keeps as the screen under the frames (a load does this).
void TalkAniShow(uint8_t aninum, int16_t frame);
void TalkAniEndMenu(const char *src); // TAE slot
void LoadTalkGDF(int16_t x, int16_t y, const char *name, uint8_t num, uint8_t aninum,
                 uint8_t subaninum);
void TalkAniEnd(uint8_t aninum);
void FreeAnimate(uint8_t aninum);
void TalkAniOn(int16_t aninum);
void PlayTalkAnimate(void);

// ========================================================== message window
// Draws `max` lines over the bottom of the screen, four to a page with a
// prompt after each page; `wait` 1 types them out with a delay before every
// character (TS), 0 draws them at once (PS).
void Message(char **message, int16_t max, int16_t wait);

// While a message is on: the message area as it was before it (an image
// block drawn at (0, top)), the state it began with, and the page shown or
// typed now. A save made during the message is the state before it and that
// page, so that a load goes through the message again to that page.
// `buffer` is null while no message is on.
typedef struct {
    const unsigned char *buffer;
    int16_t top;
    int16_t forecolor, backcolor;
    int16_t num[TALKANI_SLOTS];   // TALKANINUM
    uint8_t state[TALKANI_SLOTS]; // TALKANISTATE
    int16_t page;                 // 0 for the first
} MESSAGEUNDER_t;
extern MESSAGEUNDER_t MESSAGEUNDER;

// The band behind the message text (BAND mode colour): BAND_NONE,
// BAND_SHADED or BAND_SOLID of screen/screen.h, laid over the picture at
// the start of every page and put back with it.
extern int16_t MESSAGEBAND, MESSAGEBANDCOLOUR;
void BandMenu(const char *src); // BAND mode colour

// ================================================ print and talk commands
void PrintsMenu(const char *src); // PS count, + count text records
void TalksMenu(const char *src);  // TS count, + count text records

// ============================================== picture and music commands
// Operands 2 to 7 of PI, TPI and FPI: where the picture goes, which
// picture of which GDF file, in which palette of which PAL file.
typedef struct {
    int16_t x, y;
    char imagename[NAME_SIZE];
    uint8_t imagenum;
    char palname[NAME_SIZE];
    uint8_t palnum;
} PICTUREPLACE_t;
void GetPicturePlace(const char *src, PICTUREPLACE_t *pic);
void PutImageMenu(const char *src);      // PI x y file num pal palnum
void SPutImageMenu(const char *src);     // SPI file pal
void PutClearImageMenu(const char *src); // TPI x y file num pal palnum colour
void FadeStripMenu(const char *src);     // FSPI file pal length
void FadePictureMenu(const char *src);   // FPI x y file num pal palnum length
// A fade's length as the author writes it: seconds ("2", "1.5s") or
// retraces ("90r"), in retraces; -1 when it is none of these.
int16_t FadeLength(const char *operand);
void MusicMenu(const char *src); // PM file
void MusicStopMenu(void);        // SM
// Plays the song `name` as PM does and remembers it as the song playing.
void PlaySong(const char *name);
extern char MUSICNAME[SAVE_NAME_SIZE]; // the song PM played last; empty after SM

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
// Writes the variable file afresh with the `size` bytes of `vars`.
void LoadVar(const uint8_t *vars, uint32_t size);

// ========================================================= the reader's menu
#define LISTMENU_COUNT 4
extern const char *const LISTMENU[LISTMENU_COUNT];
// 0 when the story goes on, -1 when the reader ended it (the story file is
// then closed and READEREND set: a page prompt that opened the menu ends its
// message, and the main loop then ends the story).
int16_t UserMenu(void);
extern int16_t READEREND;

// ================================================================= reports
// Writes the text of a notice box to stderr with where the story was: the
// story file, the record and the script line it came from. Deterministic:
// nothing of the time or the host goes in.
void NoticeReport(const char *str);
// A text the player shows, in Johab, as `size` bytes at most of UTF-8 for
// stderr (ASCII as it is).
void ReportText(const char *johab, char *text, size_t size);

// ============================================================ saving stories
// Results of saving and loading, below 0 (with SAVE_DAMAGED and
// SAVE_OTHER_VERSION of player/savefile.h).
#define SAVE_EMPTY (-3)        // no file in the slot
#define SAVE_NO_STORY (-4)     // the story file it names is not there
#define SAVE_MEMORY_ERROR (-5) // no memory for the screen or the file
#define SAVE_WRITE_ERROR (-6)  // the file could not be written; errno says why
#define SAVE_QUICK_SLOT 1      // F5 and F9
#define SAVE_AUTO_SLOT 0       // kept when the reader quits or closes the window

// Saves the story as it stands into slot 1-9, or the automatic slot 0. 0 or
// a result above.
int16_t SaveStory(int16_t slot);
// Reads and checks slot 0-9 and, when it can be loaded, holds it until the
// main loop carries it out (LoadApply); nothing of the story changes before
// that. 0 or a result above. `quick`: a notice says so once it is loaded.
int16_t LoadStory(int16_t slot, int16_t quick);
// The time and story name of slot 0-9, as SaveFilePeek; SAVE_EMPTY for none.
int16_t PeekSlot(int16_t slot, SAVEFILE_t *save);
// The story name of the slot LoadStory read last, for the notice when that
// story file is missing.
const char *LoadStoryName(void);
// A load is waiting: what waits for keys (the page prompt, the menus) returns
// at once, and the main loop then carries the load out.
#define LOAD_MENU 1
#define LOAD_QUICK 2
#define LOAD_RELOAD 3 // the running story, its story file read again
#define LOAD_RESUME 4 // an earlier prompt of this run, the reader gone back to it
extern int16_t LOADPENDING;
// The page a load went on at: the message of the record read next passes
// over the pages before it. The main loop drops it after that record.
extern int16_t LOADPAGE;
// Holds the running story as a save would keep it, to go on from record
// `offset` of its story file as the file is now, the next time the main loop
// carries a load out; `notice` (or NULL) is said then. 0 or a SAVE_* result.
int16_t LoadRunning(uint32_t offset, const char *notice);
void LoadApply(void);
void LoadCancel(void);
// At a prompt of the story (a page of a message, a choice menu), where the
// surroundings keep earlier prompts: the story's state as a save would keep
// it, handed to them just before the prompt is told (dos_keep_state: in no
// time of the story's).
void TellPromptState(void);
// The reader went back to an earlier prompt (the key KEY_RESUME): its state,
// checked as a slot file is, held as LoadStory holds a slot. 0 or a result
// above (SAVE_EMPTY when no state came with the key).
#define KEY_RESUME ((int16_t)0xFF00) // scan code 0xFF: no keyboard gives it
int16_t ResumeStory(void);

// The notice's text for a result of SaveStory or LoadStory.
void SaveErrorText(int16_t code, int16_t slot, char *text, size_t size);
// The slot menus behind the first two entries of the reader's menu.
void SaveMenu(void);
void LoadMenu(void);
// The reader's settings (pc/dos.h: dos_settings_count) as a list menu.
void SettingsMenu(void);
// The screen of slot `slot` as an image block of the whole screen in a new
// far buffer (*screen, which the caller frees), and its DAC (768 bytes)
// into `dac`: 0, or LoadStory's errors for a slot that cannot be loaded.
int16_t ReadSlotScreen(int16_t slot, uint8_t **screen, uint8_t *dac);
// The small picture of slot `slot` beside the slot menu, framed, its top
// left at pixel (px, py); none for a slot that cannot be loaded or where
// it does not fit. SlotPictureHide puts the screen under it back. While it
// is shown: the screen under it, an image block drawn at SLOTPICTUREX,
// SLOTPICTUREY; else null.
void SlotPictureShow(int16_t slot, int16_t px, int16_t py);
void SlotPictureHide(void);
extern uint8_t *SLOTPICTUREUNDER;
extern int16_t SLOTPICTUREX, SLOTPICTUREY;
// F5 (save to slot 1) and F9 (load it) at a prompt or in a menu, in an
// author's run Ctrl+R (the story file again), and KEY_RESUME: 0 for any
// other key, 1 when the key was taken, -1 when a load now waits.
int16_t QuickKey(int16_t key);
// An author's run (authorrun.cpp): --at starts the story after a label or
// at a script line, past the logo screen; --set N=V sets variables first;
// Ctrl+R then reads the story file again and goes on from the same place in
// its new text (ReloadStory), which the watch of the folder (--watch) also
// asks for once a changed script compiled.
#define AUTHOR_SETS_MAX 64
#define KEY_RELOAD 0x12                    // Ctrl+R, as getkey gives its character
extern int16_t RELOADKEY;                  // Ctrl+R reloads: an author's run
int16_t AuthorStartAt(const char *where);  // -1 for a bad LABEL|LINE
int16_t AuthorSet(const char *assignment); // -1 for a bad N=V, -2 for one too many
int16_t AuthorStarting(void);              // --at was given
// In the story's folder: the start --at names is there (0), else -1 and why.
int16_t AuthorCheck(const char *story, char *why, size_t size);
// Once the story file is open: the variables set, the story taken to its start.
void AuthorStart(void);
// The reload of Ctrl+R: 0 when it now waits for the main loop, -1 when the
// story file cannot be read again.
int16_t ReloadStory(void);
// A notice that goes away by itself.
void QuickNotice(const char *text);
// The automatic save, while a story runs: kept when the reader ends the story
// in the menu or closes the window, and given up when the story comes to its
// end, so that going on from it (storyplay --continue) goes on from where
// the reader stopped, or starts afresh.
void AutoSave(void);
void AutoSaveDrop(void);
// Set while a fade runs (FADE_OUT, FADE_IN): a save made meanwhile is the
// story as the fade will leave it, the record after it next.
#define FADE_OUT 1
#define FADE_IN 2
extern int16_t FADING;
