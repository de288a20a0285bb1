#include "zelvik/keys/Blowfish.h"

#include <sodium.h>

namespace zelvik::keys {

namespace {

// The next big-endian word of `data`, read cyclically from `at`.
uint32_t streamWord(std::span<const uint8_t> data, size_t &at)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= data.size()) at = 0;
        word = word << 8 | data[at++];
    }
    return word;
}

} // namespace

Blowfish::~Blowfish() { sodium_memzero(&_state, sizeof _state); }

uint32_t Blowfish::f(uint32_t x) const
{
    return ((_state.s[0][x >> 24] + _state.s[1][(x >> 16) & 0xff]) ^ _state.s[2][(x >> 8) & 0xff]) +
        _state.s[3][x & 0xff];
}

void Blowfish::encrypt(uint32_t &left, uint32_t &right) const
{
    uint32_t l = left ^ _state.p[0];
    uint32_t r = right;
    for (size_t i = 1; i < 17; i += 2) {
        r ^= f(l) ^ _state.p[i];
        l ^= f(r) ^ _state.p[i + 1];
    }
    left = r ^ _state.p[17];
    right = l;
}

void Blowfish::expandState(std::span<const uint8_t> salt, std::span<const uint8_t> key)
{
    size_t at = 0;
    for (uint32_t &p : _state.p) p ^= streamWord(key, at);
    at = 0;
    uint32_t l = 0, r = 0;
    for (size_t i = 0; i < _state.p.size(); i += 2) {
        l ^= streamWord(salt, at);
        r ^= streamWord(salt, at);
        encrypt(l, r);
        _state.p[i] = l;
        _state.p[i + 1] = r;
    }
    for (auto &box : _state.s)
        for (size_t i = 0; i < box.size(); i += 2) {
            l ^= streamWord(salt, at);
            r ^= streamWord(salt, at);
            encrypt(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
}

void Blowfish::expandKey(std::span<const uint8_t> key)
{
    size_t at = 0;
    for (uint32_t &p : _state.p) p ^= streamWord(key, at);
    uint32_t l = 0, r = 0;
    for (size_t i = 0; i < _state.p.size(); i += 2) {
        encrypt(l, r);
        _state.p[i] = l;
        _state.p[i + 1] = r;
    }
    for (auto &box : _state.s)
        for (size_t i = 0; i < box.size(); i += 2) {
            encrypt(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
}

} // namespace zelvik::keys
