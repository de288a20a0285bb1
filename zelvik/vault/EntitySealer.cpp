#include "zelvik/vault/EntitySealer.h"

#include "zelvik/crypto/Sodium.h"

namespace zelvik::vault {

EntitySealer::EntitySealer(crypto::SecureBytes key) : _key(std::move(key)) { }

std::vector<uint8_t> EntitySealer::seal(const EntityRow &row, std::string_view content) const
{
    return crypto::Sodium::seal(crypto::Sodium::asBytes(content), crypto::Sodium::asBytes(associatedData(row)), _key);
}

bool EntitySealer::open(const EntityRow &row, std::span<const uint8_t> sealed, std::string &content) const
{
    return crypto::Sodium::open(sealed, crypto::Sodium::asBytes(associatedData(row)), _key, content);
}

std::string EntitySealer::associatedData(const EntityRow &row)
{
    // Fields joined by NUL: none of them can hold one (SQLite texts from our own statements).
    std::string ad = "zelvik-entity-1";
    for (const std::string_view part : {std::string_view(row.id), std::string_view(row.vaultId),
                                        std::string_view(row.recordType), std::string_view(row.deviceId)}) {
        ad.push_back('\0');
        ad.append(part);
    }
    ad.push_back('\0');
    ad.append(std::to_string(row.revision));
    ad.push_back('\0');
    ad.append(std::to_string(row.changedAt));
    ad.push_back('\0');
    ad.push_back(row.deleted ? '1' : '0');
    return ad;
}

} // namespace zelvik::vault
