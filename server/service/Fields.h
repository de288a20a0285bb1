#pragma once

#include "core_api/accountcrypto/Bytes.h"
#include "server/service/Refusal.h"

#include <nlohmann/json.hpp>

// Reading request bodies: every field is checked for presence, type and size, and a bad one is
// refused as "malformed_request" naming the field, before anything is stored.
namespace qvsync::fields {

using nlohmann::json;

inline Refusal malformed(const std::string &what) { return Refusal(400, "malformed_request", what); }

// A request body that must be a JSON object.
inline json bodyObject(const std::string &body)
{
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) throw malformed("The request body is not a JSON object");
    return parsed;
}

inline const json &member(const json &object, const char *name)
{
    if (!object.is_object()) throw malformed("the request body must be a JSON object");
    auto it = object.find(name);
    if (it == object.end()) throw malformed(std::string("\"") + name + "\" is missing");
    return *it;
}

inline const json &object(const json &parent, const char *name)
{
    const json &v = member(parent, name);
    if (!v.is_object()) throw malformed(std::string("\"") + name + "\" must be an object");
    return v;
}

inline std::string text(const json &parent, const char *name, size_t maxLength, size_t minLength = 1)
{
    const json &v = member(parent, name);
    if (!v.is_string()) throw malformed(std::string("\"") + name + "\" must be a string");
    const auto &s = v.get_ref<const std::string &>();
    if (s.size() > maxLength || s.size() < minLength)
        throw malformed(std::string("\"") + name + "\" has the wrong length");
    // PostgreSQL takes text parameters up to their first NUL and SQLite keeps it: refused, so that
    // both engines store exactly what was sent.
    if (s.find('\0') != std::string::npos) throw malformed(std::string("\"") + name + "\" holds a NUL character");
    return s;
}

inline std::optional<std::string> optText(const json &parent, const char *name, size_t maxLength)
{
    if (!parent.is_object() || !parent.contains(name) || parent[name].is_null()) return std::nullopt;
    return text(parent, name, maxLength, 0);
}

inline bool boolean(const json &parent, const char *name)
{
    const json &v = member(parent, name);
    if (!v.is_boolean()) throw malformed(std::string("\"") + name + "\" must be true or false");
    return v.get<bool>();
}

inline int64_t integer(const json &parent, const char *name, int64_t least, int64_t most)
{
    const json &v = member(parent, name);
    if (!v.is_number_integer()) throw malformed(std::string("\"") + name + "\" must be an integer");
    const int64_t n = v.get<int64_t>();
    if (n < least || n > most) throw malformed(std::string("\"") + name + "\" is out of range");
    return n;
}

// Base64 of exactly `size` bytes, or of 1 to `size` bytes when `exact` is false.
inline Bytes bytes(const json &parent, const char *name, size_t size, bool exact = true)
{
    const std::string s = text(parent, name, size / 3 * 4 + 8);
    auto decoded = fromBase64(s, size);
    if (!decoded || (exact && decoded->size() != size) || decoded->empty())
        throw malformed(std::string("\"") + name + "\" must be base64 of " + (exact ? "" : "at most ") +
                        std::to_string(size) + " bytes");
    return *decoded;
}

} // namespace qvsync::fields
