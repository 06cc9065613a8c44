// The machine: virtual time, the interrupt flag, the programmable interval
// timer's channel 0 raising IRQ0, the interrupt controller's in-service state,
// the interrupt vector table, the port table and the one queue of timed
// events (the adapter's vertical retrace, scripted keys), and the time limit.
// It knows none of the devices: each claims its ports and schedules its
// events here, and pc::reset (power.cpp) powers them on.
//
// Time moves only when the program touches the machine. Every platform call
// first delivers a due IRQ0, then lets its cost pass; events inside that span
// are handled in time order, and IRQ0 is delivered at its moment when the
// main line may take it. A handler runs with IF clear and is never re-entered.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/internal.h"
#include "pc/machine.h"

namespace pc {
namespace {

class NullHost final : public Host {
  public:
    void prompt() override { skip_to_next_event(); }
};

void iret_handler() {}

// Channel 0 of the 8253/8254. Channels 1 and 2 take their writes and do
// nothing: nothing in the system uses them.
class Pit {
  public:
    void reset(uint64_t now) {
        divisor_ = 65536;
        next_irq_ = now + divisor_;
        access_ = 3;
        low_next_ = true;
        pending_low_ = 0;
        latched_ = false;
        read_low_next_ = true;
    }
    unsigned divisor() const { return divisor_; }
    uint64_t next_irq() const { return next_irq_; }
    // Called when the period ended: the output raises IRQ0 and a new period
    // of the same count starts.
    void period_done() { next_irq_ += divisor_; }

    void write_control(uint8_t v, uint64_t now) {
        if ((v >> 6) != 0) return; // channels 1, 2, and the 8254 read-back
        unsigned access = (v >> 4) & 3;
        if (access == 0) { // counter latch
            latch_ = current(now);
            latched_ = true;
            read_low_next_ = true;
            return;
        }
        access_ = access;
        low_next_ = true;
        read_low_next_ = true;
    }
    void write_data(uint8_t v, uint64_t now) {
        switch (access_) {
        case 1:
            start(v, now);
            break;
        case 2:
            start(static_cast<unsigned>(v) << 8, now);
            break;
        default:
            if (low_next_) {
                pending_low_ = v;
                low_next_ = false;
            } else {
                low_next_ = true;
                start(pending_low_ | (static_cast<unsigned>(v) << 8), now);
            }
        }
    }
    uint8_t read_data(uint64_t now) {
        unsigned value = latched_ ? latch_ : current(now);
        uint8_t out;
        switch (access_) {
        case 1:
            out = value & 0xFF;
            latched_ = false;
            break;
        case 2:
            out = (value >> 8) & 0xFF;
            latched_ = false;
            break;
        default:
            if (read_low_next_) {
                out = value & 0xFF;
                read_low_next_ = false;
            } else {
                out = (value >> 8) & 0xFF;
                read_low_next_ = true;
                latched_ = false;
            }
        }
        return out;
    }

  private:
    // The count as the counter holds it now (16 bits; 65536 reads as 0).
    unsigned current(uint64_t now) const {
        uint64_t left = next_irq_ > now ? next_irq_ - now : 0;
        return static_cast<unsigned>(left) & 0xFFFF;
    }
    void start(unsigned count, uint64_t now) {
        divisor_ = count == 0 ? 65536 : count;
        next_irq_ = now + divisor_;
    }

    unsigned divisor_ = 65536;
    uint64_t next_irq_ = 65536;
    unsigned access_ = 3;
    bool low_next_ = true;
    unsigned pending_low_ = 0;
    bool latched_ = false;
    unsigned latch_ = 0;
    bool read_low_next_ = true;
};

struct Event {
    uint64_t t;
    uint64_t seq; // also the event's id
    std::function<void()> fn;
    bool ends_skip;
};

struct PortHandler {
    PortIn in;
    PortOut out;
};

struct Machine {
    Config config;
    uint64_t t = 0;

    Pit pit;
    // Interrupt controller, IRQ0 only: request latched, in service, masked.
    bool irr = false;
    bool isr = false;
    uint8_t imr = 0;
    uint8_t ocw3_read = 2; // 2 = read IRR, 3 = read ISR
    bool if_flag = true;
    int depth = 0; // nesting of running hardware interrupt handlers

    std::array<isr_t, 256> vectors{};

    std::vector<Event> events; // sorted by time, then order of scheduling
    uint64_t event_seq = 1;    // never reset, so no id is given twice
    uint64_t limit = UINT64_MAX;
    bool ending = false;
    // Before this moment a platform call has nothing to do but move the clock:
    // no IRQ0, scheduled event or time limit falls due. Worked out by
    // the full path of a platform call; anything that may bring an event
    // nearer (a port write, a new event, a new limit, a reset) sets it to 0.
    uint64_t quiet_until = 0;
    // The program keeps a state for its surroundings (dos_keep_state): no
    // time passes and nothing falls due.
    bool held = false;

    std::vector<PortHandler> handlers;
    std::array<uint8_t, 0x10000> port_map{}; // 0 = unclaimed, else handler index + 1

