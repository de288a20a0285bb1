#pragma once

#include <stdexcept>
#include <string>

namespace zelvik::crypto {

// A failure of a cryptographic primitive (library start-up, key sizes, password hashing). Its
// message is the text the caller passes on.
class CryptoError : public std::runtime_error {
public:
    explicit CryptoError(const std::string &message) : std::runtime_error(message) { }
};

} // namespace zelvik::crypto
