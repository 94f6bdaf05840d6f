// The slot rules of the sound commands, on a real device (SDL's disk driver): copies,
// the copy rotation, slot numbers out of range, handles, failed loads, the media pack,
// and running on without a device.
#include <gtest/gtest.h>

#include <optional>

#include "files/media_pack.h"
#include "quendar/runtime_errors.h"
#include "sound_test_support.h"

namespace soundtest {
namespace {

// Two seconds: long enough to still play through a burst of commands.
Bytes LongSound() { return MonoWav16(SquareWave(44100, 8000)); }

TEST_F(SoundTest, CopiesRotateAndTheOldestIsCutOff) {
    WriteBytes("long.wav", LongSound());
    struct Case {
        int32_t copies;
        std::vector<int32_t> handlesOfFivePlays;  // the copy part; -1 for no play
    };
    const Case cases[] = {
        {0, {0, -1, -1, -1, -1}},  // a single copy is not restarted while it plays
        {1, {0, -1, -1, -1, -1}},
        {3, {0, 1, 2, 0, 1}},
        {4, {0, 1, 2, 3, 0}},
        {7, {0, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("copies " + std::to_string(c.copies));
        const int32_t slot = 17;
        LoadSound("long.wav", slot, c.copies);
        for (int32_t expected : c.handlesOfFivePlays) {
            EXPECT_EQ(PlaySound(slot, 0, 1), expected < 0 ? -1 : slot * 256 + expected);
        }
        for (int32_t copy = 0; copy < 4; ++copy) {
            bool used = copy < std::max(1, std::min(c.copies, 4));
            EXPECT_EQ(SoundPlaying(slot * 256 + copy), used ? 1 : 0) << "copy " << copy;
        }
        StopAllSounds();
        for (int32_t copy = 0; copy < 4; ++copy) EXPECT_EQ(SoundPlaying(slot * 256 + copy), 0);
    }
}

TEST_F(SoundTest, StopSoundStopsOneCopyOrAllOfThem) {
    WriteBytes("long.wav", LongSound());
    LoadSound("long.wav", 2, 2);
    ASSERT_EQ(PlaySound(2, 0, 1), 512);
    ASSERT_EQ(PlaySound(2, 0, 1), 513);
    StopSound(-1);  // names nothing
    StopSound(4096 * 256);  // beyond the last slot
    EXPECT_EQ(SoundPlaying(512), 1);
    StopSound(513);
    EXPECT_EQ(SoundPlaying(512), 1);
    EXPECT_EQ(SoundPlaying(513), 0);
    EXPECT_EQ(PlaySound(2, 0, 1), 513);
    StopSound(2 * 256 + 9);  // not one of the copies: all of them
    EXPECT_EQ(SoundPlaying(512), 0);
    EXPECT_EQ(SoundPlaying(513), 0);
    // A stopped copy is rewound and free again.
    EXPECT_EQ(PlaySound(2, 0, 1), 513);
}

TEST_F(SoundTest, SlotNumbersOutOfRange) {
    WriteBytes("long.wav", LongSound());
    LoadSound("long.wav", 5000, 1);
    EXPECT_EQ(GenSound(), 0);
    EXPECT_EQ(PlaySound(5000, 0, 1), 4095 * 256);
    EXPECT_EQ(SoundPlaying(4095 * 256), 1);
    StopAllSounds();
    EXPECT_EQ(SoundPlaying(4095 * 256), 0);

    LoadSound("long.wav", -1, 1);  // names no slot: nothing loads
    LoadSound("long.wav", -256, 1);
    EXPECT_EQ(GenSound(), 0);
    EXPECT_EQ(PlaySound(-1, 0, 1), -1);
    EXPECT_EQ(PlaySound(-4096, 0, 1), -1);
    EXPECT_EQ(SoundPlaying(-1), 0);
    EXPECT_EQ(SoundPlaying(4096 * 256), 0);
    EXPECT_EQ(SoundPlaying(0x7FFFFFFF), 0);
    StopSound(0x7FFFFFFF);
}

TEST_F(SoundTest, GenSoundFindsTheLowestEmptySlot) {
    WriteBytes("long.wav", LongSound());
    EXPECT_EQ(GenSound(), 0);
    LoadSound("long.wav", 0, 1);
    LoadSound("long.wav", 1, 1);
    EXPECT_EQ(GenSound(), 2);
    LoadSound("missing.wav", 0, 1);  // the slot is released first and stays empty
    EXPECT_EQ(GenSound(), 0);
    EXPECT_EQ(PlaySound(0, 0, 1), -1);
    WriteBytes("short.wav", MonoWav16(SquareWave(4, 100)));
    for (int32_t slot = 0; slot < kSoundSlotCount; ++slot) LoadSound("short.wav", slot, 4);
    EXPECT_EQ(GenSound(), -1);
}

TEST_F(SoundTest, AFileThatIsNotAPlayableWavLeavesTheSlotEmpty) {
    WriteBytes("long.wav", LongSound());
    for (const Refused& c : RefusedFiles()) {
        SCOPED_TRACE(c.what);
        LoadSound("long.wav", 3, 2);
        ASSERT_EQ(PlaySound(3, 0, 1), 3 * 256);
        WriteBytes("bad.wav", c.file);
        LoadSound("bad.wav", 3, 2);
        EXPECT_EQ(SoundPlaying(3 * 256), 0);  // releasing the slot stopped its copies
        EXPECT_EQ(PlaySound(3, 0, 1), -1);
        EXPECT_EQ(GenSound(), 0);
    }
}

TEST_F(SoundTest, AFailedLoadRecordsNoSuchFileAndSaysWhy) {
    Chunk format = FormatChunk(1, 22050, 2, 16);
    Chunk data = DataChunk16(SquareWave(10, 1000));
    struct Case {
        const char* file;
        std::optional<Bytes> bytes;  // none: the file is not there
        const char* cause;
    } cases[] = {
        {"missing.wav", std::nullopt, "file not found"},
        {"empty.wav", Bytes{}, "empty file"},
        {"text.wav", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', ' ', 'a', 't', ' ', 'a', 'l', 'l'},
         "not a WAV sound (no RIFF/WAVE header)"},
        {"twelve.wav", Wav({FormatChunk(1, 22050, 2, 12), data}),
         "WAV: a format the device cannot play (channels 1, 22050 Hz, 12 bits, block 2)"},
        {"nodata.wav", Wav({format, MakeChunk("fact", {0, 0, 0, 0})}), "WAV: no data chunk, or one longer than the file"},
    };
    for (const Case& c : cases) {
        if (c.bytes) WriteBytes(c.file, *c.bytes);
        ClearError();
        testing::internal::CaptureStderr();
        LoadSound(c.file, 5, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("LoadSound: ") + c.file + ": " + c.cause + "\n");
        EXPECT_EQ(std::string(ErrorText().c_str()), "0003 no such file") << c.file;
        EXPECT_EQ(PlaySound(5, 0, 1), -1) << c.file;
    }
    ClearError();
    WriteBytes("good.wav", LongSound());
    LoadSound("good.wav", 5, 1);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    EXPECT_EQ(PlaySound(5, 0, 1), 5 * 256);
}

TEST_F(SoundTest, LoadsFromTheMediaPack) {
    Bytes carrier(100, 'x');
    std::string error;
    ASSERT_TRUE(AppendMediaPack(carrier, {{"packed.wav", LongSound()}}, false, error)) << error;
    WriteBytes("carrier", carrier);
    CreateMediaResolvers();
    ResetMediaResolvers((folder() / "carrier").string());
    LoadSound("packed.wav", 0, 1);
    LoadSound("Media\\packed.wav", 1, 1);  // folders do not matter inside the pack
    DestroyMediaResolvers();
    EXPECT_EQ(PlaySound(0, 0, 1), 0);
    EXPECT_EQ(PlaySound(1, 0, 1), 256);
}

TEST(SoundWithoutDevice, CommandsFailByTheirResults) {
    auto folder = fs::temp_directory_path() / ("quendar_sound_nodevice_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    WriteBytes(folder / "long.wav", LongSound());
    std::string name = (folder / "long.wav").string();

    // Before start-up there is no slot table.
    EXPECT_EQ(GenSound(), -1);
    LoadSound(name.c_str(), 0, 1);
    EXPECT_EQ(PlaySound(0, 0, 1), -1);
    EXPECT_EQ(SoundPlaying(0), 0);
    StopSound(0);
    StopAllSounds();

    // Start-up without an audio device keeps the slot table, every slot empty.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(CreateSoundObject());
    EXPECT_EQ(GenSound(), 0);
    LoadSound(name.c_str(), 0, 4);
    EXPECT_EQ(GenSound(), 0);
    EXPECT_EQ(PlaySound(0, 0, 1), -1);
    EXPECT_EQ(SoundPlaying(0), 0);
    StopSound(0);
    StopAllSounds();
    ReleaseSoundObject();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace soundtest
