#include "data/vault/EnvVars.h"

namespace vault {

void EnvVars::set(const QString &name, const QString &value)
{
    for (Entry &entry : _entries) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    _entries.emplace_back(name, value);
}

std::optional<QString> EnvVars::value(const QString &name) const
{
    for (const Entry &entry : _entries)
        if (entry.first == name) return entry.second;
    return std::nullopt;
}

} // namespace vault
