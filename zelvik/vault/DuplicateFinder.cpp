#include "zelvik/vault/DuplicateFinder.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

namespace zelvik::vault {

namespace {

std::optional<std::string> textOf(const DuplicateFinder::Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string normalizedAddress(std::string address)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    address.erase(address.begin(), std::find_if_not(address.begin(), address.end(), blank));
    address.erase(std::find_if_not(address.rbegin(), address.rend(), blank).base(), address.end());
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return address;
}

bool isTrashed(const DuplicateFinder::Json &content)
{
    const auto it = content.find("sv_trashed_at");
    return it != content.end() && it->is_string() && !it->get_ref<const std::string &>().empty();
}

constexpr int64_t kDefaultPort = 22;
constexpr int kMaxDepth = 64; // guards against group cycles

} // namespace

DuplicateFinder::Settings DuplicateFinder::settingsOf(const Json &content) const
{
    const auto link = textOf(content, "ssh_config");
    if (!link) return {};
    const auto it = _sshConfigs.find(*link);
    return it == _sshConfigs.end() ? Settings{} : it->second;
}

void DuplicateFinder::addSshConfig(const std::string &id, const Json &content)
{
    Settings s;
    if (const auto port = content.find("port");
        port != content.end() && port->is_number_integer() && *port >= 1 && *port <= 65535)
        s.port = port->get<int64_t>();
    s.identityId = textOf(content, "identity");
    _sshConfigs[id] = s;
}

void DuplicateFinder::addIdentity(const std::string &id, const Json &content)
{
    _usernames[id] = textOf(content, "username").value_or("");
}

void DuplicateFinder::addGroup(const std::string &id, const std::string &vaultId, const Json &content)
{
    if (isTrashed(content)) return;
    _groups[id] = Group{vaultId, textOf(content, "parent_group"), settingsOf(content)};
}

void DuplicateFinder::addHost(const std::string &id, const std::string &vaultId, const Json &content)
{
    if (isTrashed(content)) return;
    const auto protocol = textOf(content, "sv_protocol");
    if (protocol && (*protocol == "serial" || *protocol == "telnet")) return;
    const std::string address = normalizedAddress(textOf(content, "address").value_or(""));
    if (address.empty()) return;
    _hosts.push_back(Host{id, vaultId, address, textOf(content, "group"), settingsOf(content)});
}

int64_t DuplicateFinder::portOf(const Host &host) const
{
    if (host.ssh.port) return *host.ssh.port;
    auto groupId = host.groupId;
    for (int depth = 0; groupId && depth < kMaxDepth; ++depth) {
        const auto it = _groups.find(*groupId);
        if (it == _groups.end() || it->second.vaultId != host.vaultId) break;
        if (it->second.ssh.port) return *it->second.ssh.port;
        groupId = it->second.parentId;
    }
    return kDefaultPort;
}

std::string DuplicateFinder::usernameOf(const Host &host) const
{
    std::optional<std::string> identity = host.ssh.identityId;
    auto groupId = host.groupId;
    for (int depth = 0; !identity && groupId && depth < kMaxDepth; ++depth) {
        const auto it = _groups.find(*groupId);
        if (it == _groups.end() || it->second.vaultId != host.vaultId) break;
        identity = it->second.ssh.identityId;
        groupId = it->second.parentId;
    }
    if (!identity) return {};
    const auto it = _usernames.find(*identity);
    return it == _usernames.end() ? std::string() : it->second;
}

std::vector<DuplicateItem> DuplicateFinder::pairs() const
{
    struct Key {
        std::string vaultId, address, username;
        int64_t port;
        auto operator<=>(const Key &) const = default;
    };
    std::map<Key, std::vector<size_t>> byKey;
    std::vector<Key> keys;
    keys.reserve(_hosts.size());
    for (size_t i = 0; i < _hosts.size(); ++i) {
        const Host &h = _hosts[i];
        keys.push_back(Key{h.vaultId, h.address, usernameOf(h), portOf(h)});
        byKey[keys.back()].push_back(i);
    }
    std::vector<DuplicateItem> out;
    for (size_t i = 0; i < _hosts.size(); ++i) {
        for (const size_t j : byKey[keys[i]]) {
            if (j <= i) continue;
            DuplicateItem item;
            item.firstId = _hosts[i].id;
            item.secondId = _hosts[j].id;
            item.address = keys[i].address;
            item.username = keys[i].username;
            item.port = static_cast<uint16_t>(keys[i].port);
            out.push_back(std::move(item));
        }
    }
    return out;
}

} // namespace zelvik::vault
