// The sound commands on the sound object's slot table (io/sound_device.h).
#include <algorithm>
#include <string>

#include "files/media_pack.h"
#include "audio/sound_device.h"
#include "quendar/runtime_errors.h"
#include "quendar/sound.h"
#include "runtime/error_log.h"
#include "runtime/error_record.h"

namespace {

constexpr int32_t kLastSlot = kSoundSlotCount - 1;

// The slot a handle names, or null when there is none.
SoundSlot* SlotOfHandle(int32_t handle) {
    if (soundSlots == nullptr || handle < 0 || handle / 256 > kLastSlot) return nullptr;
    return &soundSlots[handle / 256];
}

}  // namespace

int32_t GenSound() {
    if (soundSlots == nullptr) return -1;
    for (int32_t slot = 0; slot < kSoundSlotCount; ++slot) {
        if (soundSlots[slot].buffers[0] == nullptr) return slot;
    }
    return -1;
}

void LoadSound(const RtString& name, int32_t slot, int32_t copies) {
    std::string cause = "no audio device";
    if (soundSlots != nullptr && slot < 0) cause = "sound number " + std::to_string(slot) + " is below 0";
    if (soundSlots != nullptr && slot >= 0) {
        if (soundSlots[std::min(slot, kLastSlot)].Load(soundDevice, name.c_str(), copies, &cause)) return;
    }
    // A sound that did not load records "no such file", as a picture that did not does.
    ReportLoadFailure("LoadSound", name.c_str(), cause);
    RecordNoSuchFile();
}

int32_t PlaySound(int32_t slot, double pan, double volume) {
    if (soundSlots == nullptr || slot < 0) return -1;
    slot = std::min(slot, kLastSlot);
    pan = pan != pan ? 0.0 : std::clamp(pan, -1.0, 1.0);
    double percent = std::min(volume * 100, 100.0);
    int32_t volumePercent = percent >= 0 ? static_cast<int32_t>(percent) : 0;  // NaN too
    int32_t copy = soundSlots[slot].Play(static_cast<int32_t>(pan * 10000), volumePercent);
    return copy < 0 ? -1 : slot * 256 + copy;
}

int32_t SoundPlaying(int32_t handle) {
    SoundSlot* slot = SlotOfHandle(handle);
    return slot != nullptr && slot->IsPlaying(handle % 256) ? 1 : 0;
}

void StopSound(int32_t handle) {
    SoundSlot* slot = SlotOfHandle(handle);
    if (slot != nullptr) slot->Stop(handle % 256);
}

void StopAllSounds() {
    if (soundSlots == nullptr) return;
    for (int32_t slot = 0; slot < kSoundSlotCount; ++slot) soundSlots[slot].Stop(-1);
}
