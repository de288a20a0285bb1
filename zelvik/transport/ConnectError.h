#pragma once

// Failures of a terminal transport. ConnectError carries the text the session ends with; the app
// recognises some of these phrases (see ErrorTexts), so they are English and fixed.
// SessionCancelled unwinds a session whose close was asked for; it ends without an error.

#include <stdexcept>
#include <string>

namespace zelvik::transport {

class ConnectError final : public std::runtime_error {
public:
    explicit ConnectError(const std::string &text) : std::runtime_error(text) { }
};

struct SessionCancelled { };

} // namespace zelvik::transport
