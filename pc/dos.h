// The PC services the system's code calls: ports, interrupts, memory by
// segment:offset, the BIOS, the keyboard, the clock, the far heap and files.
//
// This is the whole boundary. System code (hanlib, screen, music, player,
// compiler, tools) includes this header and nothing else of pc/, with one
// addition: the display library's tools build (hanlib/bgihan*) and the image
// tools also call the host graphics library through pc/bgi.h. What lies behind
// both is the machine in pc/machine.h. No system file includes the host
// libraries (SDL, FluidSynth, libpng, sndfile): only front/ does.
// tests/boundary checks every include line against these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- I/O ports
uint8_t inportb(unsigned port);
void outportb(unsigned port, uint8_t value);
// 16-bit forms: the low byte goes to (comes from) `port`, the high byte to
// `port + 1`. An index register pair is thus written in one call, index in
// the low byte and data in the high byte.
unsigned inport(unsigned port);
void outport(unsigned port, unsigned value);

// ------------------------------------------------- processor interrupt flag
void disable(void); // CLI
void enable(void);  // STI

// ------------------------------------------------------- interrupt vectors
// An interrupt handler. Calling one directly is the way the processor calls
// it: it runs to its end and returns as from an interrupt.
typedef void (*isr_t)(void);

isr_t getvect(int intno);
void setvect(int intno, isr_t handler);
// The vector table entry itself (0000:intno*4), for code that writes the
// table directly.
isr_t *vector_entry(int intno);

// ------------------------------------------------- memory by segment:offset
// Display memory (A000, A800, B000, B800) goes through the adapter: reads load
// the latches, writes obey the write mode, map mask and bit mask. 0040 is the
// BIOS data area, C000 the video ROM.
uint8_t peekb(unsigned seg, unsigned off);
void pokeb(unsigned seg, unsigned off, uint8_t value);
uint16_t peek(unsigned seg, unsigned off); // little-endian word
void poke(unsigned seg, unsigned off, uint16_t value);

// String moves, byte by byte in ascending order, each byte a full memory
// access as above (REP MOVSB / REP STOSB).
void movedata(unsigned srcseg, unsigned srcoff, unsigned dstseg, unsigned dstoff, size_t n);
void peekbytes(void *dst, unsigned seg, unsigned off, size_t n);
void pokebytes(unsigned seg, unsigned off, const void *src, size_t n);
void pokefill(unsigned seg, unsigned off, uint8_t value, size_t n);

// -------------------------------------------------------------- BIOS calls
struct WORDREGS {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    struct WORDREGS x;
    struct BYTEREGS h;
};
// Segment registers of a call. `buffer` stands for the ES:DX (or ES:BX)
// buffer of the functions that take one (INT 10h AX=1002h, INT 21h AH=40h).
struct SREGS {
    uint16_t es, cs, ss, ds;
    void *buffer;
};
enum : uint16_t { FLAG_CARRY = 0x0001, FLAG_ZERO = 0x0040 };

// INT 10h (video), INT 16h (keyboard), INT 21h AH=40h (write to a handle).
// Returns AX after the call; `out->x.flags` holds the zero and carry flags.
int int86(int intno, union REGS *in, union REGS *out);
int int86x(int intno, union REGS *in, union REGS *out, struct SREGS *segs);

// ----------------------------------------------------------- keyboard
int kbhit(void); // a key is waiting in the BIOS buffer
int getch(void); // waits; a key without a character gives 0, then its scan code

// The DOS idle call (INT 28h): a loop that waits for the reader's key and for
// nothing else calls it each time it finds no key waiting.
void dos_idle(void);

// What kind of wait a prompt is, told by the code that waits, so that what
// surrounds the program can act on the right kind: turn a page for a reader in
// a hurry, point at a list entry. Told before the wait, told again when a
// list's selection moves, and taken back with PROMPT_NONE (or a null pointer)
// when the wait is over. It costs no time and changes nothing the program sees.
enum { PROMPT_NONE = 0, PROMPT_PAGE = 1, PROMPT_LIST = 2 };
struct dos_prompt_t {
    int16_t kind;
    int16_t text; // PROMPT_PAGE: bytes of text shown on the page
    // PROMPT_LIST, in screen pixels: the frame, the top of entry 0 and the
    // height of one entry; the number of entries and the one selected.
    int16_t left, top, right, bottom;
    int16_t item_top, item_height;
    int16_t count, current;
    // PROMPT_PAGE: where in the story the page is, the same number each time
    // the same page of the same story waits (0: not told), so that the front
    // can tell a page the reader has read before.
    uint32_t place;
};
void dos_prompt(const struct dos_prompt_t *prompt);
// The reader's scale of the typing delay of a talking message, in percent of
// the delay the program has (25 to 400; 100 unless the reader set another).
int dos_text_delay(void);

