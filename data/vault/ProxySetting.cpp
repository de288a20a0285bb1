#include "data/vault/ProxySetting.h"

#include <nlohmann/json.hpp>

namespace vault {

Json ProxySetting::toJson() const
{
    Json json = Json::object();
    json["kind"] = JsonFields::text(enumName(kind));
    json["host"] = JsonFields::text(host);
    json["port"] = port ? Json(*port) : Json(nullptr);
    json["username"] = JsonFields::text(username);
    json["password"] = JsonFields::optText(password);
    json["remoteDns"] = remoteDns;
    return json;
}

std::optional<ProxySetting> ProxySetting::fromJson(const Json &map)
{
    if (map.is_null()) return std::nullopt;
    if (!map.is_object()) throw JsonReadError("a proxy is not a map");
    ProxySetting proxy;
    const auto kindName = JsonFields::optString(map, "kind");
    proxy.kind = kindName ? enumByName<ProxyKind>(*kindName).value_or(ProxyKind::none) : ProxyKind::none;
    proxy.host = JsonFields::string(map, "host");
    proxy.port = JsonFields::optInt(map, "port");
    proxy.username = JsonFields::string(map, "username");
    proxy.password = JsonFields::optString(map, "password");
    proxy.remoteDns = JsonFields::optBool(map, "remoteDns").value_or(true);
    return proxy;
}

} // namespace vault
