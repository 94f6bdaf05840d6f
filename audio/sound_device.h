// The sound object: one audio device for the program and the table of 4096 sound
// slots, each holding up to four copies of one sound so that an effect can overlap
// itself. Copy 0 is made from the WAV file; copies 1..3 share its memory.
//
// Start-up creates both (CreateSoundObject) and shutdown releases them
// (ReleaseSoundObject). Without an audio device the slot table still exists, every load
// leaves its slot empty and every play answers -1; before start-up there is no table
// and the commands answer as for an empty slot.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class AudioDevice;
class AudioBuffer;
}  // namespace platform

class SoundDevice {
public:
    platform::AudioDevice* audio = nullptr;  // none when no device could be opened

    SoundDevice() = default;
    ~SoundDevice() { Release(); }
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the audio device; false when there is none.
    bool Create();
    // Closes the device, freeing every buffer made on it.
    void Release();
};

struct SoundSlot {
    static constexpr int32_t kMaxCopies = 4;

    int32_t copyCount = 0;    // buffers holding the sound, 1..4; 0 when empty
    int32_t currentCopy = 0;  // the buffer used last
    SoundDevice* device = nullptr;  // the buffers' device; none after a failed load
    platform::AudioBuffer* buffers[kMaxCopies] = {};

    // Replaces the slot's sound with a WAV file (read through ReadMediaFile: a disk,
    // memory or packed file) in copies buffers, clamped to 1..4; false, and the slot empty,
    // on failure, with the reason in cause when one is given.
    bool Load(SoundDevice* soundDevice, const char* fileName, int32_t copies, std::string* cause = nullptr);
    // Plays a copy (see PlaySound); the index of the copy, or -1.
    int32_t Play(int32_t panHundredths, int32_t volumePercent);
    bool IsPlaying(int32_t index) const;
    // Stops a copy and rewinds it; an index that is not one of the copies stops them all.
    void Stop(int32_t index);
    // Stops and frees every copy; the slot is empty afterwards.
    void Release();

private:
    bool HasSound() const;
};

constexpr int32_t kSoundSlotCount = 4096;

// The engine-wide sound object and slot table; null before start-up and after shutdown.
extern SoundDevice* soundDevice;
extern SoundSlot* soundSlots;

// Start-up: creates the sound object and the empty slot table. False when no audio
// device could be opened (the program runs on without sound).
bool CreateSoundObject();
// Shutdown: releases every slot, then the sound object and the table.
void ReleaseSoundObject();
