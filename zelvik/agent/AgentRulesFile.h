#pragma once

#include "core_api/wire/records/SshAgentRecords.h"

#include <filesystem>
#include <string>

namespace zelvik::vault {
class LocalKeyStore;
}

namespace zelvik::agent {

// The file of the user's SSH agent choices. The app hands over the JSON text and gets it back;
// the text is sealed under a key derived from this device's local key, so a file that another
// program wrote or changed does not open and is answered with the status "tampered" instead of
// granting that program anything. Statuses: "ok" (the text came back), "none" (no file yet),
// "tampered", and "unreadable: <reason>" when the file cannot be checked at all (no keyring).
class AgentRulesFile final {
public:
    static constexpr const char *kOk = "ok";
    static constexpr const char *kNone = "none";
    static constexpr const char *kTampered = "tampered";

    explicit AgentRulesFile(vault::LocalKeyStore &keys) : _keys(keys) { }

    // Never throws: every outcome is a status.
    wire::SshAgentRules load(const std::filesystem::path &file);
    // Writes atomically and owner-only; throws with a message on failure.
    void save(const std::filesystem::path &file, const std::string &json);

private:
    vault::LocalKeyStore &_keys;
};

} // namespace zelvik::agent
