#pragma once

#include <stdexcept>
#include <string>

namespace terminal {

// The built-in theme list could not be read: the asset is missing or not in its format.
class ThemeLoadError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace terminal
