#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvik::crypto {

// Key material and plain secrets in guarded memory (libsodium's sodium_malloc: locked, fenced
// by guard pages, wiped on release). Move-only so that no stray copy outlives its owner.
class SecureBytes final {
public:
    SecureBytes() = default;
    explicit SecureBytes(size_t size);
    SecureBytes(std::span<const uint8_t> bytes);
    ~SecureBytes();

    SecureBytes(SecureBytes &&other) noexcept;
    SecureBytes &operator=(SecureBytes &&other) noexcept;
    SecureBytes(const SecureBytes &) = delete;
    SecureBytes &operator=(const SecureBytes &) = delete;

    static SecureBytes random(size_t size);
    static SecureBytes fromText(std::string_view text);

    uint8_t *data() { return _data; }
    const uint8_t *data() const { return _data; }
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    std::span<const uint8_t> bytes() const { return {_data, _size}; }
    std::string_view text() const { return {reinterpret_cast<const char *>(_data), _size}; }

    SecureBytes clone() const { return SecureBytes(bytes()); }
    bool equals(std::span<const uint8_t> other) const;

private:
    void release();

    uint8_t *_data = nullptr;
    size_t _size = 0;
};

// Overwrites the characters of a text that held a secret (a copy the caller could not avoid,
// such as the one a codec encodes from) and empties it.
void wipe(std::string &text);
// Appends to a text that may hold a secret; when the text must move to a larger block, the old
// block is wiped before it is freed (std::string would free it as it was).
void appendWiping(std::string &text, std::string_view more);
// Drops the first `count` characters and wipes the places the rest moved out of.
void eraseFrontWiping(std::string &text, size_t count);

} // namespace zelvik::crypto
