#include "zelvik/vault/LocalKeyStore.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/KeychainScope.h"
#include "zelvik/vault/VaultError.h"

#include <libsecret/secret.h>

#include <cstring>
#include <memory>

namespace zelvik::vault {

namespace {

constexpr size_t kIdSize = 16;
constexpr std::string_view kReferencePrefix = "zelvik-local-key:1:";

const SecretSchema *schema()
{
    static const SecretSchema s = {"com.quorvane.zelvik.LocalKey",
                                   SECRET_SCHEMA_NONE,
                                   {{"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

constexpr const char *kPurpose = "local-key";

struct ErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
struct ValueUnref {
    void operator()(SecretValue *v) const { secret_value_unref(v); }
};

std::string messageOf(GError *error) { return error && error->message ? error->message : "unknown failure"; }

[[noreturn]] void throwNoKeyring(GError *error)
{
    throw VaultError("no system keyring is available (Secret Service: " + messageOf(error) +
                     "); the local key is never kept outside the keyring");
}

} // namespace

LocalKeyStore::LocalKeyStore(std::string scope) : _scope(KeychainScope::checked(scope)) { }

LocalKeyStore &LocalKeyStore::shared()
{
    static LocalKeyStore store(KeychainScope::fromEnvironment());
    return store;
}

std::vector<uint8_t> LocalKeyStore::reference()
{
    std::lock_guard lock(_mutex);
    if (!_cached) _cached = lookup();
    if (!_cached) _cached = create();
    return referenceOf(_cached->id);
}

crypto::SecureBytes LocalKeyStore::resolve(std::span<const uint8_t> reference)
{
    const std::string_view text(reinterpret_cast<const char *>(reference.data()), reference.size());
    const std::string expectedPrefix = std::string(kReferencePrefix) + _scope + ":";
    if (!text.starts_with(expectedPrefix) || text.size() != expectedPrefix.size() + 2 * kIdSize)
        throw VaultError("the local key reference is not one of this device's keychain scope");
    std::lock_guard lock(_mutex);
    if (!_cached) _cached = lookup();
    if (!_cached) throw VaultError("the local key is no longer in the system keyring");
    if (text.substr(expectedPrefix.size()) != crypto::Sodium::hex(_cached->id)) {
        // The keyring may have been given a new key since this process read it.
        _cached = lookup();
        if (!_cached || text.substr(expectedPrefix.size()) != crypto::Sodium::hex(_cached->id))
            throw VaultError("the local key reference names a key that the system keyring no "
                             "longer holds");
    }
    return _cached->key.clone();
}

void LocalKeyStore::remove()
{
    std::lock_guard lock(_mutex);
    GError *raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", kPurpose, nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    _cached.reset();
    if (error) throwNoKeyring(error.get());
}

std::optional<LocalKeyStore::Item> LocalKeyStore::lookup()
{
    GError *raw = nullptr;
    std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
        schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", kPurpose, nullptr));
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) throwNoKeyring(error.get());
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    if (length != kIdSize + kKeySize) throw VaultError("the local key in the system keyring is damaged");
    const auto *data = reinterpret_cast<const uint8_t *>(bytes);
    Item item;
    item.id.assign(data, data + kIdSize);
    item.key = crypto::SecureBytes(std::span(data + kIdSize, kKeySize));
    return item;
}

LocalKeyStore::Item LocalKeyStore::create()
{
    Item item;
    item.id = crypto::Sodium::randomBytes(kIdSize);
    item.key = crypto::SecureBytes::random(kKeySize);
    crypto::SecureBytes stored(kIdSize + kKeySize);
    std::memcpy(stored.data(), item.id.data(), kIdSize);
    std::memcpy(stored.data() + kIdSize, item.key.data(), kKeySize);
    std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(reinterpret_cast<const gchar *>(stored.data()),
                                                                    static_cast<gssize>(stored.size()),
                                                                    "application/octet-stream"));
    const std::string label = _scope.empty() ? std::string("Quorvane local key")
                                             : "Quorvane local key (" + _scope + ")";
    GError *raw = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                          value.get(), nullptr, &raw, "scope", _scope.c_str(),
                                                          "purpose", kPurpose, nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!ok || error) {
        if (error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)) throwNoKeyring(error.get());
        throw VaultError("the system keyring did not keep the local key: " + messageOf(error.get()));
    }
    return item;
}

std::vector<uint8_t> LocalKeyStore::referenceOf(std::span<const uint8_t> id) const
{
    const std::string text = std::string(kReferencePrefix) + _scope + ":" + crypto::Sodium::hex(id);
    return {text.begin(), text.end()};
}

} // namespace zelvik::vault
