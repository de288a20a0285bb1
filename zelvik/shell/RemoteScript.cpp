#include "zelvik/shell/RemoteScript.h"

#include <random>

namespace zelvik::shell {

namespace {

// $1 is the file's path under the home folder, $2 the tag or the copy's suffix.
constexpr std::string_view kRead =
    "f=\"$HOME/$1\"; [ -e \"$f\" ] || exit 3; printf \"%s\\n\" \"$2\"; cat -- \"$f\" || exit 1; printf \"\\n%s\\n\" \"$2\"";
constexpr std::string_view kAppend = "f=\"$HOME/$1\"; b=\"$f$2\"; mkdir -p -- \"$(dirname -- \"$f\")\" || exit 1; "
                                     "if [ -e \"$f\" ]; then cp -p -- \"$f\" \"$b\" || exit 1; fi; cat >> \"$f\"";
constexpr std::string_view kReplace =
    "f=\"$HOME/$1\"; b=\"$f$2\"; t=\"$f.quorvane-new\"; umask 077; "
    "if [ -e \"$f\" ]; then cp -p -- \"$f\" \"$b\" || exit 1; cp -p -- \"$f\" \"$t\" || exit 1; fi; "
    "cat > \"$t\" || { rm -f -- \"$t\"; exit 1; }; "
    "if [ -L \"$f\" ]; then cat -- \"$t\" > \"$f\" || exit 1; rm -f -- \"$t\"; else mv -f -- \"$t\" \"$f\"; fi";

static_assert(kRead.find('\'') == std::string_view::npos && kAppend.find('\'') == std::string_view::npos &&
              kReplace.find('\'') == std::string_view::npos);

} // namespace

std::string RemoteScript::quote(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += "'";
    return out;
}

std::string RemoteScript::newTag()
{
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device device;
    std::string tag = "quorvane-";
    for (int i = 0; i < 24; ++i) tag += hex[device() & 15];
    return tag;
}

std::string RemoteScript::inSh(std::string_view script, std::string_view first, std::string_view second)
{
    return "sh -c " + quote(script) + " sh " + quote(first) + " " + quote(second);
}

std::string RemoteScript::readFile(std::string_view homePath, std::string_view tag)
{
    // The end tag follows a newline of its own, so a file without a final newline stays exact.
    return inSh(kRead, homePath, tag);
}

std::optional<std::string> RemoteScript::unframe(std::string_view output, std::string_view tag)
{
    const std::string open = std::string(tag) + "\n";
    const std::string close = "\n" + std::string(tag) + "\n";
    const size_t begin = output.find(open);
    if (begin == std::string_view::npos) return std::nullopt;
    const size_t from = begin + open.size();
    const size_t end = output.rfind(close);
    if (end == std::string_view::npos || end < from) return std::nullopt;
    return std::string(output.substr(from, end - from));
}

std::string RemoteScript::appendToFile(std::string_view homePath, std::string_view backupSuffix)
{
    return inSh(kAppend, homePath, backupSuffix);
}

std::string RemoteScript::replaceFile(std::string_view homePath, std::string_view backupSuffix)
{
    return inSh(kReplace, homePath, backupSuffix);
}

} // namespace zelvik::shell
