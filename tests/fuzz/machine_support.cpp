// Built into each machine target with the display library it links: the
// player's (hanlib, with music and the screen utilities) or the tools'
// (hanlib_bgi, HANLIB_BGI defined).
#include "tests/fuzz/machine_support.h"

#include <cstring>

#include "hanlib/fonts/fontdata.h"
#include "hanlib/hanlib.h"
#include "pc/dos.h"
#include "tests/hanlib/hanlib_fixture.h"

#ifdef HANLIB_BGI
#include "hanlib/bgihan.h"
#include "tests/tools/bgihan_globals.h"
#else
#include "music/midiker.h"
#include "screen/screen.h"
#include "tests/music/music_globals.h"
#endif
#ifdef QSK_FUZZ_PLAYER
#include "music/music.h"
#include "player/player.h"
#include "tests/fuzz/files.h"
#endif

namespace fuzz {
namespace {

AutoHost the_host;

#ifndef HANLIB_BGI
void reset_screen_globals() {
    std::memset(red, 0, sizeof red);
    std::memset(green, 0, sizeof green);
    std::memset(blue, 0, sizeof blue);
    in_rate = out_rate = 100;
    LISTMENUUNDER = nullptr;
    ListMenuKeyHook = nullptr;
    ListMenuSelectHook = nullptr;
}
#endif

#ifdef QSK_FUZZ_PLAYER
// The player's tables as the program starts (frames went with the heap).
void reset_player_globals() {
    for (TALKANIMATE_t &t : TALKANIMATE)
        t = TALKANIMATE_t{};
    for (int16_t &n : TALKANINUM)
        n = 0;
    for (uint8_t &s : TALKANISTATE)
        s = 0;
    for (auto &slot : TALKANIFILE)
        for (TALKANIFILE_t &f : slot)
            f = TALKANIFILE_t{};
    MENUCOUNT = 0;
    VARCOUNT = 0;
    MESSAGEUNDER = MESSAGEUNDER_t{};
    SLOTPICTUREUNDER = nullptr;
    MUSICNAME[0] = '\0';
    stream = nullptr; // closed by the target's exit handler
}
#endif

constexpr uint64_t kWatchPeriod = pc::kTimerHz / 20;
uint64_t interrupt_budget = 0, interrupts_seen = 0;

// Counts the interrupts of the last period at the rate now in force (a
// machine reset drops the watch with the other scheduled events).
void watch_interrupts() {
    interrupts_seen += kWatchPeriod / pc::timer_divisor();
    if (interrupts_seen > interrupt_budget) {
        pc::set_time_limit(pc::now()); // ends the run at the next call of the main line
        return;
    }
    pc::schedule(pc::now() + kWatchPeriod, watch_interrupts);
}

} // namespace

void AutoHost::prompt() {
    if (++prompts > budget) pc::end_run(3);
    pc::push_key(given < keys.size() ? keys[given++] : kEnter);
}

AutoHost &host() {
    return the_host;
}

void fresh_machine(const pc::Config &config, double seconds) {
    pc::reset(config);
    the_host = AutoHost{};
    pc::set_host(&the_host);
    pc::set_time_limit(pc::seconds_to_counts(seconds));
    reset_hanlib();
    _noctrlcode = 0;
    _clearblank = 1;
    _islinefeednewline = 1;
    _allowhan1stcursormove = 0;
#ifdef HANLIB_BGI
    reset_bgihan();
#else
    resetMusicGlobals();
    reset_screen_globals();
#endif
#ifdef QSK_FUZZ_PLAYER
    reset_player_globals();
#endif
}

void limit_interrupts(uint64_t budget) {
    interrupt_budget = budget;
    interrupts_seen = 0;
    pc::schedule(pc::now() + kWatchPeriod, watch_interrupts);
}

#ifdef HANLIB_BGI
void start_tools_display() {
    linkhan(__initbgihan3all__);
    inithan(initbgihan, 3, &_han212gd1, _ENGMD3_font);
    selecthan(_all_select, _autoselect(_hanmode));
}
#endif

bool timer_restored() {
    return getvect(8) == &pc::bios_timer_handler && pc::timer_divisor() == 65536;
}

#ifdef QSK_FUZZ_PLAYER
void write_story_folder() {
    static const std::vector<NamedFile> files = story_folder();
    for (const NamedFile &f : files)
        write_file(f.name, f.bytes.data(), f.bytes.size());
}

void release_story() {
    StoryFileClose();
    StopMusic();
    LoadCancel();
    for (uint8_t slot = 0; slot < TALKANI_SLOTS; slot++)
        FreeAnimate(slot);
}
#endif

} // namespace fuzz
