/*
 * Opens the one audio device and keeps each slot's buffers on it. CreateSoundObject makes the
 * device object and the slot table, then opens the device. A slot's Load builds copy 0 from the
 * WAV samples and duplicates the others from it, Play rotates among the copies, and Stop and
 * Release rewind or free them. Each slot keeps a pointer to the SoundDevice it loaded on, so
 * ReleaseSoundObject frees every slot's buffers before deleting the device.
 */
#include "audio/sound_device.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/wav_reader.h"
#include "files/media_pack.h"
#include "platform/audio.h"

SoundDevice* soundDevice = nullptr;
SoundSlot* soundSlots = nullptr;

bool SoundDevice::Create() {
    // Any device opened earlier is dropped first; when opening fails, audio stays null.
    Release();
    auto* device = new platform::AudioDevice();
    if (!device->Open()) {
        delete device;
        return false;
    }
    audio = device;
    return true;
}

void SoundDevice::Release() {
    delete audio;
    audio = nullptr;
}

// copyCount is above 0 only after a Load that succeeded.
bool SoundSlot::HasSound() const { return device != nullptr && device->audio != nullptr && copyCount > 0; }

bool SoundSlot::Load(SoundDevice* soundDevice, const char* fileName, int32_t copies, std::string* cause) {
    std::string why;
    if (cause == nullptr) cause = &why;
    // The old buffers are freed through the old device pointer, before device is replaced below.
    Release();
    // For example, 0 copies becomes 1 and 9 becomes 4.
    copies = std::clamp(copies, 1, kMaxCopies);
    device = soundDevice;
    if (device == nullptr || device->audio == nullptr) {
        *cause = "no audio device";
        return false;
    }
    WavSound wav;
    {
        // The file's bytes are freed at the end of this scope, once ReadWav has copied the samples
        // out.
        std::vector<uint8_t> bytes;
        if (!ReadMediaFile(fileName, bytes)) {
            *cause = "file not found";
            return false;
        }
        if (!ReadWav(bytes, wav, *cause)) return false;
    }
    platform::PcmFormat format;
    format.channels = wav.channels > 1 ? 2 : 1;
    format.samplesPerSecond = wav.samplesPerSecond;
    format.blockAlign = wav.blockAlign;
    format.bitsPerSample = wav.bitsPerSample;
    platform::AudioDevice& audio = *device->audio;
    buffers[0] = audio.CreateStaticBuffer(format, std::move(wav.samples));
    if (buffers[0] == nullptr) {
        // Clearing device keeps HasSound false, so the slot answers as empty.
        device = nullptr;
        *cause = "the audio device refused a buffer for the sound";
        return false;
    }
    for (int32_t copy = 1; copy < copies; ++copy) buffers[copy] = audio.DuplicateBuffer(buffers[0]);
    copyCount = copies;
    currentCopy = 0;
    return true;
}

int32_t SoundSlot::Play(int32_t panHundredths, int32_t volumePercent) {
    if (!HasSound()) return -1;
    platform::AudioDevice& audio = *device->audio;
    if (audio.IsPlaying(buffers[currentCopy])) {
        // A single copy is not restarted while it plays; with more, the next copy is
        // taken, cutting it off when it is still playing.
        if (copyCount == 1) return -1;
        // With three copies and copy 2 playing, copy 0 is taken next.
        currentCopy = (currentCopy + 1) % copyCount;
        if (audio.IsPlaying(buffers[currentCopy])) {
            audio.Stop(buffers[currentCopy]);
            audio.Rewind(buffers[currentCopy]);
        }
    }
    platform::AudioBuffer* buffer = buffers[currentCopy];
    // 100 percent sets 0, 50 sets -5000 and 0 sets -10000.
    audio.SetVolume(buffer, volumePercent * 100 - 10000);
    audio.SetPan(buffer, panHundredths);
    audio.Play(buffer);
    return currentCopy;
}

bool SoundSlot::IsPlaying(int32_t index) const {
    if (!HasSound() || index < 0 || index >= copyCount) return false;
    return device->audio->IsPlaying(buffers[index]);
}

void SoundSlot::Stop(int32_t index) {
    if (!HasSound()) return;
    platform::AudioDevice& audio = *device->audio;
    int32_t first = 0, last = copyCount - 1;
    // Any other index, such as the -1 StopAllSounds passes, stops every copy.
    if (index >= 0 && index < copyCount) first = last = index;
    for (int32_t copy = first; copy <= last; ++copy) {
        audio.Stop(buffers[copy]);
        audio.Rewind(buffers[copy]);
    }
}

void SoundSlot::Release() {
    for (platform::AudioBuffer*& buffer : buffers) {
        if (device != nullptr && device->audio != nullptr) device->audio->ReleaseBuffer(buffer);
        buffer = nullptr;
    }
    copyCount = 0;
    currentCopy = 0;
}

bool CreateSoundObject() {
    ReleaseSoundObject();
    soundDevice = new SoundDevice();
    soundSlots = new SoundSlot[kSoundSlotCount];
    // The table exists even when the device fails to open, so loads leave slots empty.
    return soundDevice->Create();
}

void ReleaseSoundObject() {
    if (soundSlots != nullptr) {
        // Slots go before the device, since ReleaseBuffer needs device->audio.
        for (int32_t slot = 0; slot < kSoundSlotCount; ++slot) soundSlots[slot].Release();
        delete[] soundSlots;
        soundSlots = nullptr;
    }
    delete soundDevice;
    soundDevice = nullptr;
}
