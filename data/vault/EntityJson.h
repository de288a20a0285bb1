#pragma once

#include "data/vault/JsonFields.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Small readers and writers of entity fields shared by the kinds' load and render functions
// (ItemKindsEntities.cpp, ItemKindsHosts.cpp). Included by those files only.
namespace vault::entity {

// --- writing ---

inline Json text(const QString &value) { return JsonFields::text(value); }
inline Json optText(const std::optional<QString> &value) { return JsonFields::optText(value); }
inline Json optBool(const std::optional<bool> &value) { return value ? Json(*value) : Json(nullptr); }
inline Json optInt(const std::optional<int> &value) { return value ? Json(*value) : Json(nullptr); }
inline Json port(const std::optional<int> &value)
{
    return value && *value >= 1 && *value <= 65535 ? Json(*value) : Json(nullptr);
}
inline Json trashMark(const std::optional<QDateTime> &time) { return JsonFields::optTimeUtc(time); }

// An empty object with room for its keys: ordered_json's keys are const, so each growth of its
// vector copies every key and value already in it.
inline Json objectOf(size_t keys)
{
    Json object = Json::object();
    object.get_ref<Json::object_t &>().reserve(keys);
    return object;
}

// Appends a key that the object does not hold yet. Entities are rendered for every item at every
// write, and ordered_json's operator[] would search the keys before each one.
inline void put(Json &object, const char *key, Json value)
{
    if (!object.is_object()) object = Json::object();
    object.get_ref<Json::object_t &>().emplace_back(key, std::move(value));
}

// --- reading ---

inline QString readText(const Json &object, const char *key)
{
    return JsonFields::looseString(object, key).value_or(QString());
}
inline std::optional<QString> readOptText(const Json &object, const char *key)
{
    return JsonFields::looseString(object, key);
}

inline std::optional<int> readWholeNumber(const Json &object, const char *key)
{
    const Json *value = JsonFields::find(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return int(value->get<double>());
}

inline std::optional<bool> readFlag(const Json &object, const char *key)
{
    const Json *value = JsonFields::find(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

inline std::optional<QDateTime> readTime(const Json &object, const char *key)
{
    const auto value = readOptText(object, key);
    return value ? JsonFields::parseTime(*value) : std::nullopt;
}

inline QStringList readTextList(const Json &object, const char *key)
{
    return JsonFields::looseStringList(object, key).value_or(QStringList());
}

} // namespace vault::entity
