#include "data/account/DeviceVaults.h"

#include "l10n/Plural.h"
#include "l10n/TextTable.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>

#include <stdexcept>

namespace account {

namespace {

// clang-format off
constexpr l10n::TextRow vaultRows[] = {
    {"vaultCreated", "Vault created ", "Bóveda creada el ", "Coffre créé le ", "Cassaforte creata il "},
    {"doesNotOpenOn", "Does not open on this device", "No se abre en este dispositivo", "Ne s'ouvre pas sur cet appareil", "Non si apre su questo dispositivo"},
    {"nServer", "%1 server", "%1 servidor", "%1 serveur", "%1 server"},
    {"nServers", "%1 servers", "%1 servidores", "%1 serveurs", "%1 server"},
    {"lastUsed", "Last used ", "Último uso el ", "Dernière utilisation le ", "Ultimo uso il "},
    {"itLeavesThisDevice", "It leaves this device for good.", "Sale de este dispositivo para siempre.", "Il quitte cet appareil pour de bon.", "Lascia questo dispositivo per sempre."},
};
// clang-format on

QString vaultsText(const QString &language, const char *key)
{
    static const l10n::TextTable table(vaultRows);
    return table.text(l10n::TextTable::language(language), QString::fromLatin1(key));
}

} // namespace

DeviceVaultOps DeviceVaults::defaults()
{
    DeviceVaultOps ops;
    ops.list = []() -> QCoro::Task<std::vector<wire::AsideVaultInfo>> { co_return {}; };
    ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
    ops.merge = [](QString, std::optional<QString>) -> QCoro::Task<uint64_t> {
        throw std::logic_error("no vault open");
        co_return uint64_t(0);
    };
    return ops;
}

DeviceVaultOps &DeviceVaults::ops()
{
    static DeviceVaultOps installed = defaults();
    return installed;
}

QCoro::Task<std::vector<wire::AsideVaultInfo>> DeviceVaults::listLeftVaults()
{
    auto list = ops().list;
    auto task = list();
    auto copies = co_await task;
    co_return copies;
}

QCoro::Task<void> DeviceVaults::deleteLeftVault(QString asideName)
{
    auto remove = ops().remove;
    auto task = remove(std::move(asideName));
    co_await task;
}

QCoro::Task<uint64_t> DeviceVaults::mergeLeftVault(QString asideName, std::optional<QString> password)
{
    auto merge = ops().merge;
    auto task = merge(std::move(asideName), std::move(password));
    const uint64_t merged = co_await task;
    co_return merged;
}

bool &DeviceVaults::tidyOffered()
{
    static bool offered = false;
    return offered;
}

QCoro::Task<std::vector<wire::AsideVaultInfo>> DeviceVaults::offerTidy()
{
    if (tidyOffered()) co_return {};
    try {
        auto task = listLeftVaults();
        auto copies = co_await task;
        co_return copies;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Vaults left aside not listed: ") + QString::fromUtf8(error.what());
    }
    co_return {};
}

QCoro::Task<int> DeviceVaults::deleteAllLeftVaults(std::vector<wire::AsideVaultInfo> copies)
{
    int failures = 0;
    for (const wire::AsideVaultInfo &copy : copies) {
        try {
            auto task = deleteLeftVault(QString::fromStdString(copy.id));
            co_await task;
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Vault left aside not deleted: ") + QString::fromUtf8(error.what());
            ++failures;
        }
    }
    co_return failures;
}

QString DeviceVaults::date(const QString &language, int64_t msSinceEpoch)
{
    const QLocale locale(language);
    const QDate day = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).date();
    // The "yMMMd" skeleton: English puts the month first.
    return locale.toString(day,
                           language == QLatin1String("en") || language.isEmpty() ? QStringLiteral("MMM d, yyyy")
                                                                                 : QStringLiteral("d MMM yyyy"));
}

QString DeviceVaults::title(const QString &language, const wire::AsideVaultInfo &copy)
{
    return vaultsText(language, "vaultCreated") + date(language, copy.created);
}

QString DeviceVaults::details(const QString &language, const wire::AsideVaultInfo &copy)
{
    if (copy.unreadable) return vaultsText(language, "doesNotOpenOn");
    const bool one = l10n::pluralCategory(language, qint64(copy.servers)) == l10n::PluralCategory::One;
    const QString n = QString::number(copy.servers);
    const QString servers = one ? vaultsText(language, "nServer").arg(n) : vaultsText(language, "nServers").arg(n);
    return vaultsText(language, "lastUsed") + date(language, copy.lastUsed) + QStringLiteral(" · ") + servers;
}

QString DeviceVaults::deleteText(const QString &language) { return vaultsText(language, "itLeavesThisDevice"); }

} // namespace account
