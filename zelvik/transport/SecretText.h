#pragma once

// A password, passphrase or private key on its way to the library that uses it: kept in guarded
// memory (SecureBytes: locked, wiped on release) with a trailing NUL for C interfaces. A copy is
// guarded memory of its own; wipe() forgets the secret as soon as it has served.

#include "zelvik/crypto/SecureBytes.h"

#include <string>
#include <string_view>

namespace zelvik::transport {

class SecretText final {
public:
    SecretText() = default;
    SecretText(std::string_view text);
    SecretText(const std::string &text) : SecretText(std::string_view(text)) { }
    SecretText(const char *text) : SecretText(std::string_view(text)) { }
    SecretText(const SecretText &other) : SecretText(other.view()) { }
    SecretText &operator=(const SecretText &other)
    {
        if (this != &other) *this = SecretText(other.view());
        return *this;
    }
    SecretText(SecretText &&) noexcept = default;
    SecretText &operator=(SecretText &&) noexcept = default;

    // Moves a secret out of a plain string, which is wiped.
    static SecretText take(std::string &text);

    std::string_view view() const;
    const char *c_str() const;
    size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }
    void wipe() { _bytes = crypto::SecureBytes(); }

private:
    crypto::SecureBytes _bytes; // the text and a NUL; empty when wiped
};

// Overwrites a plain string that held a secret, so that its memory does not keep it.
void wipeText(std::string &text);

} // namespace zelvik::transport
