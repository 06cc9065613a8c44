// The MPU-401: detection, UART output, channel volumes.
#include "music_fixture.h"

using smf::Bytes;

namespace {

using Mpu401 = MusicTest;

// Status reads one reset command waits through before it gives up.
constexpr uint64_t kOneWait = 8192 * pc::kPortCost;

} // namespace

TEST_F(Mpu401, DetectionTriesPort320Then330) {
    struct Case {
        unsigned where;
        int result;
        int16_t base;
        int failedResets; // resets that waited in vain before success
    } cases[] = {
        {0x320, 0, 0x320, 0},
        {0x330, 0, 0x330, 2},
        {0, -1, 0x330, 4},
    };
    for (const Case &c : cases) {
        pc::Config config;
        config.mpu_base = c.where;
        // Each row needs its own machine, since SetUp has already started one with the default
        // configuration. The clock is read only after this, so the reset is not counted in the
        // time spent.
        startMachine(config);
        uint64_t t0 = pc::now();
        EXPECT_EQ(initMidiDevice(), c.result) << std::hex << c.where;
        // With no interface at either port, the base stays at 0x330, the last one tried.
        EXPECT_EQ(MPU401BaseIO, c.base) << std::hex << c.where;
        uint64_t spent = pc::now() - t0;
        // The time spent tells how many resets failed: an interface at 0x330 must cost at least
        // two full waits, for the two vain resets at 0x320, and less than three.
        EXPECT_GE(spent, c.failedResets * kOneWait) << std::hex << c.where;
        EXPECT_LT(spent, (c.failedResets + 1) * kOneWait) << std::hex << c.where;
        // Output goes to the interface found, or nowhere.
        send2Midi(0xC5, 10);
        const Bytes sent = c.result == 0 ? Bytes{0xC5, 0x0A} : Bytes{};
        EXPECT_EQ(valuesOf(out), sent) << std::hex << c.where;
        if (c.result != 0) {
            EXPECT_EQ(sendMPU401Data(0x90), -1);
            EXPECT_EQ(sendMidiData(0x90, 0x3C, 0x40), -1);
            EXPECT_EQ(sendMPU401Command(0xFF), -1);
        }
    }
}

TEST_F(Mpu401, ChannelMessagesGoOutWithTheirStatusByte) {
    ASSERT_EQ(initMidiDevice(), 0);
    send3Midi(0x93, 0x3C, 0x40);
    send2Midi(0xC5, 0x0A);
    send1Midi(0xF8);
    EXPECT_EQ(sendMidiData(0xE0, 0x00, 0x40), 0);
    // A third argument of -1 means there is no second data byte, so just D1 20 goes out.
    EXPECT_EQ(sendMidiData(0xD1, 0x20, -1), 0);
    EXPECT_EQ(valuesOf(out),
              (Bytes{0x93, 0x3C, 0x40, 0xC5, 0x0A, 0xF8, 0xE0, 0x00, 0x40, 0xD1, 0x20}));
}

TEST_F(Mpu401, ChannelVolumeIsRecordedAndScaledByTheMainVolume) {
    struct Case {
        int16_t main;
        uint8_t value;
        uint8_t sent;
    } cases[] = {{100, 100, 100}, {50, 100, 50}, {300, 127, 127},
                 {200, 64, 127},  {0, 100, 0},   {-20, 100, 0}};
    // The byte sent is value * main / 100, held within 0 to 127: 127 * 300 / 100 = 381 and 64 *
    // 200 / 100 = 128 both become 127, and a main volume of -20 gives 0.
    ASSERT_EQ(initMidiDevice(), 0);
    for (const Case &c : cases) {
        out.clear();
        midiMainVolume = c.main;
        send3Midi(0xB3, 0x07, c.value);
        EXPECT_EQ(valuesOf(out), (Bytes{0xB3, 0x07, c.sent})) << c.main;
        // The record keeps the value before scaling, so a later change of main volume can start
        // from it again.
        EXPECT_EQ(currentMidiChannelVolume[3], c.value) << c.main;
    }
    // Other controllers go out unscaled and are not recorded.
    out.clear();
    midiMainVolume = 50;
    send3Midi(0xB4, 0x0A, 100);
    EXPECT_EQ(valuesOf(out), (Bytes{0xB4, 0x0A, 100}));
    // Still the 127 set by resetMusicGlobals; a recorded pan value would show as 100.
    EXPECT_EQ(currentMidiChannelVolume[4], 127);
}

TEST_F(Mpu401, MainVolumeResendsEveryChannelVolume) {
    ASSERT_EQ(initMidiDevice(), 0);
    send3Midi(0xB3, 0x07, 100);
    out.clear();
    setMidiMainVolume(50);
    Bytes expected;
    // Channel 3 gives 100 * 50 / 100 = 50; the others still hold 127, and 127 * 50 / 100 = 63.5 is
    // cut to 63.
    for (int ch = 0; ch < 16; ch++)
        expected.insert(expected.end(), {static_cast<uint8_t>(0xB0 + ch), 0x07,
                                         static_cast<uint8_t>(ch == 3 ? 50 : 63)});
    EXPECT_EQ(valuesOf(out), expected);
    EXPECT_EQ(midiMainVolume, 50);
}

TEST_F(Mpu401, SongStartSendsScaledFullVolumeWithoutRecordingIt) {
    ASSERT_EQ(initMidiDevice(), 0);
    send3Midi(0xB3, 0x07, 100);
    midiMainVolume = 50;
    out.clear();
    smf::Track t;
    // The track holds nothing but its end, so every captured byte comes from the song start.
    t.end(100);
    writeFile("SONG.MID", smf::file(0, 96, {t}));
    PlayMusic("SONG.MID");
    Bytes expected;
    for (int ch = 0; ch < 16; ch++)
        expected.insert(expected.end(), {static_cast<uint8_t>(0xB0 + ch), 0x07, 63});
    EXPECT_EQ(valuesOf(out), expected);
    // Channel 3 was sent 63, not the 50 its own record would give, and the record is still 100.
    EXPECT_EQ(currentMidiChannelVolume[3], 100);
    EXPECT_EQ(currentMidiChannelVolume[0], 127);
}

TEST_F(Mpu401, ChannelSoundZeroSendsAllSoundOffOnEveryChannel) {
    ASSERT_EQ(initMidiDevice(), 0);
    ChannelSound(0);
    EXPECT_EQ(valuesOf(out), allSoundOff());
}
