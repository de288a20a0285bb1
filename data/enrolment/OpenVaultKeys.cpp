#include "data/enrolment/OpenVaultKeys.h"

#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"

#include <QDebug>

namespace enrolment {

namespace {

class CoreOpenVaultKeys final : public OpenVaultKeys {
public:
    QCoro::Task<OpenVaultAccount> account() override
    {
        OpenVaultAccount out;
        try {
            const std::optional<std::string> server = core::team::accountServerUrl();
            if (!server) co_return out;
            out.server = QString::fromStdString(*server);
            if (core::vault::accountIsLinked()) {
                const wire::AccountStatus status = co_await core::vault::accountStatus();
                out.email = QString::fromStdString(status.email);
            } else if (const auto previous = co_await core::vault::accountPrevious()) {
                out.email = QString::fromStdString(previous->email);
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Account of the open vault not read: ") +
                    QString::fromUtf8(error.what());
            co_return OpenVaultAccount{};
        }
        if (out.email && out.email->isEmpty()) out.email.reset();
        co_return out;
    }

    QCoro::Task<bool> received(QString key) override
    {
        const std::string normalized = core::vault::vaultProvideSecretKey(key.toStdString());
        co_await core::vault::keychainSecretKeyWrite(normalized);
        co_return core::vault::vaultQuickUnlockNeedsPassword();
    }

    QCoro::Task<void> remember(QString password) override
    {
        const std::string secret = password.toStdString();
        co_await core::vault::vaultRemember(secret);
    }

    QString normalize(const QString &text) override
    {
        return QString::fromStdString(core::vault::secretKeyNormalize(text.toStdString()));
    }
};

} // namespace

std::shared_ptr<OpenVaultKeys> OpenVaultKeys::core() { return std::make_shared<CoreOpenVaultKeys>(); }

} // namespace enrolment
