#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>

namespace vault {

// Vault entities and item JSON keep their key order and any keys the app does not know. Headers
// see only the declaration (json_fwd.hpp); the code that reads or builds JSON includes
// <nlohmann/json.hpp> itself.
using Json = nlohmann::ordered_json;

// A value of the wrong JSON type where a record expects another; ends the read of that record.
class JsonReadError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Small typed readers and writers shared by every record's JSON form. A missing key and JSON null
// both read as "no value"; a value of another type throws JsonReadError.
class JsonFields final {
public:
    static Json text(const QString &value);
    // UTF-8 of the text; an ASCII text (nearly all of them) is copied in one allocation.
    static std::string utf8(const QString &value);
    // The text of a JSON string value, read in place.
    static QString fromJsonText(const Json &value);
    static Json optText(const std::optional<QString> &value);
    static Json textList(const QStringList &values);
    static QString toText(const Json &value);

    // The value under the key, or nullptr when the map has no such key (or is not a map).
    static const Json *find(const Json &map, const char *key);
    static bool isSet(const Json &map, const char *key);

    static std::optional<QString> optString(const Json &map, const char *key);
    static QString string(const Json &map, const char *key) { return optString(map, key).value_or(QString()); }
    static std::optional<int> optInt(const Json &map, const char *key);
    static std::optional<double> optNumber(const Json &map, const char *key);
    static std::optional<bool> optBool(const Json &map, const char *key);
    static std::optional<QStringList> optStringList(const Json &map, const char *key);

    // Tolerant readers: any other type counts as no value.
    static std::optional<QString> looseString(const Json &map, const char *key);
    static bool isTrue(const Json &map, const char *key);
    // The text elements of a list, others skipped; none when the value is not a list.
    static std::optional<QStringList> looseStringList(const Json &map, const char *key);

    // Times. Parsing is lenient (ISO-8601 with a blank or "T", with or without a zone, date only);
    // text that does not parse gives no time.
    static std::optional<QDateTime> parseTime(const QString &text);
    static QString timeAsHeld(const QDateTime &time);
    // A time as the JSON text vault entities hold it: UTC, Qt's ISO form with milliseconds.
    static Json timeUtcText(const QDateTime &time);
    static Json optTimeUtc(const std::optional<QDateTime> &time);
};

} // namespace vault
