#include "zelvik/agent/AgentSetup.h"

#include "zelvik/agent/AgentServer.h"
#include "zelvik/keys/KeyInspector.h"
#include "zelvik/keys/PublicKeys.h"
#include "zelvik/storage/PrivatePaths.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvik::agent {

namespace {

constexpr const char *kBegin = "# Quorvane SSH agent: every ssh asks it for keys (Undo in Quorvane's settings)";
constexpr const char *kEnd = "# End of the Quorvane SSH agent lines";
constexpr size_t kMaxKeyFile = 64 * 1024;
constexpr size_t kMaxConfig = 4 * 1024 * 1024;

std::string userHome()
{
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    throw std::runtime_error("Your home folder is not known");
}

// The whole file, or none when it is not there; other failures throw.
std::optional<std::string> readFile(const std::string &path, size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw std::runtime_error(path + " could not be read: " + std::strerror(errno));
    }
    std::string text;
    char buffer[8192];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw std::runtime_error(path + " could not be read: " + reason);
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > limit) {
            ::close(fd);
            throw std::runtime_error(path + " is too large");
        }
    }
    ::close(fd);
    return text;
}

void writeAtomically(const std::string &path, const std::string &text)
{
    try {
        storage::PrivatePaths::writeFileAtomically(
            path, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    } catch (const std::exception &error) {
        throw std::runtime_error(path + " could not be written: " + error.what());
    }
}

std::string quotedForShell(const std::string &text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Where our block lies in a file: [begin, end) in bytes, the end line's line break included.
struct Block {
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
};

Block findBlock(const std::string &text)
{
    Block block;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = text.find('\n', at);
        const size_t lineEnd = next == std::string::npos ? text.size() : next;
        next = next == std::string::npos ? text.size() : next + 1;
        const std::string line = trimmed(std::string_view(text).substr(at, lineEnd - at));
        if (block.begin == std::string::npos && line == kBegin) block.begin = at;
        else if (block.begin != std::string::npos && line == kEnd) {
            block.end = next;
            return block;
        }
        at = next;
    }
    return block;
}

// Lines outside our block that choose an agent too.
std::vector<std::string> otherAgentLines(const std::string &text, const Block &block)
{
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = text.find('\n', at);
        const size_t lineEnd = next == std::string::npos ? text.size() : next;
        next = next == std::string::npos ? text.size() : next + 1;
        const bool inBlock = block.begin != std::string::npos && at >= block.begin &&
            (block.end == std::string::npos || at < block.end);
        const std::string line = trimmed(std::string_view(text).substr(at, lineEnd - at));
        const std::string words = lower(line);
        if (!inBlock && !line.starts_with('#') &&
            (words.starts_with("identityagent") || words.find("ssh_auth_sock") != std::string::npos))
            found.push_back(line);
        at = next;
    }
    return found;
}

std::string stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool isLink(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// "ED25519 256", "RSA 3072": what kind of key a public line holds.
std::optional<std::string> kindOf(const std::string &publicLine)
{
    const auto info = keys::readPublicKeyLine(publicLine);
    if (!info) return std::nullopt;
    std::string name = info->type;
    if (name == "ssh-ed25519") name = "ED25519";
    else if (name.starts_with("ecdsa-sha2-")) name = "ECDSA";
    else if (name == "ssh-rsa") name = "RSA";
    else if (name.starts_with("sk-ssh-ed25519")) name = "ED25519-SK";
    else if (name.starts_with("sk-ecdsa")) name = "ECDSA-SK";
    const auto bits = keys::publicKeyBits(publicLine);
    return bits ? name + " " + std::to_string(*bits) : name;
}

// "type base64" and the comment of a public key line.
std::pair<std::string, std::string> splitPublicLine(const std::string &line)
{
    const std::string text = trimmed(line);
    const size_t first = text.find_first_of(" \t");
    if (first == std::string::npos) return {text, {}};
    const size_t second = text.find_first_of(" \t", text.find_first_not_of(" \t", first));
    if (second == std::string::npos) return {text, {}};
    return {text.substr(0, second), trimmed(std::string_view(text).substr(second))};
}

} // namespace

AgentSetup::AgentSetup(const std::optional<std::string> &home) : _home(home && !home->empty() ? *home : userHome())
{
    while (_home.size() > 1 && _home.back() == '/') _home.pop_back();
}

std::string AgentSetup::socketOr(const std::optional<std::string> &socket) const
{
    return socket && !socket->empty() ? *socket : AgentServer::socketPath();
}

std::string AgentSetup::blockFor(const std::string &socket)
{
    std::string quoted;
    for (char c : socket) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return std::string(kBegin) + "\nIdentityAgent \"" + quoted + "\"\n" + kEnd + "\n";
}

wire::SshConfigInfo AgentSetup::config(const std::optional<std::string> &socket) const
{
    const std::string path = configPath();
    const std::string agent = socketOr(socket);
    wire::SshConfigInfo info;
    info.field0 = path;
    info.field1 = agent;
    info.lines = blockFor(agent);
    info.shellLine = "export SSH_AUTH_SOCK=" + quotedForShell(agent);
    info.isLink = isLink(path);
    std::optional<std::string> text;
    try {
        text = readFile(path, kMaxConfig);
    } catch (const std::exception &) {
        if (!info.isLink) throw;
    }
    info.exists = info.isLink || text.has_value();
    if (!text) return info;
    const Block block = findBlock(*text);
    info.installed = block.begin != std::string::npos;
    info.outdated = info.installed &&
        (block.end == std::string::npos || text->substr(block.begin, block.end - block.begin) != info.lines);
    info.otherAgents = otherAgentLines(*text, block);
    return info;
}

