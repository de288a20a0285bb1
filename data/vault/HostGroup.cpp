#include "data/vault/HostGroup.h"

#include <nlohmann/json.hpp>

namespace vault {

Json HostGroup::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["label"] = JsonFields::text(label);
    json["parentId"] = JsonFields::optText(parentId);
    json["ssh"] = ssh.toJson();
    return json;
}

} // namespace vault
