#include "data/vault/DeviceKeyInfo.h"

#include <nlohmann/json.hpp>

namespace vault {

Json DeviceKeyInfo::toJson() const
{
    Json json = Json::object();
    json["tag"] = JsonFields::text(tag);
    json["device"] = JsonFields::text(device);
    json["presence"] = presence;
    json["platform"] = JsonFields::text(platform);
    return json;
}

std::optional<DeviceKeyInfo> DeviceKeyInfo::fromJson(const Json &value)
{
    const auto tag = JsonFields::looseString(value, "tag");
    if (!tag || tag->isEmpty()) return std::nullopt;
    DeviceKeyInfo info;
    info.tag = *tag;
    info.device = JsonFields::looseString(value, "device").value_or(QString());
    info.platform = JsonFields::looseString(value, "platform").value_or(QString());
    const Json *presence = JsonFields::find(value, "presence");
    info.presence = !(presence && presence->is_boolean() && !presence->get<bool>());
    return info;
}

} // namespace vault
