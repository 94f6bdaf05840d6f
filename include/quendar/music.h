// Music and movies. One piece of music plays at a time, looping if asked; a movie plays
// over the program's window until it ends or a new key press or click skips it.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

void PlayMusic(const RtString& name, int32_t loop);  // replaces the music; a missing file plays nothing
void StopMusic();                                    // stops and closes the music
void RewindMusic();                                  // back to the start, stopped
void SetMusicVolume(double volume);                  // 0..1 (1 is full volume)
int32_t MusicPlaying();                              // 1 while playing or looping, else 0
int32_t PlayMovie(const RtString& name, int32_t loop);  // plays to the end (or skipped); 3 when it cannot be played
