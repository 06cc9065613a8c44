// Loading a MIDI file into blocks, the byte readers, and the song set-up.
#include "music_fixture.h"
#include "tests/support/descriptors.h"

using smf::Bytes;
using smf::Track;

namespace {

// A playable file of exactly `size` bytes (at least 16,420): one track
// padded with a text event, End of Track in the file's last three bytes.
Bytes songOfSize(uint32_t size) {
    // header 14, chunk header 8, note 4, text 1 + 2 + 3 + pad, end 4
    Track t;
    // The fixed parts add up to 14 + 8 + 4 + 6 + 4 = 36 bytes and the padding fills the rest. The
    // text length must take three bytes, which starts at 16384; hence the minimum of 16384 + 36 =
    // 16420.
    t.ev(0, {0x90, 0x3C, 0x64}).text(0, size - 36).end();
    return smf::file(0, 96, {t});
}

using MidiFile = MusicTest;

} // namespace

// Each byte adds 7 bits, high ones first, and a clear top bit ends the number: 0x81 0x00 is 1 *
// 128 + 0. In the five-byte cases the first byte is shifted by 28, so 0x10 falls out entirely and
// 0x0F leaves all 32 bits set, which is -1.
TEST_F(MidiFile, VariableLengthQuantities) {
    struct Case {
        Bytes bytes;
        int32_t value;
        uint32_t advance;
    } cases[] = {
        {{0x00}, 0, 1},
        {{0x7F}, 127, 1},
        {{0x81, 0x00}, 128, 2},
        {{0xFF, 0x7F}, 16383, 2},
        {{0x81, 0x80, 0x00}, 16384, 3},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
        // Longer than four bytes: bits shifted out of 32 are lost.
        {{0x90, 0x80, 0x80, 0x80, 0x00}, 0, 5},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, -1, 5},
    };
    for (const Case &c : cases) {
        // Bytes before and after the number show that reading starts at the given offset and stops
        // at the right place.
        Bytes image{0xAA, 0xAA};
        smf::append(image, c.bytes);
        image.push_back(0x55);
        loadOnly(image);
        uint32_t p = 2;
        EXPECT_EQ(getMidiLength(&p), c.value) << "case of " << c.bytes.size() << " bytes";
        EXPECT_EQ(p, 2 + c.advance);
    }
}

TEST_F(MidiFile, ReadersAreBigEndianAcrossBlocksAndZeroPastTheImage) {
    // Two bytes more than one block, so reads near 32768 have to change blocks.
    Bytes image(32770, 0);
    std::copy_n("MThd", 4, image.begin());
    image[32766] = 0x80; // the long straddles blocks 0 and 1
    image[32767] = 0x00;
    image[32768] = 0x00;
    image[32769] = 0x01;
    image[10] = 0xFF;
    image[11] = 0xFE;
    loadOnly(image);
    ASSERT_NE(_tmpMidiPtr[1], nullptr);
    // The bytes 80 00 00 01 come two from each block and make a negative number.
    EXPECT_EQ(get4ByteLong(32766), INT32_MIN + 1);
    EXPECT_EQ(get2ByteInt(10), 65534);
    EXPECT_EQ(get2ByteInt(32767), 0x0000);
    EXPECT_EQ(RetVal(32769), 0x01);
    // A mismatch is -1, which is also true in a condition; callers have to compare with 1.
    EXPECT_EQ(is4CharCmp(0, "MThd"), 1);
    EXPECT_EQ(is4CharCmp(0, "MTrk"), -1);
    // Past the last byte everything reads as 0, also a variable-length
    // quantity left open at the very end.
    EXPECT_EQ(RetVal(32770), 0);
    EXPECT_EQ(RetVal(0xFFFFFFFF), 0);
    // Only 00 01 are left in the image; the two bytes past it count as 0.
    EXPECT_EQ(get4ByteLong(32768), 0x00010000);
    image.push_back(0x81);
    loadOnly(image);
    uint32_t p = 32770;
    // 0x81 asks for another byte, and the 0 read past the end closes the number: 1 * 128 + 0. The
    // offset still moves over that byte, to one past the image's 32771 bytes.
    EXPECT_EQ(getMidiLength(&p), 128);
    EXPECT_EQ(p, 32772u);
}

