#include "zelvik/vault/KeychainSecretKey.h"

#include "zelvik/vault/KeychainScope.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/VaultError.h"

#include <libsecret/secret.h>

#include <memory>

namespace zelvik::vault {

namespace {

constexpr const char *kPurpose = "secret-key";

const SecretSchema *schema()
{
    static const SecretSchema s = {"com.quorvane.zelvik.SecretKey",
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

struct ErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
struct PasswordFree {
    void operator()(gchar *p) const { secret_password_free(p); }
};

[[noreturn]] void throwKeyring(const char *doing, GError *error)
{
    throw VaultError("the system keyring did not " + std::string(doing) + " the Secret Key (" +
                     (error && error->message ? error->message : "unknown failure") + ")");
}

} // namespace

KeychainSecretKey::KeychainSecretKey(std::string scope) : _scope(KeychainScope::checked(scope)) { }

KeychainSecretKey &KeychainSecretKey::shared()
{
    static KeychainSecretKey store(KeychainScope::fromEnvironment());
    return store;
}

std::optional<std::string> KeychainSecretKey::read()
{
    std::lock_guard lock(_mutex);
    GError *raw = nullptr;
    std::unique_ptr<gchar, PasswordFree> value(
        secret_password_lookup_sync(schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", kPurpose, nullptr));
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) throwKeyring("read", error.get());
    if (!value) return std::nullopt;
    return std::string(value.get());
}

void KeychainSecretKey::write(const std::string &secretKey)
{
    const std::string canonical = KitCodes::normalizeSecretKey(secretKey);
    const std::string label = _scope.empty() ? std::string("Quorvane Secret Key")
                                             : "Quorvane Secret Key (" + _scope + ")";
    std::lock_guard lock(_mutex);
    GError *raw = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   canonical.c_str(), nullptr, &raw, "scope", _scope.c_str(), "purpose",
                                                   kPurpose, nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!ok || error) throwKeyring("keep", error.get());
}

void KeychainSecretKey::remove()
{
    std::lock_guard lock(_mutex);
    GError *raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", kPurpose, nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) throwKeyring("delete", error.get());
}

} // namespace zelvik::vault
