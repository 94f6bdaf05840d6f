// The music state: at most one piece, on a music player of the audio device. Looping is
// the engine's work, not the player's: when the piece's length (at least 500 ms) has
// passed since it started, the next KeepMusicLooping restarts it. Callers of the frame
// end and of the waits call KeepMusicLooping, so a piece restarts at the first frame or
// wait step after its end.
#pragma once

#include "quendar/rt_string.h"

namespace platform {
class MusicPlayer;
}

// The music state: the current piece's player (null for none); when looping, the
// millisecond-timer time at which the piece restarts (0 otherwise); the last volume set,
// 0..1 (-1 when none was set for the current music); the resolved name of its file.
struct MusicState {
    platform::MusicPlayer* player = nullptr;
    double loopEnd = 0;
    double volume = -1;
    RtString name;
};
extern MusicState musicState;

// Restarts a looping piece whose time is up.
void KeepMusicLooping();
