#include "data/account/AccountApi.h"

#include "core_api/modules/Vault.h"

#include <QDebug>

#include <limits>

namespace account {

namespace {

class CoreAccountApi final : public AccountApi {
public:
    bool keysOfDeletedAccount() override { return core::vault::accountKeysOfDeleted(); }
    QCoro::Task<std::optional<wire::PreviousAccount>> previousAccount() override
    {
        auto previous = co_await core::vault::accountPrevious();
        co_return previous;
    }
    QCoro::Task<wire::TotpSetupInfo> totpSetup() override
    {
        auto setup = co_await core::vault::accountTotpSetup();
        co_return setup;
    }
    QCoro::Task<void> totpChange(QString password, QString code, bool on) override
    {
        const std::string secret = password.toStdString();
        const std::string digits = code.toStdString();
        co_await core::vault::accountTotpChange(secret, digits, on);
    }
    QCoro::Task<void> changePassword(QString current, QString replacement) override
    {
        const std::string was = current.toStdString();
        const std::string next = replacement.toStdString();
        co_await core::vault::vaultChangePassword(was, next);
    }
    QCoro::Task<void> keepSecretKey() override { co_await core::vault::keychainSecretKeyKeepOpen(); }
    QCoro::Task<int64_t> pendingChanges() override
    {
        try {
            const uint64_t count = co_await core::vault::vaultPendingChanges();
            const uint64_t most = uint64_t(std::numeric_limits<int64_t>::max());
            co_return int64_t(count > most ? most : count);
        } catch (const std::exception &) {
            co_return 0;
        }
    }
    QCoro::Task<bool> syncOnce() override
    {
        try {
            co_await core::vault::vaultSync();
            co_return true;
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Sync before sign out did not work: ") +
                    QString::fromUtf8(error.what());
            co_return false;
        }
    }
};

} // namespace

std::shared_ptr<AccountApi> AccountApi::core()
{
    static const std::shared_ptr<AccountApi> api = std::make_shared<CoreAccountApi>();
    return api;
}

} // namespace account
