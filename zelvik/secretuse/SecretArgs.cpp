#include "zelvik/secretuse/SecretArgs.h"

#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretsModule.h"

namespace zelvik::secretuse {

transport::SecretText takeSecret(std::string &valueOrReference)
{
    if (!vault::SecretReference::isReference(valueOrReference)) return transport::SecretText::take(valueOrReference);
    try {
        const crypto::SecureBytes secret = vault::SecretsModule::shared().resolve(valueOrReference);
        transport::wipeText(valueOrReference);
        return transport::SecretText(secret.text());
    } catch (const std::exception &e) {
        transport::wipeText(valueOrReference);
        throw SecretUnavailable(e.what());
    }
}

std::optional<transport::SecretText> takeSecret(std::optional<std::string> &valueOrReference)
{
    if (!valueOrReference) return std::nullopt;
    return takeSecret(*valueOrReference);
}

} // namespace zelvik::secretuse