TEST_F(MidiFile, FileIsHeldInBlocksOf32768WithTheRestInOneExactBlock) {
    struct Case {
        uint32_t size;
        int blocks;
    } cases[] = {{100, 1}, {32768, 1}, {65536, 2}, {65537, 3}};
    for (const Case &c : cases) {
        Bytes image(c.size);
        for (uint32_t i = 0; i < c.size; i++)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        loadOnly(image);
        for (int b = 0; b < MIDI_MAX_BLOCKS; b++)
            EXPECT_EQ(_tmpMidiPtr[b] != nullptr, b < c.blocks) << c.size << " block " << b;
        // The total equals the file size only if the last block is cut to the remainder and
        // nothing from the previous case is still held. 32768 bytes give one block, with no empty
        // second one.
        EXPECT_EQ(pc::heap_in_use(), static_cast<long>(c.size)) << c.size;
        EXPECT_EQ(RetVal(c.size - 1), image[c.size - 1]) << c.size;
        EXPECT_EQ(RetVal(32767 < c.size ? 32767 : 0), image[32767 < c.size ? 32767 : 0]);
    }
}

TEST_F(MidiFile, SongsOf65536And65537BytesPlayToTheirLastByte) {
    for (uint32_t size : {65536u, 65537u}) {
        startMachine(pc::Config{});
        Bytes song = songOfSize(size);
        ASSERT_EQ(song.size(), size);
        playOnce(song);
        // In the larger file the last block holds a single byte, the final one of End of Track, so
        // the event itself runs across two blocks.
        EXPECT_EQ(_tmpMidiPtr[2] != nullptr, size == 65537);
        runUntilStopped();
        // The note, then the stop: End of Track was read from the last block.
        Bytes expected{0x90, 0x3C, 0x64};
        smf::append(expected, allSoundOff());
        EXPECT_EQ(valuesOf(out), expected) << size;
    }
}

// Set-up reads each track's first delta time but not the event behind it. ptr therefore stands
// just past the delta, one byte for 5 and two for 0x81, and message and status hold 0x90 even in
// track 1, which opens with 0xC0.
TEST_F(MidiFile, SetUpReadsTheHeaderAndEveryTrackChunk) {
    Track a, b;
    a.ev(5, {0x90, 0x3C, 0x64}).end(10);
    b.ev(0x81, {0xC0, 0x01}).end();
    Bytes song = smf::file(1, 480, {a, b});
    loadOnly(song);
    ASSERT_EQ(setUpMidiTrack(0, MT, &MP), 1);
    EXPECT_EQ(MP.ptr, 0u);
    EXPECT_EQ(MP.numOfTrack, 2);
    EXPECT_EQ(MP.tickPerQNote, 480);
    EXPECT_EQ(MP.currentTime, 0);
    EXPECT_EQ(MP.uSecPerQNote, 500000);
    EXPECT_EQ(MP.allTrackEnd, 0);
    EXPECT_EQ(MT[0].ptr, 14u + 8 + 1);
    EXPECT_EQ(MT[0].size, static_cast<int32_t>(a.data.size()));
    EXPECT_EQ(MT[0].timeStamp, 5);
    EXPECT_EQ(MT[1].ptr, 14u + 8 + a.data.size() + 8 + 2);
    EXPECT_EQ(MT[1].timeStamp, 0x81);
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(MT[t].message, 0x90);
        EXPECT_EQ(MT[t].status, 0x90);
    }
    // Track 0 is due first, at 5 against 129.
    EXPECT_EQ(MP.willPlayTrack, 0);
    EXPECT_EQ(MP.willPlayTime, 5);
    // The timer is programmed for the default tempo at once: 1193 * 500 / 480.
    EXPECT_EQ(MP.timer0Divisor, 1242);
    EXPECT_EQ(pc::timer_divisor(), 1242u);
}

