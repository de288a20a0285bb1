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

std::optional<crypto::SecureBytes> SecretStore::find(std::string_view reference) const
{
    std::lock_guard lock(_mutex);
    const auto it = _entries.find(reference);
    if (it == _entries.end()) return std::nullopt;
    return it->second.value.clone();
}

bool SecretStore::use(std::string_view reference, const std::function<void(std::string_view)> &use) const
{
    std::lock_guard lock(_mutex);
    const auto it = _entries.find(reference);
    if (it == _entries.end()) return false;
    use(it->second.value.text());
    return true;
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
