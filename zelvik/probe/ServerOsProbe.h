#pragma once

// Finds out which system a server runs from one side command: uname, /etc/os-release (the
// freedesktop.org os-release format), macOS's sw_vers, the login shell and the first package
// manager found. The output is untrusted: os-release lines are read by their documented syntax
// only (KEY=value, the value plain or quoted), every field is cleaned of control characters and
// cut to the length the app keeps, and a system whose kernel name is not known gives nothing.

#include "core_api/wire/records/CommonRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::probe {

class ServerOsProbe final {
public:
    static std::string command(std::string_view tag);
    static std::optional<wire::ServerOsInfo> parse(std::string_view output, std::string_view tag);

    // One os-release value as written after the '=': unquoted, or in double or single quotes with
    // the shell escapes os-release allows; absent when it is not well-formed.
    static std::optional<std::string> osReleaseValue(std::string_view text);
};

} // namespace zelvik::probe
