#include "server/service/Releases.h"

#include "server/service/Refusal.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace qvsync {

namespace {

using json = nlohmann::json;

bool platformName(const std::string &platform)
{
    return !platform.empty() && platform.size() <= 32 && std::all_of(platform.begin(), platform.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool versionText(const json &value)
{
    static const std::regex shape("[0-9]+(\\.[0-9]+)*");
    return value.is_string() && value.get_ref<const std::string &>().size() <= 32 &&
        std::regex_match(value.get_ref<const std::string &>(), shape);
}

bool buildNumber(const json &value)
{
    return value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() <= 0x7fffffff;
}

[[noreturn]] void unreadable(const std::string &why)
{
    std::fprintf(stderr, "quorvane-sync: the release file does not read: %s\n", why.c_str());
    throw Refusal(503, "release_unavailable", "The release information is not available");
}

// The platform's entry as the answer gives it: only the keys clients read, checked.
json entryOf(const json &entry)
{
    if (!entry.is_object() || !versionText(entry.value("version", json())) ||
        !buildNumber(entry.value("build", json())))
        unreadable("an entry needs a version of digits and dots and a build number");
    json out{{"version", entry["version"]}, {"build", entry["build"]}};
    if (entry.contains("min_version")) {
        const json &minimum = entry["min_version"];
        if (!(minimum.is_string() && minimum.get_ref<const std::string &>().empty()) && !versionText(minimum))
            unreadable("min_version is a version or empty");
        out["min_version"] = minimum;
    }
    if (entry.contains("min_build")) {
        if (!buildNumber(entry["min_build"])) unreadable("min_build is a build number");
        out["min_build"] = entry["min_build"];
    }
    return out;
}

} // namespace

json latestRelease(const std::string &releaseFile, const std::string &platform)
{
    if (!platformName(platform)) throw Refusal(400, "invalid_platform", "Name the platform: ?platform=linux");
    if (releaseFile.empty()) return {{"release", nullptr}};
    std::ifstream in(releaseFile, std::ios::binary);
    if (!in) unreadable("cannot open " + releaseFile);
    std::ostringstream text;
    text << in.rdbuf();
    const json file = json::parse(text.str(), nullptr, false);
    if (!file.is_object()) unreadable("not a JSON object");
    const auto entry = file.find(platform);
    if (entry == file.end() || entry->is_null()) return {{"release", nullptr}};
    return {{"release", entryOf(*entry)}};
}

} // namespace qvsync
