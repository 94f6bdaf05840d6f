// ISAAC random number generator, seeded in the runtime's own arrangement.
#pragma once

#include <cstdint>

struct IsaacState {
    uint32_t results[256];
    uint32_t memory[256];
    uint32_t a, b, c;
    uint32_t count;
};

void IsaacSeed(IsaacState& state, uint32_t seed);
// Generates the next batch of 256 words into state.results.
void IsaacGenerate(IsaacState& state);
