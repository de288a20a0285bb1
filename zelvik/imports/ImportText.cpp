#include "zelvik/imports/ImportText.h"

#include "zelvik/protect/ServerAuditText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace zelvik::imports {

std::string shownText(std::string_view fileText)
{
    // A line break or tab inside a name (a quoted CSV field may hold one) separates words.
    std::string oneLine;
    oneLine.reserve(fileText.size());
    for (size_t i = 0; i < fileText.size(); ++i) {
        const char c = fileText[i];
        if (c == '\r' && i + 1 < fileText.size() && fileText[i + 1] == '\n') continue;
        oneLine += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    return protect::displayText(oneLine);
}

std::optional<wire::HostPort> importedHostPort(std::string_view text)
{
    std::string spec(text);
    if (spec.starts_with('[')) {
        const size_t close = spec.find(']');
        if (close != std::string::npos && !wire::isIpv6Address(spec.substr(1, close - 1)))
            spec = spec.substr(1, close - 1) + spec.substr(close + 1);
    }
    if (spec.starts_with(':')) {
        const auto port = wire::portNumber(std::string_view(spec).substr(1));
        if (!port) return std::nullopt;
        return wire::HostPort{std::string(), port, false};
    }
    return wire::splitHostPort(spec);
}

std::string readBoundedFile(const std::filesystem::path &path, std::uintmax_t mostBytes, std::string_view what)
{
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    if (ec || !std::filesystem::exists(path)) {
        if (ec == std::errc::no_such_file_or_directory || !std::filesystem::exists(path))
            throw ImportError("there is no file " + path.string());
        throw ImportError(path.string() + " could not be read: " + ec.message());
    }
    if (!regular) throw ImportError(path.string() + " is not a file");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw ImportError(path.string() + " could not be read: " + ec.message());
    if (size > mostBytes) throw ImportError(path.string() + " is too large for " + std::string(what));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path.string() + " could not be read: " + std::strerror(errno));
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw ImportError(path.string() + " could not be read");
    if (text.size() > mostBytes) throw ImportError(path.string() + " is too large for " + std::string(what));
    return text;
}

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::filesystem::path expandHome(std::string_view path)
{
    if (path == "~") return homeFolder();
    if (path.rfind("~/", 0) == 0) return std::filesystem::path(homeFolder()) / std::string(path.substr(2));
    return std::string(path);
}

} // namespace zelvik::imports
