#include "app/keys/service/KeyChecks.h"

#include "data/keys/KeyActions.h"
#include "data/keys/KeyInspections.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"

namespace keys {

QString keyProblem(vault::SshKey &key, const KeyInspection &inspection, const QString &language)
{
    const KeyTexts t(language);
    if (inspection.tooManyRounds) return t.t("tooManyRounds");
    if (!inspection.readable) return t.t("incorrectFormat");
    if (inspection.publicKey) key.publicKey = KeyActions::publicKeyFor(key.publicKey, *inspection.publicKey);
    return inspection.needsPassphrase ? t.t("needsPassphrase") : QString();
}

QString inspectForForm(vault::SshKey &key, const QString &language)
{
    if (key.privateKey.trimmed().isEmpty()) return {};
    return keyProblem(key, inspectKey(key.privateKey, key.passphrase), language);
}

std::optional<QString> inspectedForForm(vault::SshKey &key, const QString &language)
{
    if (key.privateKey.trimmed().isEmpty()) return QString();
    const auto inspection = cachedInspection(key.privateKey, key.passphrase);
    if (!inspection) return std::nullopt;
    return keyProblem(key, *inspection, language);
}

bool keyValid(vault::SshKey &key, const QString &language)
{
    if (key.privateKey.trimmed().isEmpty() && key.publicKey.trimmed().isEmpty()) return false;
    if (key.privateKey.trimmed().isEmpty()) return true;
    const KeyInspection inspection = inspectKey(key.privateKey, key.passphrase);
    return inspection.readable;
}

bool loginValid(const vault::Identity &login)
{
    return !login.label.trimmed().isEmpty() || !login.username.trimmed().isEmpty();
}

} // namespace keys