// Each case spoils one thing in an otherwise playable file, so the code returned can be put down
// to that alone.
TEST_F(MidiFile, SetUpRefusesWhatItCannotPlay) {
    Track t;
    t.end();
    Bytes good = smf::file(1, 96, {t});
    auto withHeader = [&](uint16_t format, uint16_t division) {
        Bytes f = smf::header(format, 1, division);
        smf::append(f, smf::chunk("MTrk", t.data));
        return f;
    };
    Bytes noMThd = good;
    noMThd[0] = 'X';
    Bytes noMTrk = good;
    noMTrk[14 + 3] = 'X';
    // A track chunk has to follow directly: an unknown chunk before it is refused, not skipped.
    Bytes extraChunk = smf::header(1, 1, 96);
    smf::append(extraChunk, smf::chunk("XFIH", Bytes(4, 0)));
    smf::append(extraChunk, smf::chunk("MTrk", t.data));
    Bytes missingTrack = smf::header(1, 2, 96);
    smf::append(missingTrack, smf::chunk("MTrk", t.data));
    Bytes hugeHeaderLength = good;
    hugeHeaderLength[4] = 0xFF; // the first track would lie past the file
    // Ends before the division at offset 12. Bytes past the image read as 0, so the file is
    // refused as having division 0.
    Bytes tooShort(good.begin(), good.begin() + 10);

    struct Case {
        const char *what;
        Bytes file;
        int16_t code;
    } cases[] = {
        {"no MThd", noMThd, SETUP_NO_MTHD},
        {"no MTrk", noMTrk, SETUP_NO_MTRK},
        {"extra chunk", extraChunk, SETUP_NO_MTRK},
        {"missing track", missingTrack, SETUP_NO_MTRK},
        {"header length past the file", hugeHeaderLength, SETUP_NO_MTRK},
        {"format 2", withHeader(2, 96), SETUP_FORMAT},
        {"SMPTE division", withHeader(1, 0xE728), SETUP_SMPTE},
        {"division 0", withHeader(1, 0), SETUP_NO_DIVISION},
        {"file shorter than a header", tooShort, SETUP_NO_DIVISION},
    };
    for (const Case &c : cases) {
        loadOnly(c.file);
        EXPECT_EQ(setUpMidiTrack(0, MT, &MP), c.code) << c.what;
        // Nothing of a refused song reaches the timer.
        EXPECT_EQ(pc::timer_divisor(), 65536u) << c.what;
    }
}

// Every track has its own note number, 20 + t, so a wrong, missing or misplaced track can be told
// from the output.
TEST_F(MidiFile, HeaderOf40TracksPlaysTheFirst32) {
    std::vector<Track> tracks(40);
    for (int t = 0; t < 40; t++)
        tracks[t]
            .ev(0, {static_cast<uint8_t>(0x90 | (t & 15)), static_cast<uint8_t>(20 + t), 0x40})
            .end(1);
    playSong(smf::file(1, 96, tracks));
    EXPECT_EQ(MP.numOfTrack, 32);
    runUntilStopped();
    Bytes expected;
    for (int t = 0; t < 32; t++)
        expected.insert(expected.end(), {static_cast<uint8_t>(0x90 | (t & 15)),
                                         static_cast<uint8_t>(20 + t), 0x40});
    // Loop 2 of 10 begins with the same notes: look at the first loop only.
    Bytes got = valuesOf(out);
    // If fewer bytes had come out, this would pad with zeros and the comparison would fail, as it
    // should.
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
}

TEST_F(MidiFile, HeaderLongerThanSixFindsTheTrackAfterTheStatedLength) {
    Track t;
    t.ev(0, {0x90, 0x40, 0x50}).end(1);
    // With a stated length of 10 the track chunk starts at 8 + 10 = 18 instead of 14.
    Bytes song = smf::header(0, 1, 96, 10);
    smf::append(song, smf::chunk("MTrk", t.data));
    playSong(song);
    runUntilStopped();
    Bytes got = valuesOf(out);
    // Guards the range of three bytes taken in the next line.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0x90, 0x40, 0x50}));
}

