// The vaults left on the device: the texts of a copy in four languages, the offer once a run,
// and deleting all of them going on past failures and counting them.

#include "data/account/DeviceVaults.h"

#include "core_api/Refusal.h"
#include "tests/support/AwaitTask.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <stdexcept>

using account::DeviceVaults;
using testing_support::awaitTask;

namespace {

wire::AsideVaultInfo leftCopy(const std::string &id, uint64_t servers, bool unreadable = false)
{
    wire::AsideVaultInfo copy;
    copy.id = id;
    copy.created = QDateTime(QDate(2026, 3, 4), QTime(12, 0)).toMSecsSinceEpoch();
    copy.lastUsed = QDateTime(QDate(2026, 11, 30), QTime(12, 0)).toMSecsSinceEpoch();
    copy.servers = servers;
    copy.unreadable = unreadable;
    return copy;
}

// Puts the defaults back whatever a test installed.
struct LeftOpsReset {
    ~LeftOpsReset()
    {
        DeviceVaults::ops() = DeviceVaults::defaults();
        DeviceVaults::tidyOffered() = false;
    }
};

} // namespace

TEST(DeviceVaults, TextsOfACopy)
{
    struct Case {
        const char *language;
        wire::AsideVaultInfo copy;
        const char *title, *details;
    };
    const std::vector<Case> cases = {
        {"en", leftCopy("a", 1), "Vault created Mar 4, 2026", "Last used Nov 30, 2026 · 1 server"},
        {"en", leftCopy("a", 0), "Vault created Mar 4, 2026", "Last used Nov 30, 2026 · 0 servers"},
        {"en", leftCopy("a", 12, true), "Vault created Mar 4, 2026", "Does not open on this device"},
        {"fr", leftCopy("a", 0), "Coffre créé le 4 mars 2026", "Dernière utilisation le 30 nov. 2026 · 0 serveur"},
        {"es", leftCopy("a", 2), "Bóveda creada el 4 mar 2026", "Último uso el 30 nov 2026 · 2 servidores"},
        {"it", leftCopy("a", 1), "Cassaforte creata il 4 mar 2026", "Ultimo uso il 30 nov 2026 · 1 server"},
    };
    for (const Case &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        EXPECT_EQ(DeviceVaults::title(language, c.copy), QString::fromUtf8(c.title)) << c.language;
        EXPECT_EQ(DeviceVaults::details(language, c.copy), QString::fromUtf8(c.details)) << c.language;
    }
    EXPECT_EQ(DeviceVaults::deleteText(QStringLiteral("en")), QStringLiteral("It leaves this device for good."));
}

TEST(DeviceVaults, DeletesAllPastFailuresAndOffersOnce)
{
    LeftOpsReset reset;
    // Before the start-up installs anything: nothing listed, a merge refused.
    EXPECT_TRUE(awaitTask(DeviceVaults::listLeftVaults()).empty());
    EXPECT_THROW(awaitTask(DeviceVaults::mergeLeftVault(QStringLiteral("a"), std::nullopt)), std::logic_error);

    std::vector<QString> tried;
    DeviceVaults::ops().remove = [&tried](QString name) -> QCoro::Task<void> {
        tried.push_back(name);
        if (name == QStringLiteral("b")) throw core::Refusal(0, "io", "the copy could not be removed");
        co_return;
    };
    const int failures = awaitTask(
        DeviceVaults::deleteAllLeftVaults({leftCopy("a", 0), leftCopy("b", 0), leftCopy("c", 0)}));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(tried, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    DeviceVaults::ops().list = []() -> QCoro::Task<std::vector<wire::AsideVaultInfo>> {
        co_return std::vector<wire::AsideVaultInfo>{leftCopy("a", 0)};
    };
    EXPECT_EQ(awaitTask(DeviceVaults::offerTidy()).size(), 1u);
    DeviceVaults::tidyOffered() = true;
    EXPECT_TRUE(awaitTask(DeviceVaults::offerTidy()).empty());
    DeviceVaults::tidyOffered() = false;
    DeviceVaults::ops().list = []() -> QCoro::Task<std::vector<wire::AsideVaultInfo>> {
        throw core::Refusal(0, "io", "unreadable");
        co_return std::vector<wire::AsideVaultInfo>{};
    };
    EXPECT_TRUE(awaitTask(DeviceVaults::offerTidy()).empty()) << "an error offers nothing";
}
