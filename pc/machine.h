// The machine behind pc/dos.h: virtual time, the interrupt controller and
// timer, the port table, the memory map and the devices on it. Only pc/, the
// front ends and the tests include this header; system code never does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

// One clock for everything: counts of the timer's input.
constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t seconds_to_counts(double s) {
    return static_cast<uint64_t>(s * kTimerHz);
}
constexpr double counts_to_seconds(uint64_t c) {
    return static_cast<double>(c) / kTimerHz;
}

enum class Adapter { vga, ega, ega64, egamono, hercules, none };

struct Config {
    Adapter adapter = Adapter::vga;
    unsigned mpu_base = 0x330; // 0x330, 0x320, or 0 for no interface
    long heap_limit = -1;      // bytes of far heap; -1 = no limit
    long heap_fail_at = 0;     // make the Nth allocation fail (0 = never); for tests
    // The date and time the machine starts at, as seconds since 1970 of its
    // own clock (local time, no zone). 2000-01-01 00:00:00 unless the front
    // sets the host's clock; see dos_getdate.
    long long clock_origin = 946684800;
};

// A fresh machine: time 0, timer at 65536, the BIOS vector-8 handler in place,
// the BIOS data area filled for the adapter, text mode 3, empty keyboard
// buffer, heap empty, MIDI and text sinks and scripted keys cleared.
void reset(const Config &config = {});
const Config &config();

// ------------------------------------------------------------- time
uint64_t now();
// Let `counts` pass as work of the program; IRQ0 is delivered when due.
void spend(uint64_t counts);
// A poll found nothing new: jump to the next moment at which what the
// program finds may change (IRQ0, a timed key, the time limit), or to
// `limit` if that comes first. Delivers what is due.
void skip_to_next_event(uint64_t limit = UINT64_MAX);
// The moment the next IRQ0 is due.
uint64_t next_irq0();

// --max-time: once `t` is reached the run ends with status 4 at the next
// platform call of the main line (never inside an interrupt handler).
// UINT64_MAX (the reset value) is no limit.
void set_time_limit(uint64_t t);
// Calls `fn` when virtual time reaches `t` (at once, at the next platform
// call, if `t` has passed), wherever the program is then, also inside an
// interrupt handler. `fn` may push keys and render the screen; it must not
// make platform calls that cost time. The id returned cancels the event
// while it has not run. An event ends skip_to_next_event unless `ends_skip`
// is false: such an event (the retrace announced to the host) runs at its
// time inside the skip, so that when a waiting program next looks does not
// depend on when its surroundings are told of something.
using EventId = uint64_t;
EventId schedule(uint64_t t, std::function<void()> fn, bool ends_skip = true);
void cancel(EventId id); // 0, or an event that ran or was cancelled: nothing happens
// True once end_run was called, or main() saw dos_main return
// (note_run_ending): the program's exit handlers are running.
bool run_ending();
void note_run_ending();

// Costs of machine accesses, in timer counts.
constexpr uint64_t kPortCost = 1; // about a microsecond
constexpr uint64_t kMemCost = 0;  // display memory: charged per 4 bytes, see memory.cpp
// An empty keyboard poll or an unchanged clock reading lets time skip towards
// the next event, but by at most this much: a loop that waits still gets
// there in a few cheap iterations, while a single poll between other work
// (the player's ESC check between records) stays about as cheap as it is on
// the machine it stands for.
constexpr uint64_t kPollSkipLimit = kTimerHz / 4000; // a quarter of a millisecond
// Display memory and video ROM accesses (peekb ... pokefill on A000-C7FF):
// one count for every kDisplayBytesPerCount bytes. Conventional memory and
// the BIOS data area cost nothing.
constexpr uint64_t kDisplayBytesPerCount = 4;

// --------------------------------------------------------- interrupts
bool interrupts_enabled();
bool in_interrupt();       // a hardware interrupt handler is running
bool irq0_in_service();    // the PIC holds IRQ0 in service (no EOI yet)
void bios_timer_handler(); // the BIOS's own vector-8 handler
uint32_t bios_ticks();     // the tick count at 0040:006C
unsigned timer_divisor();  // channel 0's count in force, 1..65536

// -------------------------------------------------------------- ports
using PortIn = std::function<uint8_t(unsigned port)>;
using PortOut = std::function<void(unsigned port, uint8_t value)>;
// Devices claim their ports at reset. Unclaimed ports read 0xFF.
void register_ports(unsigned first, unsigned last, PortIn in, PortOut out);

// The BIOS data area (0040:0000-0040:00FF), for devices that keep their
// state there; no time passes through this pointer.
uint8_t *bios_data_area();

