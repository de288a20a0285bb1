#include "zelvik/knownhosts/KnownHostsOps.h"

#include "zelvik/Implement.h"
#include "zelvik/knownhosts/KnownHostsFile.h"

#include "core_api/wire/ops/ToolsOps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zelvik::knownhosts {

namespace {

// Larger than any real known_hosts file; a bound so that a wrong path cannot fill memory.
constexpr std::uintmax_t kMostBytes = 16u << 20;

std::filesystem::path homePath(std::string_view rest)
{
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / rest;
}

std::filesystem::path pathOf(const std::optional<std::string> &given)
{
    if (!given || given->empty()) return homePath(".ssh/known_hosts");
    if (given->rfind("~/", 0) == 0) return homePath(given->substr(2));
    return *given;
}

std::optional<std::string> readSmallFile(const std::filesystem::path &path, std::string &error)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = ec == std::errc::no_such_file_or_directory ? "there is no file " + path.string()
                                                           : path.string() + " could not be read: " + ec.message();
        return std::nullopt;
    }
    if (size > kMostBytes) {
        error = path.string() + " is too large for a known_hosts file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + " could not be read: " + std::strerror(errno);
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void implementKnownHostsOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::tools;
    implement<op::ImportKnownHosts>(
        d, [](TypedReply<wire::KnownHostsResult> reply, const std::optional<std::string> &given) {
            const std::filesystem::path path = pathOf(given);
            std::string error;
            const std::optional<std::string> text = readSmallFile(path, error);
            if (!text) return reply.fail(error);
            // Hashed names hide their host; the names of the client configuration beside the file
            // are what they can be matched against.
            std::string ignored;
            const std::optional<std::string> config = readSmallFile(path.parent_path() / "config", ignored);
            try {
                const KnownHostsRead read = readKnownHosts(*text,
                                                           config ? configuredHosts(*config) : std::vector<HostPort>{});
                wire::KnownHostsResult result;
                for (const KnownHostEntry &entry : read.entries)
                    result.hosts.push_back({entry.host, entry.port, entry.algorithm, entry.fingerprint, entry.openssh});
                result.field1 = read.keyLines;
                result.field2 = read.unresolvedNames;
                result.field3 = read.markedLines;
                reply.ok(result);
            } catch (const KnownHostsError &e) {
                reply.fail(path.string() + ", " + e.what());
            }
        });
}

} // namespace zelvik::knownhosts
