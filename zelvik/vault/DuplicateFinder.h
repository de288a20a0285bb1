#pragma once

#include "zelvik/vault/VaultRecords.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <vector>

namespace zelvik::vault {

// Finds likely duplicate servers: live SSH hosts of one vault whose address (compared without
// case and surrounding blanks), effective user name and effective port agree. The port and the
// login a host leaves unset are inherited from its group, then the group's parents, as the app
// resolves them; the port defaults to 22.
class DuplicateFinder final {
public:
    using Json = nlohmann::ordered_json;

    void addGroup(const std::string &id, const std::string &vaultId, const Json &content);
    void addSshConfig(const std::string &id, const Json &content);
    void addIdentity(const std::string &id, const Json &content);
    void addHost(const std::string &id, const std::string &vaultId, const Json &content);

    // Every pair, in the order the hosts were added; the JSON fields are left empty.
    std::vector<DuplicateItem> pairs() const;

private:
    struct Settings {
        std::optional<int64_t> port;
        std::optional<std::string> identityId;
    };
    struct Group {
        std::string vaultId;
        std::optional<std::string> parentId;
        Settings ssh;
    };
    struct Host {
        std::string id;
        std::string vaultId;
        std::string address;
        std::optional<std::string> groupId;
        Settings ssh;
    };

    Settings settingsOf(const Json &content) const;
    std::string usernameOf(const Host &host) const;
    int64_t portOf(const Host &host) const;

    std::map<std::string, Group> _groups;
    std::map<std::string, Settings> _sshConfigs;
    std::map<std::string, std::string> _usernames;
    std::vector<Host> _hosts;
};

} // namespace zelvik::vault
