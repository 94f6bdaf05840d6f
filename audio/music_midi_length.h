// The playing time of a standard MIDI file, for music whose decoder cannot tell it.
#pragma once

#include <cstdint>
#include <vector>

// Milliseconds from the start to the last event of the longest track, following the
// tempo changes of every track; 0 when the bytes are not a readable MIDI file.
double MidiFileLength(const std::vector<uint8_t>& bytes);
