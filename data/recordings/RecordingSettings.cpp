#include "data/recordings/RecordingSettings.h"

#include <nlohmann/json.hpp>

namespace appdata {

std::string RecordingSettings::toJson() const
{
    nlohmann::ordered_json servers = nlohmann::ordered_json::object();
    for (const auto &[id, choice] : this->servers) servers[id.toStdString()] = choice.toStdString();
    nlohmann::ordered_json j;
    j["always"] = always;
    j["redact"] = redact;
    j["typedInput"] = typedInput;
    j["deleteOldest"] = deleteOldest;
    j["skipPauses"] = skipPauses;
    j["limitGb"] = limitGb;
    j["servers"] = std::move(servers);
    return j.dump();
}

std::optional<RecordingSettings> RecordingSettings::fromJson(const std::string &text)
{
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto isTrue = [&](const char *key) {
        return j.contains(key) && j.at(key).is_boolean() && j.at(key).get<bool>();
    };
    const auto notFalse = [&](const char *key) {
        return !(j.contains(key) && j.at(key).is_boolean() && !j.at(key).get<bool>());
    };
    RecordingSettings s;
    s.always = isTrue("always");
    s.typedInput = isTrue("typedInput");
    s.deleteOldest = isTrue("deleteOldest");
    s.redact = notFalse("redact");
    s.skipPauses = notFalse("skipPauses");
    if (j.contains("limitGb") && !j.at("limitGb").is_null()) {
        const auto &limit = j.at("limitGb");
        // 5.0 is a number with a fraction part, not the whole number the app writes.
        if (!limit.is_number_integer()) return std::nullopt;
        const int64_t gb = limit.get<int64_t>();
        if (gb < 0 || gb > 1 << 20) return std::nullopt;
        s.limitGb = int(gb);
    }
    if (j.contains("servers") && !j.at("servers").is_null()) {
        const auto &servers = j.at("servers");
        if (!servers.is_object()) return std::nullopt;
        for (const auto &[id, choice] : servers.items()) {
            if (!choice.is_string()) return std::nullopt;
            s.servers[QString::fromStdString(id)] = QString::fromStdString(choice.get<std::string>());
        }
    }
    return s;
}

bool RecordingSettings::wantedFor(const QString &hostId) const
{
    const auto it = servers.find(hostId);
    if (it != servers.end()) {
        if (it->second == QLatin1String("always")) return true;
        if (it->second == QLatin1String("never")) return false;
    }
    return always;
}

} // namespace appdata
