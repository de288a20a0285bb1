#pragma once

#include "core_api/wire/HostPort.h"

// What the import readers share: their failure, the cleaning of text read from a file before it
// is shown, and the reading of a bounded file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvik::imports {

// A source that cannot be imported at all; nothing of it is returned.
class ImportError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text from a file on one line (line breaks and tabs become blanks) and without control and
// bidirectional formatting characters, so that a name or a note cannot restyle or reorder what is
// shown around it; invalid UTF-8 becomes U+FFFD.
std::string shownText(std::string_view fileText);

// A port number of 1 to 65535 written in decimal digits alone: the one reading of the app and
// the core.
using wire::portNumber;

// A host and port as the one reading takes them (wire::splitHostPort), with two forms that ssh
// and PuTTY also read: brackets around a name that is no IPv6 address ("[web]:80", as both take
// them off any name) and ":port" for an empty address.
std::optional<wire::HostPort> importedHostPort(std::string_view text);

// The whole file, or an ImportError naming it: missing, unreadable, or over `mostBytes`.
std::string readBoundedFile(const std::filesystem::path &path, std::uintmax_t mostBytes, std::string_view what);

// The home folder: $HOME, else the account's folder, else "/".
std::string homeFolder();

// "~" and "~/..." resolved against the home folder; other paths as given.
std::filesystem::path expandHome(std::string_view path);

} // namespace zelvik::imports
