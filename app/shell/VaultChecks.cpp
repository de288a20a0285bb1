#include "app/shell/VaultChecks.h"

#include "core_api/modules/Vault.h"

#include <QDebug>

namespace shell {

void VaultChecks::keepSecretKeyOpen()
{
    core::vault::keychainSecretKeyKeepOpen().then(
        [] {},
        [](const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Secret Key not checked in the keychain: ") +
                    QString::fromUtf8(error.what());
        });
}

QCoro::Task<uint8_t> VaultChecks::wipeOrder(const std::string &path, const std::vector<uint8_t> &localKey)
{
    return core::vault::vaultWipeOrderCheck(path, localKey);
}

QCoro::Task<bool> VaultChecks::finishWipe(const std::string &path) { return core::vault::vaultFinishWipe(path); }

QCoro::Task<bool> VaultChecks::emptyWithoutAccount(const std::string &path, const std::vector<uint8_t> &localKey)
{
    return core::vault::vaultHereEmptyWithoutAccount(path, localKey);
}

void VaultChecks::setCoreLanguage(const QString &code) { core::vault::appSetLanguage(code.toStdString()); }

} // namespace shell