// The text the program has just put on the screen, told for readers who do
// not see it (read aloud, a screen reader, a log): a page of a message once it
// is complete, a list menu's entries when it opens and its selection each time
// it moves, a notice box's text, a caption of the logo or farewell screen. The bytes are as drawn
// (ASCII and Johab). It costs no time and changes nothing the program sees.
enum { SHOWN_PAGE = 1, SHOWN_LIST = 2, SHOWN_SELECTION = 3, SHOWN_NOTICE = 4, SHOWN_CAPTION = 5 };
struct dos_shown_t {
    int16_t kind;
    int16_t count;            // lines of a page, a notice or a caption; entries of a list
    int16_t current;          // SHOWN_LIST, SHOWN_SELECTION: the entry selected
    const char *const *lines; // `count` zero-ended lines
};
void dos_shown(const struct dos_shown_t *shown);

// An author's run asks its surroundings to watch the story's files (its
// scripts, pictures and songs in the current folder): once a changed script
// compiled, or a picture or song changed, they give the key Ctrl+R at the
// next prompt, which the story reads as "the story file again". `story` is
// the story's name. Where nothing can watch, nothing happens. Like
// dos_prompt it costs no time.
void dos_watch(const char *story);

// The reader's settings that the program's surroundings keep (the text's
// speed, the music's volume ...), for a menu of the program's own: how many
// there are; setting `i` as a line of that menu, as drawn (ASCII and Johab),
// zero-ended into `text` of `size` bytes (0, or -1 with `text` empty for no
// such setting); and setting `i` stepped to its next value (`step` 1) or the
// one before (-1), with `wrap` from the last value to the first and back.
// Where nothing keeps settings there are none. Like dos_prompt they cost no
// time.
int dos_settings_count(void);
int dos_setting_text(int i, char *text, int size);
void dos_setting_step(int i, int step, int wrap);

// The state of the story at a prompt, for a reader who goes back to it.
// Where the surroundings keep the screens of earlier prompts
// (dos_keeps_states), the program, just before it tells a prompt, gives
// dos_keep_state a function that hands the bytes of the state it would go on
// from to dos_prompt_state. That function runs at once, in no time (nothing
// falls due while it runs, so a run that keeps states plays as one that does
// not). The bytes belong to the next new prompt told; a null pointer drops
// ones not yet told. When the reader goes back to a prompt, a key that no
// keyboard gives (scan code 0xFF, character 0) is put in the buffer, and
// dos_taken_state hands its state back: its size (0 for none), copied into
// `buffer` and forgotten when `size` holds it. These cost no time.
int dos_keeps_states(void);
void dos_keep_state(void (*capture)(void));
void dos_prompt_state(const void *data, uint32_t size);
uint32_t dos_taken_state(void *buffer, uint32_t size);

// ----------------------------------------------------------------- clock
// BIOS timer ticks since the program started (18.2 a second).
#define CLK_TCK 18.2
long dos_clock(void);

// The date and the time of day (INT 21h AH=2Ah and AH=2Ch). In a window they
// follow the host's local clock; headless they start at a fixed moment and
// run with virtual time, so that a run stays the same from one day to the
// next.
struct dosdate_t {
    uint8_t day;       // 1-31
    uint8_t month;     // 1-12
    uint16_t year;     // 1980-2099
    uint8_t dayofweek; // 0 = Sunday
};
struct dostime_t {
    uint8_t hour;    // 0-23
    uint8_t minute;  // 0-59
    uint8_t second;  // 0-59
    uint8_t hsecond; // hundredths, 0-99
};
void dos_getdate(struct dosdate_t *date);
void dos_gettime(struct dostime_t *time);

// ---------------------------------------------------------------- far heap
// The far heap, limited by the machine's heap size; null when it is exhausted.
void *farmalloc(unsigned long nbytes);
void *farcalloc(unsigned long nunits, unsigned long unitsz);
void farfree(void *block);

