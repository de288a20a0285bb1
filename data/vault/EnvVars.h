#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vault {

// Environment variables of a host or group: names to values in the order they were first set,
// since that order is what the vault and the forms show.
class EnvVars final {
public:
    using Entry = std::pair<QString, QString>;

    void set(const QString &name, const QString &value);
    std::optional<QString> value(const QString &name) const;
    bool isEmpty() const { return _entries.empty(); }
    size_t size() const { return _entries.size(); }
    const std::vector<Entry> &entries() const { return _entries; }

    bool operator==(const EnvVars &) const = default;

private:
    std::vector<Entry> _entries;
};

} // namespace vault
