#include "zelvik/vault/SecretStore.h"

namespace zelvik::vault {

void SecretStore::put(const std::string &reference, std::string_view value, Reason reason)
{
    std::lock_guard lock(_mutex);
    Entry &entry = _entries[reference];
    if (!entry.value.equals({reinterpret_cast<const uint8_t *>(value.data()), value.size()}))
        entry.value = crypto::SecureBytes::fromText(value);
    entry.reasons |= reason;
}

std::optional<std::string> SecretStore::find(std::string_view reference) const
{
    std::lock_guard lock(_mutex);
    const auto it = _entries.find(reference);
    if (it == _entries.end()) return std::nullopt;
    return std::string(it->second.value.text());
}

void SecretStore::drop(Reason reason)
{
    std::lock_guard lock(_mutex);
    for (auto it = _entries.begin(); it != _entries.end();) {
        it->second.reasons &= static_cast<uint8_t>(~reason);
        it = it->second.reasons ? std::next(it) : _entries.erase(it);
    }
}

void SecretStore::clear()
{
    std::lock_guard lock(_mutex);
    _entries.clear();
}

size_t SecretStore::size() const
{
    std::lock_guard lock(_mutex);
    return _entries.size();
}

} // namespace zelvik::vault
