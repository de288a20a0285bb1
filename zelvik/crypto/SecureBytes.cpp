#include "zelvik/crypto/SecureBytes.h"

#include "zelvik/crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zelvik::crypto {

SecureBytes::SecureBytes(size_t size)
{
    Sodium::ensureReady();
    if (size == 0) return;
    _data = static_cast<uint8_t *>(sodium_malloc(size));
    if (!_data) throw std::bad_alloc();
    _size = size;
    sodium_memzero(_data, _size);
}

SecureBytes::SecureBytes(std::span<const uint8_t> bytes) : SecureBytes(bytes.size())
{
    if (!bytes.empty()) std::memcpy(_data, bytes.data(), bytes.size());
}

SecureBytes::~SecureBytes() { release(); }

SecureBytes::SecureBytes(SecureBytes &&other) noexcept
    : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0))
{ }

SecureBytes &SecureBytes::operator=(SecureBytes &&other) noexcept
{
    if (this != &other) {
        release();
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}

SecureBytes SecureBytes::random(size_t size)
{
    SecureBytes bytes(size);
    if (size) randombytes_buf(bytes.data(), size);
    return bytes;
}

SecureBytes SecureBytes::fromText(std::string_view text)
{
    return SecureBytes(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

bool SecureBytes::equals(std::span<const uint8_t> other) const
{
    return other.size() == _size && (_size == 0 || sodium_memcmp(_data, other.data(), _size) == 0);
}

void SecureBytes::release()
{
    if (_data) sodium_free(_data); // wipes before freeing
    _data = nullptr;
    _size = 0;
}

void wipe(std::string &text)
{
    // The whole buffer, not only the characters in use: a shorter value may have replaced a
    // longer one in place.
    if (text.capacity() > 0) sodium_memzero(text.data(), text.capacity());
    text.clear();
}

void appendWiping(std::string &text, std::string_view more)
{
    if (text.size() + more.size() > text.capacity()) {
        std::string larger;
        larger.reserve(std::max(text.capacity() * 2, text.size() + more.size()));
        larger.append(text);
        wipe(text);
        text.swap(larger);
    }
    text.append(more);
}

void eraseFrontWiping(std::string &text, size_t count)
{
    count = std::min(count, text.size());
    if (count == 0) return;
    const size_t rest = text.size() - count;
    std::memmove(text.data(), text.data() + count, rest);
    sodium_memzero(text.data() + rest, count);
    text.resize(rest);
}

} // namespace zelvik::crypto
