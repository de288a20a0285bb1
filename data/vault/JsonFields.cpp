#include "data/vault/JsonFields.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <cstring>
#include <string_view>

namespace vault {

namespace {

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw JsonReadError(std::string("\"") + key + "\" is not " + expected);
}

} // namespace

Json JsonFields::text(const QString &value) { return Json(utf8(value)); }

Json JsonFields::optText(const std::optional<QString> &value) { return value ? text(*value) : Json(nullptr); }

std::string JsonFields::utf8(const QString &value)
{
    // Two passes the compiler vectorises: is it ASCII, then narrow it.
    const auto size = size_t(value.size());
    const char16_t *chars = reinterpret_cast<const char16_t *>(value.utf16());
    char16_t seen = 0;
    for (size_t i = 0; i < size; ++i) seen |= chars[i];
    if (seen >= 0x80) return value.toStdString();
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = char(chars[i]);
    return out;
}

QString JsonFields::fromJsonText(const Json &value)
{
    const std::string &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Json JsonFields::textList(const QStringList &values)
{
    Json list = Json::array();
    for (const QString &value : values) list.push_back(text(value));
    return list;
}

QString JsonFields::toText(const Json &value)
{
    if (!value.is_string()) throw JsonReadError("a value is not a text");
    return fromJsonText(value);
}

const Json *JsonFields::find(const Json &map, const char *key)
{
    if (!map.is_object()) return nullptr;
    // An ordered object is searched key by key; comparing lengths first spares the text comparison
    // (and the strlen of the key that `find` makes at every step) for nearly every key. Loading a
    // large vault makes a few hundred thousand of these lookups.
    //
    // A mapping reads an entity's fields nearly in the order they stand: the search starts after
    // the field this thread found last in the same object and goes round, so that each lookup
    // mostly meets its key first. The objects read come from the readers, which keep one of a key
    // given twice, so where the search starts does not change what it finds.
    thread_local const Json::object_t *lastObject = nullptr;
    thread_local std::size_t lastAt = 0;
    const std::string_view wanted(key);
    const auto &members = map.get_ref<const Json::object_t &>();
    const std::size_t count = members.size();
    std::size_t at = lastObject == &members && lastAt + 1 < count ? lastAt + 1 : 0;
    for (std::size_t looked = 0; looked < count; ++looked) {
        const auto &[name, value] = *(members.begin() + std::ptrdiff_t(at));
        if (name.size() == wanted.size() && std::memcmp(name.data(), wanted.data(), wanted.size()) == 0) {
            lastObject = &members;
            lastAt = at;
            return &value;
        }
        if (++at == count) at = 0;
    }
    return nullptr;
}

bool JsonFields::isSet(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    return value && !value->is_null();
}

std::optional<QString> JsonFields::optString(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text");
    return fromJsonText(*value);
}

std::optional<int> JsonFields::optInt(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_number_integer()) wrongType(key, "a whole number");
    return static_cast<int>(value->get<long long>());
}

std::optional<double> JsonFields::optNumber(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_number()) wrongType(key, "a number");
    return value->get<double>();
}

std::optional<bool> JsonFields::optBool(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_boolean()) wrongType(key, "a boolean");
    return value->get<bool>();
}

std::optional<QStringList> JsonFields::optStringList(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_array()) wrongType(key, "a list");
    QStringList list;
    for (const Json &element : *value) {
        if (!element.is_string()) wrongType(key, "a list of texts");
        list << fromJsonText(element);
    }
    return list;
}

std::optional<QString> JsonFields::looseString(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || !value->is_string()) return std::nullopt;
    return fromJsonText(*value);
}

bool JsonFields::isTrue(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<QStringList> JsonFields::looseStringList(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value || !value->is_array()) return std::nullopt;
    QStringList list;
    for (const Json &element : *value)
        if (element.is_string()) list << fromJsonText(element);
    return list;
}

namespace {

// The form every time is written in ("2024-05-01T10:00:00.000Z", or without the fraction), read
// by hand: a load reads a few times per host, and Qt's general reader was a tenth of the hosts'
// mapping. Anything else, or a date or time out of range, is left to it.
std::optional<QDateTime> parseWrittenUtc(const QString &text)
{
    const qsizetype size = text.size();
    if ((size != 20 && size != 24) || text.at(size - 1) != QLatin1Char('Z')) return std::nullopt;
    const QChar *c = text.constData();
    const auto digits = [c](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (c[i] < QLatin1Char('0') || c[i] > QLatin1Char('9')) return -1;
            value = value * 10 + (c[i].unicode() - '0');
        }
        return value;
    };
    if (c[4] != QLatin1Char('-') || c[7] != QLatin1Char('-') ||
        (c[10] != QLatin1Char('T') && c[10] != QLatin1Char(' ')) || c[13] != QLatin1Char(':') ||
        c[16] != QLatin1Char(':') || (size == 24 && c[19] != QLatin1Char('.')))
        return std::nullopt;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    const int ms = size == 24 ? digits(20, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || ms < 0) return std::nullopt;
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second, ms);
    if (!date.isValid() || !clock.isValid()) return std::nullopt;
    return QDateTime(date, clock, Qt::UTC);
}

} // namespace

std::optional<QDateTime> JsonFields::parseTime(const QString &text)
{
    if (auto written = parseWrittenUtc(text)) return written;
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // A blank between date and time is as good as "T".
    if (trimmed.size() > 10 && trimmed.at(10) == QLatin1Char(' ')) trimmed[10] = QLatin1Char('T');
    // Qt reads at most milliseconds; cut longer fractions (microseconds) to three digits.
    const int dot = trimmed.indexOf(QLatin1Char('.'), 10);
    if (dot > 0) {
        int end = dot + 1;
        while (end < trimmed.size() && trimmed.at(end).isDigit()) ++end;
        if (end - dot - 1 > 3) trimmed.remove(dot + 4, end - dot - 4);
    }
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (time.isValid()) return time;
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid()) return date.startOfDay();
    return std::nullopt;
}

QString JsonFields::timeAsHeld(const QDateTime &time) { return time.toString(Qt::ISODateWithMs); }

namespace {

// Qt's ISO form of a UTC time with milliseconds ("2024-05-01T10:00:00.000Z"), written by hand:
// every write renders the times of every host. False for a time that form cannot hold.
constexpr int kTimeUtcLength = 24;
bool writeTimeUtc(const QDateTime &utc, char *out)
{
    const QDate date = utc.date();
    const QTime clock = utc.time();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || !clock.isValid() || year < 0 || year > 9999) return false;
    const auto digits = [&out](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = char('0' + value % 10);
        out += count;
    };
    const auto mark = [&out](char c) { *out++ = c; };
    digits(year, 4), mark('-'), digits(month, 2), mark('-'), digits(day, 2), mark('T');
    digits(clock.hour(), 2), mark(':'), digits(clock.minute(), 2), mark(':'), digits(clock.second(), 2);
    mark('.'), digits(clock.msec(), 3), mark('Z');
    return true;
}

} // namespace

Json JsonFields::timeUtcText(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    std::string text(kTimeUtcLength, '\0');
    if (!writeTimeUtc(utc, text.data())) return JsonFields::text(utc.toString(Qt::ISODateWithMs));
    return Json(std::move(text));
}

Json JsonFields::optTimeUtc(const std::optional<QDateTime> &time) { return time ? timeUtcText(*time) : Json(nullptr); }

} // namespace vault
