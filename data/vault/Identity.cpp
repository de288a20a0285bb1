#include "data/vault/Identity.h"

#include <nlohmann/json.hpp>

namespace vault {

Json Identity::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["label"] = JsonFields::text(label);
    json["username"] = JsonFields::text(username);
    json["password"] = JsonFields::optText(password);
    json["keyId"] = JsonFields::optText(keyId);
    json["isVisible"] = isVisible;
    if (deviceOnly) json["deviceOnly"] = true;
    if (elsewhere) json["elsewhere"] = true;
    return json;
}

} // namespace vault