// ------------------------------------------------------------ devices
// Adapter (pc/vga): planes, registers, DAC, retrace; screen rendering.
struct Screen {
    int width = 0, height = 0; // 0 x 0 in text mode
    std::vector<uint8_t> rgb;  // width * height * 3, 8 bits a component
};
Screen render_screen(); // what the monitor shows now
bool screen_changed_since(uint64_t generation);
uint64_t screen_generation(); // grows on every change of what is shown
int bios_video_mode();
// The moment the next vertical retrace begins: when the adapter's input
// status port will first show the vertical sync of the current raster.
// The adapter announces each one to the host (Host::retrace) through the
// event queue, and schedules anew whenever its raster changes.
uint64_t next_retrace();

// MIDI OUT: every byte the MPU-401 sends in UART mode, time-stamped.
using MidiSink = std::function<void(uint64_t time, uint8_t byte)>;
void add_midi_sink(MidiSink sink);

// Text shown (dos_shown), for the fronts that tell it to a reader: the kind
// (SHOWN_PAGE ...), the selected entry of a list, the lines as drawn.
struct ShownText {
    int kind = 0;
    int current = 0;
    std::vector<std::string> lines; // ASCII and Johab bytes
};
using TextSink = std::function<void(uint64_t time, const ShownText &text)>;
void add_text_sink(TextSink sink);

// The watch of the story's files that the program asks for (dos_watch), for
// the front that can keep it; without one, dos_watch does nothing.
using WatchHandler = std::function<void(const char *story)>;
void set_watch_handler(WatchHandler handler);

// The reader's settings the program shows (dos_settings_count ...), for the
// front that keeps them: their number, setting i as a menu line (ASCII and
// Johab bytes) and a step of it (+1 or -1, wrapping or not). Without one
// there are none.
struct SettingsHandler {
    std::function<int()> count;
    std::function<std::string(int i)> text;
    std::function<void(int i, int step, bool wrap)> step;
};
void set_settings_handler(SettingsHandler handler);

// The states a program hands with its prompts (dos_prompt_state), for the
// front that keeps the screens of earlier prompts: kept only once the front
// says so; taken once for each prompt serial (empty when it had none). A state
// given back, with the key word 0xFF00, is what dos_taken_state hands the
// program.
void set_keeps_states(bool keep);
std::vector<uint8_t> take_prompt_state(uint64_t serial);
void give_back_state(std::vector<uint8_t> state);

// Keyboard: a BIOS key word (scan code high, character low) into the buffer,
// as the keyboard interrupt would put it. False when the buffer is full.
bool push_key(uint16_t word);
void set_shift_state(uint8_t flags); // 0040:0017
int keys_waiting();

// Heap accounting.
long heap_in_use();
long heap_allocations(); // successful and failed calls so far

// ---------------------------------------------------- front-end hooks
// What the running program's surroundings do at the machine's waiting points.
// Headless: nothing waits. Window: sleep towards the wall clock, pump events.
class Host {
  public:
    virtual ~Host() = default;
    // Virtual time is about to jump to `t` (an idle skip), or a vertical
    // retrace began at `t` (so a busy program is paced too): a window sleeps
    // until the wall clock reaches it.
    virtual void wait_until(uint64_t t) { (void)t; }
    // Vertical retrace began (a window presents a frame if the screen changed).
    virtual void retrace() {}
    // The adapter is about to change its display mode (a BIOS mode set, the
    // Hercules card's graphics switched): what it shows is still the old
    // mode's picture, for a front that keeps the last one.
    virtual void mode_changing() {}
    // The program waits at a prompt with no key in the buffer (dos_idle).
    // Returns after a key was pushed or time was let pass.
    virtual void prompt() = 0;
};
void set_host(Host *host);
Host *host();

// What the program last told of the prompt it waits at (dos_prompt), for the
// fronts. `serial` grows each time a new wait is told (a list's selection
// moving is the same wait); kind PROMPT_NONE between prompts.
struct PromptHint {
    int kind = 0;
    int text = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int item_top = 0, item_height = 0;
    int count = 0, current = 0;
    uint32_t place = 0; // a page's place in the story, 0 when not told
    uint64_t serial = 0;
};
const PromptHint &prompt_hint();
// The reader's typing delay (dos_text_delay), in percent, 25-400.
void set_text_delay(int percent);

// Ends the run from inside the machine (keys used up, time limit, window
// closed): the program's exit handlers run, then the process ends.
[[noreturn]] void end_run(int status);
// The reader closes the program (the window, a scripted CLOSE): the close
// handler the program set (dos_at_close) runs, then the run ends with 0.
[[noreturn]] void close_run();

} // namespace pc
