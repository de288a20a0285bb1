#include "zelvik/transport/SecretText.h"

#include <string.h>

namespace zelvik::transport {

SecretText::SecretText(std::string_view text) : _bytes(text.size() + 1)
{
    if (!text.empty()) memcpy(_bytes.data(), text.data(), text.size());
    _bytes.data()[text.size()] = 0;
}

SecretText SecretText::take(std::string &text)
{
    SecretText secret(std::string_view{text});
    wipeText(text);
    return secret;
}

std::string_view SecretText::view() const
{
    if (_bytes.empty()) return {};
    return {reinterpret_cast<const char *>(_bytes.data()), _bytes.size() - 1};
}

const char *SecretText::c_str() const { return _bytes.empty() ? "" : reinterpret_cast<const char *>(_bytes.data()); }

void wipeText(std::string &text)
{
    // The whole capacity: a string that shrank still holds the rest of what it held.
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

} // namespace zelvik::transport
