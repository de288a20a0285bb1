#pragma once

// Our reader of OpenSSH client configurations (ssh_config(5)): Host and Match blocks, Include,
// first value wins, and the options a saved host keeps (address, user, port, keys, jump hosts,
// forwards, agent forwarding). Commands in a configuration (ProxyCommand, LocalCommand,
// KnownHostsCommand, Match exec) are never run: their lines are skipped with a note.

#include "core_api/wire/records/ToolsRecords.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelvik::imports {

// What the % tokens and "~" of a configuration stand for on this computer.
struct ConfigContext {
    std::string home;      // %d and "~"
    std::string localUser; // %u, and the user when the configuration names none
    std::string localHost; // %l (%L is its first label)
    std::string uid;       // %i

    static ConfigContext ofThisProcess();
};

class SshConfig final {
public:
    // Reads `file` and the files it includes; throws ImportError when a file cannot be read or
    // includes nest more than 16 deep.
    static SshConfig read(const std::filesystem::path &file, const ConfigContext &context);
    // The same from text, for a file named `name` (relative includes are found in ~/.ssh).
    static SshConfig parse(std::string_view text, std::string name, const ConfigContext &context);

    // The names of Host lines that are not patterns, in file order, each once.
    std::vector<std::string> aliases() const;
    // The host that `alias` resolves to, as ssh would connect to it; lines of it that cannot be
    // taken add to notes().
    wire::ImportedHost resolve(const std::string &alias);
    // One note per skipped line, in the order they were found.
    const std::vector<std::string> &notes() const;

    // Every alias resolved, with the notes.
    wire::ImportResult importAll();

    struct Node;
    struct Notes;

private:
    SshConfig() = default;
    ConfigContext _context;
    std::shared_ptr<const std::vector<Node>> _nodes;
    std::shared_ptr<Notes> _notes;
};

// The OpenSSH client configuration at `file` as import records; throws ImportError.
wire::ImportResult importSshConfig(const std::filesystem::path &file, const ConfigContext &context);

} // namespace zelvik::imports
