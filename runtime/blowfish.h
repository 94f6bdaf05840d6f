// The Blowfish block cipher: 16 rounds on 64-bit blocks split into two 32-bit halves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace blowfish {

extern const uint32_t kInitialP[18];
extern const uint32_t kInitialS[4][256];

class Cipher {
public:
    // Keys the cipher; key bytes are taken cyclically. keyLength must not be 0.
    Cipher(const uint8_t* key, size_t keyLength);
    void Encrypt(uint32_t& left, uint32_t& right) const;
    void Decrypt(uint32_t& left, uint32_t& right) const;

private:
    uint32_t F(uint32_t x) const;
    uint32_t p_[18];
    uint32_t s_[4][256];
};

}  // namespace blowfish
