#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zelvik::keys {

// Blowfish with the expensive key schedule of bcrypt (Provos and Mazieres, "A Future-Adaptable
// Password Scheme", 1999), which bcrypt-pbkdf builds on. Only encryption is needed there.
class Blowfish final {
public:
    struct State {
        std::array<uint32_t, 18> p;
        std::array<std::array<uint32_t, 256>, 4> s;
    };

    Blowfish() : _state(initialState) { }
    ~Blowfish();
    Blowfish(const Blowfish &) = delete;
    Blowfish &operator=(const Blowfish &) = delete;

    // EksBlowfish's ExpandKey(state, salt, key): the key into the P-array, the salt into the
    // blocks that refill P and S.
    void expandState(std::span<const uint8_t> salt, std::span<const uint8_t> key);
    // ExpandKey(state, 0, key).
    void expandKey(std::span<const uint8_t> key);
    void encrypt(uint32_t &left, uint32_t &right) const;

    static const State initialState;

private:
    uint32_t f(uint32_t x) const;

    State _state;
};

} // namespace zelvik::keys