    Host *host = nullptr;
};

Machine m;
NullHost null_host;

uint64_t next_event_time() {
    uint64_t e = m.pit.next_irq();
    if (!m.events.empty()) e = std::min(e, m.events.front().t);
    return e;
}

// The next moment at which what the program finds may change: IRQ0 or an
// event that ends a skip.
uint64_t next_wake_time() {
    uint64_t e = m.pit.next_irq();
    for (const Event &ev : m.events)
        if (ev.ends_skip) return std::min(e, ev.t);
    return e;
}

// Everything scheduled at or before m.t happens, in kind order per instant.
void fire_due() {
    while (m.pit.next_irq() <= m.t) {
        m.irr = true;
        m.pit.period_done();
    }
    while (!m.events.empty() && m.events.front().t <= m.t) {
        auto fn = std::move(m.events.front().fn);
        m.events.erase(m.events.begin());
        fn();
    }
}

// Time moves to `target` (or beyond, if a handler delivered on the way runs
// longer), handling every event on the way at its moment.
void advance_to(uint64_t target) {
    for (;;) {
        uint64_t e = next_event_time();
        if (e > target) break;
        if (e > m.t) m.t = e;
        fire_due();
        detail::deliver_pending();
    }
    if (m.t < target) m.t = target;
}

void check_limit() {
    if (m.depth == 0 && !m.ending && m.t >= m.limit) end_run(4);
}

void timer_ports() {
    register_ports(
        0x40, 0x43,
        [](unsigned port) -> uint8_t {
            if (port == 0x40) return m.pit.read_data(m.t);
            return port == 0x43 ? 0xFF : 0x00;
        },
        [](unsigned port, uint8_t v) {
            if (port == 0x43)
                m.pit.write_control(v, m.t);
            else if (port == 0x40)
                m.pit.write_data(v, m.t);
        });
}

void pic_ports() {
    register_ports(
        0x20, 0x21,
        [](unsigned port) -> uint8_t {
            if (port == 0x21) return m.imr;
            if (m.ocw3_read == 3) return m.isr ? 1 : 0;
            return m.irr ? 1 : 0;
        },
        [](unsigned port, uint8_t v) {
            if (port == 0x21) {
                m.imr = v;
                return;
            }
            if (v & 0x10) { // ICW1: initialisation; the BIOS's set-up stays
                m.isr = false;
                m.irr = false;
                return;
            }
            if ((v & 0x18) == 0x08) { // OCW3
                if (v & 0x02) m.ocw3_read = v & 0x03;
                return;
            }
            // OCW2: a non-specific EOI (0x20, with rotation 0xA0), or a
            // specific one (0x60, 0xE0) naming level 0, ends IRQ0's service.
            unsigned command = v & 0xE0;
            bool non_specific = command == 0x20 || command == 0xA0;
            bool specific_irq0 = (command == 0x60 || command == 0xE0) && (v & 7) == 0;
            if (non_specific || specific_irq0) m.isr = false;
        });
    // The second controller: nothing is wired to it; its EOIs are accepted.
    register_ports(
        0xA0, 0xA1, [](unsigned) -> uint8_t { return 0; }, [](unsigned, uint8_t) {});
}

} // namespace

// ------------------------------------------------------------------ detail
namespace detail {

void deliver_pending() {
    while (m.irr && !m.isr && m.if_flag && m.depth == 0 && (m.imr & 1) == 0) {
        m.irr = false;
        m.isr = true;
        m.if_flag = false;
        ++m.depth;
        isr_t handler = m.vectors[8];
        if (handler) handler();
        --m.depth;
        m.if_flag = true; // IRET restores the flags of the interrupted code
    }
}

void platform_call(uint64_t cost) {
    if (m.held) return;
    // The common case, a display-memory access among many: only time moves.
    if (!m.irr && m.t + cost < m.quiet_until) {
        m.t += cost;
        return;
    }
    deliver_pending();
    advance_to(m.t + cost); // also runs events scheduled for a time already past
    check_limit();
    m.quiet_until = std::min(next_event_time(), m.limit);
}

void hold_time(bool held) {
    m.held = held;
}

bool time_held() {
    return m.held;
}

// ------------------------------------------------------------------- reset
void machine_reset(const Config &config) {
    m.config = config;
    m.t = 0;
    m.pit.reset(0);
    m.irr = false;
    m.isr = false;
    m.imr = 0;
    m.ocw3_read = 2;
    m.if_flag = true;
    m.depth = 0;
    m.vectors.fill(&iret_handler);
    m.events.clear();
    m.limit = UINT64_MAX;
    m.quiet_until = 0;
    m.held = false;
    m.ending = false;
    m.handlers.clear();
    m.port_map.fill(0);
    m.host = &null_host;
    timer_ports();
    pic_ports();
}

} // namespace detail

const Config &config() {
    return m.config;
}

// -------------------------------------------------------------------- time
uint64_t now() {
    return m.t;
}

void spend(uint64_t counts) {
    advance_to(m.t + counts);
    detail::deliver_pending();
}

void skip_to_next_event(uint64_t limit) {
    detail::deliver_pending();
    uint64_t e = std::min(next_wake_time(), limit);
    if (m.limit > m.t) e = std::min(e, m.limit);
    if (e > m.t && e != UINT64_MAX) {
        advance_to(e - 1); // only events that leave the program be: each paces itself
        m.host->wait_until(e);
        advance_to(e);
    } else {
        advance_to(m.t); // an event whose time has passed
    }
    detail::deliver_pending();
}

uint64_t next_irq0() {
    return m.pit.next_irq();
}
void set_time_limit(uint64_t t) {
    m.limit = t;
    m.quiet_until = 0;
}

EventId schedule(uint64_t t, std::function<void()> fn, bool ends_skip) {
    m.quiet_until = 0;
    const EventId id = m.event_seq++;
    Event ev{t, id, std::move(fn), ends_skip};
    auto at =
        std::upper_bound(m.events.begin(), m.events.end(), ev, [](const Event &a, const Event &b) {
            return a.t != b.t ? a.t < b.t : a.seq < b.seq;
        });
    m.events.insert(at, std::move(ev));
    return id;
}

void cancel(EventId id) {
    if (id == 0) return; // no event has id 0
    auto it = std::find_if(m.events.begin(), m.events.end(),
                           [id](const Event &e) { return e.seq == id; });
    if (it != m.events.end()) m.events.erase(it);
}

bool run_ending() {
    return m.ending;
}

// -------------------------------------------------------------- interrupts
bool interrupts_enabled() {
    return m.if_flag;
}
bool in_interrupt() {
    return m.depth > 0;
}
bool irq0_in_service() {
    return m.isr;
}
unsigned timer_divisor() {
    return m.pit.divisor();
}

// ------------------------------------------------------------------- ports
void register_ports(unsigned first, unsigned last, PortIn in, PortOut out) {
    if (m.handlers.size() >= 255) {
        std::fprintf(stderr, "pc: too many port handlers\n");
        std::abort();
    }
    m.handlers.push_back({std::move(in), std::move(out)});
    auto index = static_cast<uint8_t>(m.handlers.size());
    for (unsigned p = first; p <= last && p < 0x10000; ++p)
        m.port_map[p] = index;
}

// -------------------------------------------------------- front-end hooks
void set_host(Host *host) {
    m.host = host ? host : &null_host;
}
Host *host() {
    return m.host;
}

void end_run(int status) {
    if (m.ending) std::_Exit(status); // already on the way out: no second exit()
    m.ending = true;
    std::exit(status);
}

namespace {
void (*close_handler)(void) = nullptr;
}

void close_run() {
    void (*handler)(void) = close_handler;
    close_handler = nullptr; // once
    if (handler && !m.ending) handler();
    end_run(0);
}

void note_run_ending() {
    m.ending = true;
}

} // namespace pc

