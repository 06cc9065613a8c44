// MPU-401 compatible MIDI interface: data port at base, command/status port at
// base + 1. Status bit 6 set would mean "cannot take a byte" (this one always
// can); bit 7 clear means a byte waits on the data port. Every command is
// answered with the acknowledge byte 0xFE, readable once. In UART mode (0x3F)
// every byte written to the data port goes to MIDI OUT, handed to each sink
// with the moment it was written; the only command UART mode obeys is reset
// (0xFF), which leaves it. Without an interface the ports are unclaimed and
// read 0xFF.

#include <utility>
#include <vector>

#include "pc/internal.h"

namespace pc {
namespace {

constexpr uint8_t kAck = 0xFE;

class Mpu401 {
  public:
    void reset(unsigned base) {
        uart_ = false;
        pending_ = -1;
        sinks_.clear();
        if (base == 0) return;
        register_ports(
            base, base + 1,
            [this, base](unsigned port) -> uint8_t {
                return port == base ? read_data() : read_status();
            },
            [this, base](unsigned port, uint8_t v) {
                if (port == base)
                    write_data(v);
                else
                    write_command(v);
            });
    }
    void add_sink(MidiSink sink) { sinks_.push_back(std::move(sink)); }

  private:
    uint8_t read_status() const { return pending_ >= 0 ? 0x00 : 0x80; }
    uint8_t read_data() {
        if (pending_ < 0) return 0xFF;
        auto v = static_cast<uint8_t>(pending_);
        pending_ = -1;
        return v;
    }
    void write_command(uint8_t cmd) {
        if (uart_) {
            if (cmd != 0xFF) return;
            uart_ = false;
            pending_ = kAck;
            return;
        }
        if (cmd == 0x3F) uart_ = true;
        pending_ = kAck;
    }
    void write_data(uint8_t v) {
        if (!uart_) return; // the interface's own command data: nothing we model
        uint64_t t = now();
        for (auto &sink : sinks_)
            sink(t, v);
    }

    bool uart_ = false;
    int pending_ = -1;
    std::vector<MidiSink> sinks_;
};

Mpu401 mpu;

} // namespace

void add_midi_sink(MidiSink sink) {
    mpu.add_sink(std::move(sink));
}

namespace detail {
void mpu401_reset(unsigned base) {
    mpu.reset(base);
}
} // namespace detail

} // namespace pc
