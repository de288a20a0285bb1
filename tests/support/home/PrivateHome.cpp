#include "tests/support/home/PrivateHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string temporaryFolder()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-home-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary home folder in " + pattern);
    return pattern;
}

} // namespace

PrivateHome::PrivateHome() : _path(temporaryFolder()), _owned(true) { writeStartupFiles(); }

PrivateHome::PrivateHome(std::string folder) : _path(std::move(folder)) { writeStartupFiles(); }

PrivateHome::~PrivateHome()
{
    for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
        if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
        else unsetenv(it->first.c_str());
    }
    std::error_code ignored;
    if (_owned) fs::remove_all(_path, ignored);
}

void PrivateHome::writeStartupFiles() const
{
    fs::create_directories(fs::path(_path) / ".config" / "fish");
    // Empty files rather than none: a login shell then finds its own file first and goes no
    // further (bash reads the first of .bash_profile, .bash_login and .profile).
    for (const char *name : {".profile", ".bash_profile", ".bashrc", ".bash_logout", ".zshenv", ".zprofile", ".zshrc",
                             ".zlogin", ".config/fish/config.fish"}) {
        const fs::path file = fs::path(_path) / name;
        if (!fs::exists(file)) std::ofstream(file).flush();
    }
    fs::permissions(_path,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
}

PrivateHome::Variables PrivateHome::environmentFor(const std::string &home)
{
    return {{"HOME", home},   {"ZDOTDIR", home}, {"XDG_CONFIG_HOME", home + "/.config"},
            {"SHELL", shell}, {"ENV", ""},       {"BASH_ENV", ""}};
}

void PrivateHome::enter()
{
    for (const auto &[name, value] : environment()) {
        const char *before = std::getenv(name.c_str());
        _saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
}

} // namespace qv::test