// ============================================================ the boundary
using pc::m;

namespace {
uint8_t port_in(unsigned port) {
    uint8_t index = m.port_map[port & 0xFFFF];
    if (index == 0) return 0xFF;
    return m.handlers[index - 1].in(port & 0xFFFF);
}

void port_out(unsigned port, uint8_t value) {
    m.quiet_until = 0; // the timer may be reprogrammed, the raster changed
    uint8_t index = m.port_map[port & 0xFFFF];
    if (index != 0) m.handlers[index - 1].out(port & 0xFFFF, value);
}
} // namespace

uint8_t inportb(unsigned port) {
    pc::detail::platform_call(pc::kPortCost);
    return port_in(port);
}

void outportb(unsigned port, uint8_t value) {
    pc::detail::platform_call(pc::kPortCost);
    port_out(port, value);
    // An end-of-interrupt or unmasking lets a waiting IRQ0 in right after the
    // write, as the processor takes it after the OUT instruction.
    pc::detail::deliver_pending();
}

// The 16-bit forms are one IN AX,DX / OUT DX,AX each: no interrupt comes in
// between the two bytes (an index register and its data stay together).
unsigned inport(unsigned port) {
    pc::detail::platform_call(2 * pc::kPortCost);
    unsigned lo = port_in(port);
    unsigned hi = port_in(port + 1);
    return lo | hi << 8;
}

void outport(unsigned port, unsigned value) {
    pc::detail::platform_call(2 * pc::kPortCost);
    port_out(port, value & 0xFF);
    port_out(port + 1, (value >> 8) & 0xFF);
    pc::detail::deliver_pending();
}

void disable(void) {
    pc::detail::platform_call(0);
    m.if_flag = false;
}

void enable(void) {
    m.if_flag = true;
    pc::detail::platform_call(0);
}

isr_t getvect(int intno) {
    pc::detail::platform_call(0);
    return m.vectors[static_cast<unsigned>(intno) & 0xFF];
}

void setvect(int intno, isr_t handler) {
    pc::detail::platform_call(0);
    m.vectors[static_cast<unsigned>(intno) & 0xFF] = handler;
}

void dos_at_close(void (*handler)(void)) {
    pc::close_handler = handler;
}

isr_t *vector_entry(int intno) {
    return &m.vectors[static_cast<unsigned>(intno) & 0xFF];
}
