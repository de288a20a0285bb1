#pragma once

// What the agent's settings change outside the app: the lines of ~/.ssh/config that point every
// ssh at the agent, and the private key files of ~/.ssh that the user may import into the vault.
// Every function takes the home folder (none: the user's own) and throws std::runtime_error with
// a text for the user when it cannot do its work; nothing is changed then.

#include "core_api/wire/records/SshAgentRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace zelvik::agent {

class AgentSetup final {
public:
    explicit AgentSetup(const std::optional<std::string> &home);

    // The state of ~/.ssh/config for the agent at `socket` (none: where the agent listens when
    // it runs).
    wire::SshConfigInfo config(const std::optional<std::string> &socket) const;
    // Puts the lines at the top of the file (replacing older ones of ours); answers the path of
    // the copy kept of the old file, none when the file was made. A linked file is left alone.
    std::optional<std::string> install(const std::optional<std::string> &socket) const;
    // Takes our lines out, leaving the rest byte for byte; answers the path of the copy made.
    std::optional<std::string> remove() const;

    // The private key files of ~/.ssh, by name.
    std::vector<wire::FoundSshKey> scanKeys() const;
    // The text of a private key file of ~/.ssh.
    std::string readKey(const std::string &path) const;
    // Deletes a private key file of ~/.ssh whose text is still `privateKey` (its .pub stays).
    void deleteOriginal(const std::string &path, const std::string &privateKey) const;

    // The block that set-up writes for an agent at `socket`.
    static std::string blockFor(const std::string &socket);

private:
    std::string sshFolder() const { return _home + "/.ssh"; }
    std::string configPath() const { return sshFolder() + "/config"; }
    std::string socketOr(const std::optional<std::string> &socket) const;
    // A path of ~/.ssh as the user names it: a plain file right in the folder.
    std::string checkedKeyPath(const std::string &path) const;
    std::string backUp(const std::string &content) const;

    std::string _home;
};

} // namespace zelvik::agent
