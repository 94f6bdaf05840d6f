// Sound effects: WAV sounds in 4096 numbered slots (0 to 4095), each holding up to four
// copies so that a sound can overlap itself.
//
// A playing sound is named by a channel handle, slot * 256 + copy; a negative handle
// names nothing. Slot numbers above 4095 mean 4095; negative ones name no slot. Without
// an audio device every load leaves its slot empty and every play answers -1.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

int32_t GenSound();                                                 // lowest empty slot, or -1
void LoadSound(const RtString& name, int32_t slot, int32_t copies);  // copies 1..4; a bad file leaves the slot empty
int32_t PlaySound(int32_t slot, double pan, double volume);         // pan -1..1, volume 0..1; handle or -1
int32_t SoundPlaying(int32_t handle);                               // 1 while that copy plays, else 0
void StopSound(int32_t handle);                                     // stops and rewinds that copy (all when not a copy)
void StopAllSounds();                                               // stops and rewinds every copy of every slot
