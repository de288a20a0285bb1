#pragma once

// What the user chose for recordings: which servers are recorded, whether credentials are hidden
// and typed lines kept, the storage limit and what happens at it, and whether the player skips
// pauses. Kept by the core library as one JSON text; a stored text with a value of the wrong kind
// is refused whole, so that the defaults stay rather than a half-read mix.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace appdata {

struct RecordingSettings {
    static constexpr int kDefaultLimitGb = 5;
    static constexpr uint64_t kGb = uint64_t(1) << 30;

    bool always = false;
    bool redact = true;
    bool typedInput = false;
    bool deleteOldest = false;
    bool skipPauses = true;
    int limitGb = kDefaultLimitGb;
    // Per host id: "always" or "never"; any other text leaves the host to `always`.
    std::map<QString, QString> servers;

    // Keys in the order always, redact, typedInput, deleteOldest, skipPauses, limitGb, servers.
    std::string toJson() const;
    // None when the text is not a JSON object or holds a value of the wrong kind.
    static std::optional<RecordingSettings> fromJson(const std::string &text);

    bool wantedFor(const QString &hostId) const;
    uint64_t limitBytes() const { return uint64_t(limitGb < 0 ? 0 : limitGb) * kGb; }
};

} // namespace appdata