TEST_F(MidiFile, LoadFailuresAndWhatTheyLeaveBehind) {
    Track t;
    t.ev(0, {0x90, 0x3C, 0x64}).end(1000);
    Bytes good = smf::file(0, 96, {t});
    Bytes notMidi = good;
    notMidi[1] = 'X';
    // One byte over the limit but with a valid start, so only the length can be the reason for
    // refusing it.
    Bytes tooLong(MIDI_MAX_FILE + 1, 0);
    std::copy(good.begin(), good.end(), tooLong.begin());

    struct Case {
        const char *what;
        const Bytes *file; // null: no such file
        unsigned mpu;
        int16_t code;
        bool previousStopped;
        long heapAfter; // bytes still allocated afterwards
    } cases[] = {
        {"missing file", nullptr, 0x330, MIDI_CANNOT_OPEN, false, -1},
        {"not a MIDI file", &notMidi, 0x330, MIDI_NOT_ACCEPTED, true,
         static_cast<long>(notMidi.size())},
        {"over 1,048,576 bytes", &tooLong, 0x330, MIDI_TOO_LONG, true, 0},
        {"no interface", &good, 0, MIDI_NO_DEVICE, true, static_cast<long>(good.size())},
    };
    for (const Case &c : cases) {
        pc::Config config;
        config.mpu_base = c.mpu;
        startMachine(config);
        writeFile("FIRST.MID", good);
        // An earlier case may have left this file behind, and the first case needs it absent.
        remove("NEXT.MID");
        if (c.file) writeFile("NEXT.MID", *c.file);
        // Without an interface no earlier song can be started, so that case begins with nothing
        // playing.
        if (c.mpu != 0) playSong(good, "FIRST.MID");
        long heapBefore = pc::heap_in_use();
        long allocationsBefore = pc::heap_allocations();
        const std::set<int> fds = support::open_descriptors();

        EXPECT_EQ(playMidiData("NEXT.MID"), c.code) << c.what;
        EXPECT_EQ(support::open_descriptors(), fds) << c.what;
        // A file that cannot be opened leaves the current song playing. The later failures stop it
        // first, and two of them keep the new file's image allocated, as heapAfter states.
        if (c.previousStopped) {
            EXPECT_EQ(flagMidiPlay, 0) << c.what;
            EXPECT_EQ(getvect(8), biosHandler) << c.what;
            EXPECT_EQ(pc::timer_divisor(), 65536u) << c.what;
            EXPECT_EQ(pc::heap_in_use(), c.heapAfter) << c.what;
        } else {
            EXPECT_EQ(flagMidiPlay, 1) << c.what;
            EXPECT_EQ(getvect(8), &timerTickStamp) << c.what;
            EXPECT_EQ(pc::heap_in_use(), heapBefore) << c.what;
        }
        if (c.code == MIDI_TOO_LONG) {
            // The allocation count is compared because heap use alone would not show a block taken
            // and freed again.
            EXPECT_EQ(pc::heap_allocations(), allocationsBefore) << "refused before allocating";
        }
    }
}

TEST_F(MidiFile, BlockThatCannotBeAllocatedLeavesNothingAllocated) {
    Track t;
    // 36 + 70000 = 70036 bytes: two full blocks and 4500 in the third.
    t.ev(0, {0x90, 0x3C, 0x64}).text(0, 70000).end();
    Bytes song = smf::file(0, 96, {t}); // three blocks, the last partial
    struct Case {
        const char *what;
        long failAt;
        long limit;
    } cases[] = {
        {"first block", 1, -1},
        {"second block", 2, -1},
        {"partial block", 3, -1},
        {"heap too small", 0, 50000},
    };
    for (const Case &c : cases) {
        pc::Config config;
        config.heap_fail_at = c.failAt;
        config.heap_limit = c.limit;
        startMachine(config);
        writeFile("BIG.MID", song);
        const std::set<int> fds = support::open_descriptors();
        EXPECT_EQ(playMidiData("BIG.MID"), MIDI_NO_MEMORY) << c.what;
        // Blocks obtained before the failure must be freed, and their pointers cleared as well, as
        // the loop below checks.
        EXPECT_EQ(pc::heap_in_use(), 0) << c.what;
        EXPECT_EQ(support::open_descriptors(), fds) << c.what;
        EXPECT_EQ(flagMidiPlay, 0) << c.what;
        EXPECT_EQ(getvect(8), biosHandler) << c.what;
        for (uint8_t *p : _tmpMidiPtr)
            EXPECT_EQ(p, nullptr) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}
