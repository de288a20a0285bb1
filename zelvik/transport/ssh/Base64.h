#pragma once

// Base64 of RFC 4648 section 4, as OpenSSH key lines and HTTP Basic credentials use it.

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::ssh {

class Base64 final {
public:
    static std::string encode(std::string_view bytes);
    // Absent for text that is not base64; padding is optional.
    static std::optional<std::string> decode(std::string_view text);
};

} // namespace zelvik::ssh
