#pragma once

// JSON text exactly as nlohmann's dump() writes it (compact, strict UTF-8), faster for long
// plain strings: nlohmann decodes and checks every byte of every string, which for the base64 of
// a sent copy (megabytes) cost a tenth of a send. Strings of printable ASCII that need no escape
// are copied as they are; every other value is written by nlohmann itself.

#include <nlohmann/json.hpp>

#include <string>

namespace qvsync {

namespace json_text {

inline bool plain(const std::string &text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || byte == '"' || byte == '\\') return false;
    }
    return true;
}

template<class Json> void appendString(std::string &out, const std::string &text)
{
    if (!plain(text)) {
        out += Json(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

template<class Json> void append(std::string &out, const Json &value)
{
    switch (value.type()) {
    case nlohmann::detail::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ',';
            first = false;
            appendString<Json>(out, it.key());
            out += ':';
            append(out, it.value());
        }
        out += '}';
        return;
    }
    case nlohmann::detail::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &entry : value) {
            if (!first) out += ',';
            first = false;
            append(out, entry);
        }
        out += ']';
        return;
    }
    case nlohmann::detail::value_t::string:
        appendString<Json>(out, value.template get_ref<const typename Json::string_t &>());
        return;
    default:
        out += value.dump();
        return;
    }
}

} // namespace json_text

// The same text as value.dump(); throws as it does on a string that is not UTF-8.
template<class Json> std::string jsonText(const Json &value)
{
    std::string out;
    json_text::append(out, value);
    return out;
}

} // namespace qvsync
