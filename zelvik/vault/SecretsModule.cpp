#include "zelvik/vault/SecretsModule.h"

#include "zelvik/storage/StorageError.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultModule.h"

namespace zelvik::vault {

SecretsModule::SecretsModule(VaultModule &vaults) : _vaults(vaults) { }

SecretsModule &SecretsModule::shared()
{
    static SecretsModule module(VaultModule::shared());
    return module;
}

std::string SecretsModule::secretReference(const std::string &entityId, const std::string &field) const
{
    return SecretReference::forField(entityId, field);
}

std::optional<std::string> SecretsModule::secretReveal(const std::string &reference) const
{
    const auto value = reveal(reference);
    if (!value) return std::nullopt;
    return std::string(value->text());
}

std::optional<crypto::SecureBytes> SecretsModule::reveal(const std::string &reference) const
{
    if (!SecretReference::isReference(reference)) return std::nullopt;
    if (const auto field = SecretReference::fieldOf(reference)) {
        if (const auto vault = _vaults.openVaultOrNull()) {
            try {
                if (auto value = vault->revealField(field->entityId, field->path)) return value;
            } catch (const VaultError &) {
                // A damaged entry reveals nothing; what memory holds may still serve.
            } catch (const storage::StorageError &) { }
        }
    }
    return _vaults.secrets().find(reference);
}

bool SecretsModule::use(const std::string &reference, const std::function<void(std::string_view)> &use) const
{
    if (!SecretReference::isReference(reference)) return false;
    if (const auto field = SecretReference::fieldOf(reference)) {
        if (const auto vault = _vaults.openVaultOrNull()) {
            try {
                if (vault->useField(field->entityId, field->path, use)) return true;
            } catch (const VaultError &) {
            } catch (const storage::StorageError &) { }
        }
    }
    return _vaults.secrets().use(reference, use);
}

std::string SecretsModule::secretSnapshot(const std::string &reference)
{
    const auto value = reveal(reference);
    if (!value) return reference;
    return secretStore(value->text());
}

std::string SecretsModule::secretStore(std::string_view value)
{
    std::string reference = SecretReference::newHeld();
    _vaults.secrets().put(reference, value, SecretStore::Snapshot);
    return reference;
}

uint32_t SecretsModule::secretsHold(const std::vector<std::string> &references)
{
    uint32_t held = 0;
    for (const std::string &reference : references) {
        if (const auto value = reveal(reference)) {
            _vaults.secrets().put(reference, value->text(), SecretStore::Held);
            ++held;
        }
    }
    return held;
}

void SecretsModule::secretsRelease() { _vaults.secrets().drop(SecretStore::Held); }

void SecretsModule::secretsForgetAll() { _vaults.secrets().clear(); }

crypto::SecureBytes SecretsModule::resolve(const std::string &valueOrReference) const
{
    if (!SecretReference::isReference(valueOrReference)) return crypto::SecureBytes::fromText(valueOrReference);
    auto value = reveal(valueOrReference);
    if (!value) throw VaultError("a secret this needs is no longer available (the vault may be locked)");
    return std::move(*value);
}

} // namespace zelvik::vault
