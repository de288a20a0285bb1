#include "data/vault/KnownHost.h"

#include <nlohmann/json.hpp>

namespace vault {

Json KnownHost::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["host"] = JsonFields::text(host);
    json["port"] = port;
    json["algorithm"] = JsonFields::text(algorithm);
    json["fingerprint"] = JsonFields::text(fingerprint);
    json["openssh"] = JsonFields::text(openssh);
    return json;
}

} // namespace vault
