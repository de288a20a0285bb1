#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace qvsync {

// The latest release of each platform, from the operator's release file (a JSON object by
// platform name: {"linux": {"version": "1.1.0", "build": 60, "min_version": "1.0.0",
// "min_build": 0}}). The file is read at each request, so that a new release needs no restart.
// The answer is {"release": {...}} with the platform's entry, or {"release": null} when the
// operator names none; a file that does not read as that shape refuses with 503.
nlohmann::json latestRelease(const std::string &releaseFile, const std::string &platform);

} // namespace qvsync
