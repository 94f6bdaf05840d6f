// ISAAC (Bob Jenkins' published generator). The seeding is the runtime's own: every
// group of eight memory words is mixed with the seed added to its first word, the
// mixing words are stirred four more times, then a second pass mixes in the (zero)
// result words, and one batch is generated.
#include "runtime/isaac.h"

#include <cstring>

namespace {

void Mix(uint32_t w[8]) {
    uint32_t& a = w[0]; uint32_t& b = w[1]; uint32_t& c = w[2]; uint32_t& d = w[3];
    uint32_t& e = w[4]; uint32_t& f = w[5]; uint32_t& g = w[6]; uint32_t& h = w[7];
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
}

}  // namespace

void IsaacGenerate(IsaacState& s) {
    uint32_t* mm = s.memory;
    s.c += 1;
    s.b += s.c;
    uint32_t a = s.a, b = s.b;
    for (int i = 0; i < 256; ++i) {
        uint32_t x = mm[i];
        switch (i & 3) {
            case 0: a ^= a << 13; break;
            case 1: a ^= a >> 6; break;
            case 2: a ^= a << 2; break;
            case 3: a ^= a >> 16; break;
        }
        a = mm[(i + 128) & 255] + a;
        uint32_t y = mm[(x >> 2) & 255] + a + b;
        mm[i] = y;
        b = mm[(y >> 10) & 255] + x;
        s.results[i] = b;
    }
    s.a = a;
    s.b = b;
}

void IsaacSeed(IsaacState& s, uint32_t seed) {
    std::memset(&s, 0, sizeof s);
    uint32_t w[8];
    for (uint32_t& word : w) word = 0x9e3779b9u;
    for (int i = 0; i < 256; i += 8) {
        w[0] += seed;
        Mix(w);
        std::memcpy(&s.memory[i], w, sizeof w);
    }
    for (int i = 0; i < 4; ++i) Mix(w);
    for (int i = 0; i < 256; i += 8) {
        for (int j = 0; j < 8; ++j) w[j] += s.results[i + j];
        Mix(w);
        std::memcpy(&s.memory[i], w, sizeof w);
    }
    IsaacGenerate(s);
    s.count = 256;
}
