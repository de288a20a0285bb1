#include "data/vault/PortRule.h"

#include <nlohmann/json.hpp>

namespace vault {

Json PortRule::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["kind"] = JsonFields::text(enumName(kind));
    json["label"] = JsonFields::text(label);
    json["hostId"] = JsonFields::optText(hostId);
    json["bindAddress"] = JsonFields::text(bindAddress);
    json["bindPort"] = bindPort;
    json["destAddress"] = JsonFields::text(destAddress);
    json["destPort"] = destPort;
    return json;
}

} // namespace vault
