#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The records that the vault operations take and give, field for field in the order the app
// encodes them, so that binding them to the wire is a plain copy.
namespace zelvik::vault {

// One stored vault entity; `content` is the JSON text of one object.
struct StoredEntity {
    std::string id;
    std::string vaultId;
    std::string content;
};

struct NewEntity {
    std::string recordType;
    std::string content;
};

// The answer for one NewEntity: an id when it was created, else the reason.
struct CreatedEntity {
    std::optional<std::string> id;
    std::optional<std::string> error;
};

struct EntityChange {
    std::string id;
    std::string recordType;
    std::string content;
};

// What a new vault hands its owner once: the codes of the recovery kit.
struct NewKit {
    std::string recoveryCode;
    std::string secretKey;
};

// One vault this device knows. `count` changes whenever the vault's membership does.
struct VaultItem {
    std::string id;
    std::string kind; // "personal", "team_default" or "shared"
    std::string name;
    std::string role; // "Member" may only read
    uint32_t count = 0;
    std::optional<std::string> teamId;
    bool pending = false;
};

// One unresolved sync conflict, as the vault module counts them.
struct ConflictItem {
    std::string id;
    std::string recordType;
    std::string vaultId;
    bool deletedHere = false;
    bool deletedThere = false;
};

struct ConflictSide {
    std::string entityId;
    std::string json;
    bool deleted = false;
    std::optional<std::string> deviceName;
    bool thisDevice = false;
    std::optional<int64_t> changedAt;
};

struct ConflictPairItem {
    std::string id;
    std::string subject;
    ConflictSide mine;
    ConflictSide other;
    bool held = false;
    bool reserved = false;
};

// Two servers of one vault with the same address, user name and port.
struct DuplicateItem {
    std::string firstId;
    std::string secondId;
    std::string address;
    std::string username;
    uint16_t port = 22;
    std::string firstJson;
    std::string secondJson;
};

// The report of a repair of the local vault.
struct LocalRecovery {
    bool nothingLost = true;
    int64_t repairedAt = 0;
};

} // namespace zelvik::vault
