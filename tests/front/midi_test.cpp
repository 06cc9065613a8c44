// MIDI OUT bytes gathered into messages.
#include "front/sound/midi.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using pc::front::MidiEvent;
using pc::front::MidiParser;
using pc::front::parse_midi;
using pc::front::TimedByte;

// Bytes at times 10, 20, 30 ... in order.
std::vector<TimedByte> stream(std::initializer_list<uint8_t> bytes) {
    std::vector<TimedByte> out;
    // Raised before use, so the nth byte is stamped n * 10. An expected time thus names the byte
    // that completed the message: 30 is the third.
    uint64_t t = 0;
    for (uint8_t b : bytes)
        out.push_back({t += 10, b});
    return out;
}

// Messages with one data byte, such as program change, leave d2 at its default of 0, which the
// parser must also report.
MidiEvent ev(uint64_t time, uint8_t status, uint8_t d1, uint8_t d2 = 0) {
    return MidiEvent{time, status, d1, d2, {}};
}
// The data holds neither the opening F0 nor the closing F7, and the time is that of the F7.
MidiEvent sysex(uint64_t time, std::vector<uint8_t> data) {
    return MidiEvent{time, 0xF0, 0, 0, std::move(data)};
}

struct ParseCase {
    const char *what;
    std::vector<TimedByte> bytes;
    std::vector<MidiEvent> events;
};

TEST(MidiParser, GathersBytesIntoMessages) {
    // In the running status row 0x92 is sent once and serves two notes, complete at 30 and 50. In
    // the system common row F2 takes two data bytes, F3 one and F6 none, and the data bytes after
    // them are dropped because no status is in force.
    const ParseCase cases[] = {
        {"note on, stamped with its last byte",
         stream({0x90, 0x3C, 0x64}),
         {ev(30, 0x90, 0x3C, 0x64)}},
        {"note off and controller",
         stream({0x81, 0x40, 0x00, 0xB1, 0x07, 0x7F}),
         {ev(30, 0x81, 0x40, 0x00), ev(60, 0xB1, 0x07, 0x7F)}},
        {"running status",
         stream({0x92, 0x3C, 0x40, 0x3E, 0x41}),
         {ev(30, 0x92, 0x3C, 0x40), ev(50, 0x92, 0x3E, 0x41)}},
        {"one data byte: program change and channel pressure",
         stream({0xC3, 0x05, 0x06, 0xD3, 0x22}),
         {ev(20, 0xC3, 0x05), ev(30, 0xC3, 0x06), ev(50, 0xD3, 0x22)}},
        {"pitch bend", stream({0xE0, 0x00, 0x40}), {ev(30, 0xE0, 0x00, 0x40)}},
        {"real-time bytes pass over a message",
         stream({0x90, 0xF8, 0x3C, 0xFE, 0x40, 0x3D, 0x00}),
         {ev(50, 0x90, 0x3C, 0x40), ev(70, 0x90, 0x3D, 0x00)}},
        {"system exclusive",
         stream({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}),
         {sysex(60, {0x7E, 0x7F, 0x09, 0x01})}},
        {"real-time inside system exclusive",
         stream({0xF0, 0x41, 0xF8, 0x10, 0xF7}),
         {sysex(50, {0x41, 0x10})}},
        {"a status byte abandons system exclusive",
         stream({0xF0, 0x01, 0x02, 0x90, 0x3C, 0x40, 0xF7}),
         {ev(60, 0x90, 0x3C, 0x40)}},
        {"system exclusive ends running status",
         stream({0x90, 0x3C, 0x40, 0xF0, 0xF7, 0x3E, 0x40}),
         {ev(30, 0x90, 0x3C, 0x40), sysex(50, {})}},
        {"stray data bytes are dropped",
         stream({0x3C, 0x40, 0x90, 0x3C, 0x40}),
         {ev(50, 0x90, 0x3C, 0x40)}},
        {"F7 without F0 is dropped", stream({0xF7, 0x90, 0x3C, 0x40}), {ev(40, 0x90, 0x3C, 0x40)}},
        {"system common messages are consumed, no running status after",
         stream({0x90, 0x3C, 0x40, 0xF2, 0x01, 0x02, 0x3E, 0x40, 0xF3, 0x01, 0xF6, 0x3C}),
         {ev(30, 0x90, 0x3C, 0x40)}},
        {"a new status cuts a message short",
         stream({0x90, 0x3C, 0xB0, 0x7B, 0x00}),
         {ev(50, 0xB0, 0x7B, 0x00)}},
    };
    // Whole lists are compared, so an extra, missing or misordered event fails as surely as a
    // wrong byte or time.
    for (const ParseCase &c : cases)
        EXPECT_EQ(parse_midi(c.bytes), c.events) << c.what;
}

TEST(MidiParser, DropsAnOverlongSysexWholeAndGoesOn) {
    std::vector<TimedByte> bytes{{1, 0xF0}};
    // Ten data bytes past the limit. No shortened message may come out, and the F7 that ends it
    // must leave the parser ready for the note that follows.
    for (size_t i = 0; i < MidiParser::kMaxSysex + 10; ++i)
        bytes.push_back({2, 0x11});
    for (uint8_t b : {0xF7, 0x90, 0x3C, 0x40})
        bytes.push_back({3, b});
    EXPECT_EQ(parse_midi(bytes), (std::vector<MidiEvent>{ev(3, 0x90, 0x3C, 0x40)}));

    // The longest one kept arrives whole.
    std::vector<TimedByte> longest{{1, 0xF0}};
    // The mask keeps each value below 0x80; anything higher would be a status byte and abandon the
    // message.
    for (size_t i = 0; i < MidiParser::kMaxSysex; ++i)
        longest.push_back({2, static_cast<uint8_t>(i & 0x7F)});
    longest.push_back({3, 0xF7});
    const auto events = parse_midi(longest);
    // Stops here if nothing came out, since events[0] is read next.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sysex.size(), MidiParser::kMaxSysex);
    // Index 0x85 lies past the first wrap of the pattern, where 0x85 & 0x7F is 0x05, so a lost or
    // shifted byte before it would show.
    EXPECT_EQ(events[0].sysex[0x85], 0x05);
}

} // namespace
