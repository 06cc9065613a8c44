// The vertical retrace as the monitor sees it: announced to the host at the
// very moment the active adapter's status port starts showing the vertical
// sync, through the machine's one event queue. A change of raster withdraws
// the announcement and schedules the next one from the new raster, so a
// window presents its frames at the retraces a program waiting on the port
// finds.

#include "pc/vga_internal.h"

namespace pc::vga {

namespace {

EventId g_event = 0; // the announcement in the queue; 0 when none
uint64_t g_at = UINT64_MAX;

void announce(uint64_t at);

void schedule_after(uint64_t t) {
    cancel(g_event);
    g_event = 0;
    g_at = active_beam().next_vsync_after(t);
    if (g_at == UINT64_MAX) return;
    const uint64_t at = g_at;
    g_event = schedule(
        at, [at] { announce(at); }, false);
}

void announce(uint64_t at) {
    g_event = 0;        // it has run
    schedule_after(at); // first, so that the host sees the retrace after this one
    host()->wait_until(at);
    host()->retrace();
}

} // namespace

void schedule_retrace() {
    schedule_after(now());
}

void reset_retrace() {
    g_event = 0; // the machine's queue was emptied with it
    g_at = UINT64_MAX;
}

} // namespace pc::vga

namespace pc {

uint64_t next_retrace() {
    return vga::g_at;
}

} // namespace pc
