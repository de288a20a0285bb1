#include "data/vault/CloudLink.h"

#include <nlohmann/json.hpp>

namespace vault {

Json CloudLink::toVault() const
{
    Json json = Json::object();
    json["provider"] = JsonFields::text(provider);
    json["token"] = JsonFields::text(token);
    json["key"] = JsonFields::text(key);
    if (isPrivate) json["private"] = true;
    if (!tag.isEmpty()) json["tag"] = JsonFields::text(tag);
    return json;
}

std::optional<CloudLink> CloudLink::fromVault(const Json &value)
{
    const auto provider = JsonFields::looseString(value, "provider");
    const auto token = JsonFields::looseString(value, "token");
    const auto key = JsonFields::looseString(value, "key");
    if (!provider || !token || !key || provider->isEmpty() || key->isEmpty()) return std::nullopt;
    CloudLink link;
    link.provider = *provider;
    link.token = *token;
    link.key = *key;
    link.tag = JsonFields::looseString(value, "tag").value_or(QString());
    link.isPrivate = JsonFields::isTrue(value, "private");
    return link;
}

Json CloudOrigin::toVault() const
{
    Json json = Json::object();
    json["key"] = JsonFields::text(key);
    json["id"] = JsonFields::text(id);
    json["base"] = base ? *base : Json(nullptr);
    if (gone) json["gone"] = true;
    return json;
}

bool CloudOrigin::operator==(const CloudOrigin &other) const
{
    if (key != other.key || id != other.id || gone != other.gone) return false;
    // No base and a null base are written alike.
    const Json none;
    return (base ? *base : none) == (other.base ? *other.base : none);
}

std::optional<CloudOrigin> CloudOrigin::fromVault(const Json &value)
{
    const auto key = JsonFields::looseString(value, "key");
    const auto id = JsonFields::looseString(value, "id");
    if (!key || !id || key->isEmpty() || id->isEmpty()) return std::nullopt;
    CloudOrigin origin;
    origin.key = *key;
    origin.id = *id;
    if (const Json *base = JsonFields::find(value, "base")) origin.base = std::make_shared<const Json>(*base);
    origin.gone = JsonFields::isTrue(value, "gone");
    return origin;
}

} // namespace vault