std::string AgentSetup::backUp(const std::string &content) const
{
    std::string copy = configPath() + ".quorvane-" + stamp();
    for (int n = 2; ::access(copy.c_str(), F_OK) == 0; ++n)
        copy = configPath() + ".quorvane-" + stamp() + "-" + std::to_string(n);
    writeAtomically(copy, content);
    return copy;
}

std::optional<std::string> AgentSetup::install(const std::optional<std::string> &socket) const
{
    const std::string path = configPath();
    if (isLink(path))
        throw std::runtime_error("~/.ssh/config is a link to another file, so Quorvane does not change it");
    const std::string block = blockFor(socketOr(socket));
    const std::optional<std::string> text = readFile(path, kMaxConfig);
    if (!text) {
        storage::PrivatePaths::ensureFolder(sshFolder());
        writeAtomically(path, block);
        return std::nullopt;
    }
    const Block found = findBlock(*text);
    if (found.begin != std::string::npos && found.end == std::string::npos)
        throw std::runtime_error(
            "The Quorvane lines in ~/.ssh/config have lost their last line; remove them by hand first");
    std::string rest = *text;
    if (found.begin != std::string::npos) rest.erase(found.begin, found.end - found.begin);
    const std::string copy = backUp(*text);
    writeAtomically(path, block + rest);
    return copy;
}

std::optional<std::string> AgentSetup::remove() const
{
    const std::string path = configPath();
    if (isLink(path))
        throw std::runtime_error("~/.ssh/config is a link to another file, so Quorvane does not change it");
    const std::optional<std::string> text = readFile(path, kMaxConfig);
    if (!text) throw std::runtime_error("~/.ssh/config does not exist");
    const Block found = findBlock(*text);
    if (found.begin == std::string::npos) throw std::runtime_error("~/.ssh/config holds no Quorvane lines");
    if (found.end == std::string::npos)
        throw std::runtime_error("The Quorvane lines in ~/.ssh/config have lost their last line; remove them by hand");
    std::string rest = *text;
    rest.erase(found.begin, found.end - found.begin);
    const std::string copy = backUp(*text);
    writeAtomically(path, rest);
    return copy;
}

std::vector<wire::FoundSshKey> AgentSetup::scanKeys() const
{
    const std::string folder = sshFolder();
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT) return {};
        throw std::runtime_error("~/.ssh could not be read: " + std::string(std::strerror(errno)));
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.starts_with('.') || name.ends_with(".pub") || name == "config" || name == "known_hosts" ||
            name.starts_with("authorized_keys"))
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    std::vector<wire::FoundSshKey> found;
    for (const std::string &name : names) {
        const std::string path = folder + "/" + name;
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxKeyFile) continue;
        std::optional<std::string> text;
        keys::KeyFileKind kind;
        try {
            text = readFile(path, kMaxKeyFile);
            if (!text) continue;
            kind = keys::classifyPrivateKey(*text);
        } catch (const std::exception &) {
            continue; // not a private key this core reads
        }
        wire::FoundSshKey key;
        key.path = path;
        key.file = name;
        key.encrypted = kind.encrypted;
        // The public key beside it when it reads as one, else what the key itself tells.
        std::string comment;
        std::optional<std::string> publicLine;
        try {
            if (const auto pub = readFile(path + ".pub", kMaxKeyFile)) {
                const std::string line = trimmed(pub->substr(0, pub->find('\n')));
                if (keys::readPublicKeyLine(line)) {
                    auto [bare, note] = splitPublicLine(line);
                    publicLine = bare;
                    comment = note;
                }
            }
        } catch (const std::exception &) { }
        if (!publicLine && kind.publicKey) publicLine = kind.publicKey;
        if (!publicLine && !kind.encrypted) publicLine = keys::publicKeyFromPrivate(*text, std::nullopt);
        sodium_memzero(text->data(), text->size());
        if (publicLine) {
            key.publicKey = publicLine;
            key.description = kindOf(*publicLine);
        }
        if (!comment.empty()) key.note = comment;
        key.field6 = ::access((path + "-cert.pub").c_str(), F_OK) == 0;
        found.push_back(std::move(key));
    }
    return found;
}

std::string AgentSetup::checkedKeyPath(const std::string &path) const
{
    const std::string folder = sshFolder();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.substr(0, slash) != folder || slash + 1 >= path.size() ||
        path.find("/..") != std::string::npos)
        throw std::runtime_error(path + " is not a file of ~/.ssh");
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(path + " is not a plain file");
    return path;
}

std::string AgentSetup::readKey(const std::string &path) const
{
    const std::optional<std::string> text = readFile(checkedKeyPath(path), kMaxKeyFile);
    if (!text) throw std::runtime_error(path + " is not there any more");
    try {
        keys::classifyPrivateKey(*text);
    } catch (const std::exception &) {
        throw std::runtime_error(path + " holds no private key");
    }
    return *text;
}

void AgentSetup::deleteOriginal(const std::string &path, const std::string &privateKey) const
{
    std::optional<std::string> text = readFile(checkedKeyPath(path), kMaxKeyFile);
    if (!text) throw std::runtime_error("it is not there any more");
    const bool same = text->size() == privateKey.size() &&
        sodium_memcmp(text->data(), privateKey.data(), privateKey.size()) == 0;
    sodium_memzero(text->data(), text->size());
    // Only the very key the vault holds goes.
    if (!same) throw std::runtime_error("it changed since it was imported");
    if (::unlink(path.c_str()) != 0) throw std::runtime_error(std::strerror(errno));
    storage::PrivatePaths::syncFolder(sshFolder(), path);
}

} // namespace zelvik::agent
