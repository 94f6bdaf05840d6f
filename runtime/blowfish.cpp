/*
 * Implements the Blowfish round function, block encryption and decryption, and the key schedule
 * over the P-array and four S-boxes that each Cipher holds. The constructor starts from the
 * initial tables, XORs the key into P, then encrypts a chained block again and again to overwrite
 * P and then every S-box entry in order.
 */
#include "runtime/blowfish.h"

#include <cstring>
#include <utility>

namespace blowfish {

// The four bytes of x, most significant first, each index their own S-box.
uint32_t Cipher::F(uint32_t x) const {
    uint32_t a = s_[0][x >> 24], b = s_[1][(x >> 16) & 0xff];
    uint32_t c = s_[2][(x >> 8) & 0xff], d = s_[3][x & 0xff];
    return ((a + b) ^ c) + d;
}

void Cipher::Encrypt(uint32_t& left, uint32_t& right) const {
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= p_[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[16];
    l ^= p_[17];
    left = l;
    right = r;
}

void Cipher::Decrypt(uint32_t& left, uint32_t& right) const {
    uint32_t l = left, r = right;
    // Decryption runs the same rounds with P taken backwards, 17 down to 2, then 1 and 0.
    for (int i = 17; i > 1; --i) {
        l ^= p_[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[1];
    l ^= p_[0];
    left = l;
    right = r;
}

Cipher::Cipher(const uint8_t* key, size_t keyLength) {
    std::memcpy(p_, kInitialP, sizeof p_);
    std::memcpy(s_, kInitialS, sizeof s_);
    size_t k = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int j = 0; j < 4; ++j) {
            // Key bytes fill each word most significant first and wrap: a 3-byte key gives bytes
            // 0,1,2,0 for the first word.
            word = (word << 8) | key[k];
            k = (k + 1) % keyLength;
        }
        p_[i] ^= word;
    }
    // l and r carry on from the P-array into the S-boxes, so each pair depends on every entry
    // written before it.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        Encrypt(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            Encrypt(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

}  // namespace blowfish
