#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace account {

// The copies of vaults set aside on this device that belong to no account: what the tidy page
// lists, merges into the vault in use or deletes. The operations are replaceable; until the
// app's start-up installs the core's, listing finds nothing, deleting does nothing and merging
// fails with "no vault open".
struct DeviceVaultOps {
    std::function<QCoro::Task<std::vector<wire::AsideVaultInfo>>()> list;
    std::function<QCoro::Task<void>(QString asideName)> remove;
    // The number of entries merged.
    std::function<QCoro::Task<uint64_t>(QString asideName, std::optional<QString> password)> merge;
};

class DeviceVaults final {
public:
    DeviceVaults() = delete;

    static DeviceVaultOps &ops();
    // The defaults, as before the start-up installed anything.
    static DeviceVaultOps defaults();

    static QCoro::Task<std::vector<wire::AsideVaultInfo>> listLeftVaults();
    static QCoro::Task<void> deleteLeftVault(QString asideName);
    static QCoro::Task<uint64_t> mergeLeftVault(QString asideName, std::optional<QString> password);

    // Set once the tidy page was opened by the shells or put off with "Later"; for the process.
    static bool &tidyOffered();
    // What to offer after opening: nothing once offered, or on any error.
    static QCoro::Task<std::vector<wire::AsideVaultInfo>> offerTidy();
    // Deletes each copy in turn, going on past failures; answers how many were not deleted.
    static QCoro::Task<int> deleteAllLeftVaults(std::vector<wire::AsideVaultInfo> copies);

    // Texts of a copy in the language ("en", "es", "fr", "it"; English else).
    static QString date(const QString &language, int64_t msSinceEpoch);
    static QString title(const QString &language, const wire::AsideVaultInfo &copy);
    static QString details(const QString &language, const wire::AsideVaultInfo &copy);
    static QString deleteText(const QString &language);
};

} // namespace account