// ------------------------------------------------------------------- files
// Opens an 8.3 name in the current folder, the name matched without regard to
// case. Modes as stdio's; "t" (text mode) reads CR LF as LF and ends the file
// at ^Z. The stream is a stdio FILE: fread, fgets, fseek, fclose as usual (a
// text stream, read or written through its CR LF filter, has no handle).
// Only a regular file of the folder opens: a path, a DOS device name, a FIFO
// or device give ENOENT, a symbolic link ELOOP, a folder EISDIR, and none of
// them is waited on.
FILE *dos_fopen(const char *name, const char *mode);
// Opens for binary reading a file the command line names, by any path (a
// link the user gives is followed). Only a regular file opens: a FIFO or a
// device gives ENOENT and a folder EISDIR, at once, never waited on.
FILE *dos_fopen_arg(const char *path);
// Renames a file of the current folder (INT 21h AH=56h), both names matched
// as dos_fopen matches them. A file under the new name is replaced, in one
// step: whoever looks finds either the old file or the new one, never
// neither. 0, or -1 with errno set.
int dos_rename(const char *oldname, const char *newname);
// Deletes a file of the current folder (INT 21h AH=41h). 0, or -1 with errno.
int dos_remove(const char *name);
// Writes what DOS holds of the file open on `handle` to the disk (INT 21h
// AH=68h), so that a rename after it cannot make a half-written file. 0 or -1.
int dos_commit(int handle);
// Length in bytes of the file open on `handle` (fileno of a binary stream).
long filelength(int handle);
// Output written aside: a temporary file named here is removed should a
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) end the process before it is
// renamed into place or given up. Up to 8 at a time; 0, or -1 when full.
int dos_temp_add(const char *path);
void dos_temp_drop(const char *path); // renamed or removed: no longer ours
// The ways out of a program that writes files: SIGXFSZ is ignored, so a
// write past the file-size limit fails with EFBIG and is reported, and the
// signals above remove the temporary files before they end the process.
void dos_guard_files(void);
// Holds back those signals while a group of renames must happen as one;
// one that came meanwhile takes effect at the release.
void dos_hold_signals(void);
void dos_release_signals(void);
// Holds the current folder for this process until it ends: 0, or -1 with
// errno EWOULDBLOCK when another process holds it.
int dos_hold_folder(void);
// For a current folder the program cannot write: the files it writes,
// renames and removes are those of `folder` (an absolute path) from now on,
// and a file it reads is looked for there first, then in the current folder.
// The same names, limits and checks as in the current folder. 0, or -1 with
// errno when `folder` is no folder.
int dos_keep_files(const char *folder);
// DOS write to a handle (INT 21h AH=40h); returns the bytes written or -1.
int dos_write(int handle, const void *buf, unsigned n);

// The reader closes the program from outside (the window's close button):
// `handler` runs first, while the machine still runs, then the program ends
// with status 0. Null: none (the program just ends).
void dos_at_close(void (*handler)(void));

// ------------------------------------------------------ the kit's messages
// The kit's own messages (usage, help, warnings, the tools' reports and
// errors, the player's lines on stderr; never the system's notice texts,
// which stay as they are) in the user's language, as the locale chooses it
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). dos_messages_start, at the start of
// main, reads the locale; until then, and for a text the catalogue lacks,
// dos_message gives the English text itself.
void dos_messages_start(void);
// The translation is checked as a format where the English text is one.
const char *dos_message(const char *english) __attribute__((format_arg(1)));
// _("...") marks a message for the catalogue (po/) and gives it translated;
// N_("...") marks one where it stands (a table's entry), for a _() where it
// is used.
#define _(english) dos_message(english)
// The same for the window and sound module, which binds only to the
// program's pc:: functions (front/start/exports.list): pc::translated("...").
namespace pc {
const char *translated(const char *english) __attribute__((format_arg(1)));
}
#define N_(english) english

// ------------------------------------------------------------ program entry
// Each graphical program defines these two. pc/ provides main(): it takes the
// platform options off the command line, starts the machine, and calls
// dos_main with the program's name and its own arguments. What dos_main
// returns is the exit status; exit() may be called at any time as well.
struct dos_program_info {
    const char *name;    // "storyplay"
    const char *usage;   // "NAME"
    const char *summary; // one line for --help
    // Optional: looks at the program's own arguments (as dos_main gets them)
    // before any window or sound opens. 0 lets the run go on; anything else
    // ends it with that exit status, the check having said why on stderr.
    int (*check_args)(int argc, char *argv[]) = nullptr;
    // Non-null: what a run keeps in its folder ("QUON.SAV, the story's
    // variables"); then one run of the program at a time in a folder, and
    // a second stops before the machine starts.
    const char *folder_state = nullptr;
    // Optional: checks of what the program finds in its folder, once it is
    // settled and held (and, for a folder that cannot be written, its files
    // kept aside): as check_args, 0 to go on, else the exit status.
    int (*check_folder)(void) = nullptr;
};
extern const dos_program_info dos_program;
// The program's own options, each with the name of its value after a blank
// when it takes one ("--load N"). They may stand anywhere on the command line
// among the platform options; the program gets them (and their values) first
// among its arguments, then "--" if it was given, then its operands.
// Null-terminated. A program that has none need not define it (an empty list
// is provided).
extern const char *const dos_program_options[];
int dos_main(int argc, char *argv[]);
