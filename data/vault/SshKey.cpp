#include "data/vault/SshKey.h"

#include <nlohmann/json.hpp>

namespace vault {

Json SshKey::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["label"] = JsonFields::text(label);
    json["privateKey"] = JsonFields::text(privateKey);
    json["publicKey"] = JsonFields::text(publicKey);
    json["passphrase"] = JsonFields::optText(passphrase);
    json["certificate"] = JsonFields::optText(certificate);
    if (device) json["device"] = device->toJson();
    if (deviceOnly) json["deviceOnly"] = true;
    if (elsewhere) json["elsewhere"] = true;
    return json;
}

} // namespace vault
