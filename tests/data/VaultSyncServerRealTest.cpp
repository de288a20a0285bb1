// The app's sync service over the real core against a real quorvane-sync on loopback: a vault
// with an item of every kind is sent whole and sealed, the pass ends up to date, and a server
// that lies about the time does not make this device empty its trash.

#include "RealVaultWorld.h"

#include "data/diagnostics/Feedback.h"
#include "data/diagnostics/Product.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "tests/server/support/ServerProcess.h"

#include <regex>

namespace real_vault_test {

using namespace vault;

TEST_F(RealVault, SyncServiceSyncsWithTheServerAndKeepsTheTrashAgainstItsClock)
{
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string email = "ann@example.com";
    awaitTask(core::vault::accountSendCode(address, email, std::nullopt));
    const std::string body = server.get("/test/v1/outbox?to=" + email).json()["mails"].back()["body"];
    std::smatch code;
    ASSERT_TRUE(std::regex_search(body, code, std::regex(R"(\b(\d{6})\b)")));
    awaitTask(core::vault::accountRegister(address, email, code[1].str(), kVaultPassword,
                                           "0123456789abcdef0123456789abcdef", "desk"),
              30000);

    auto model = open();
    fillEveryKind(model->data);
    ASSERT_TRUE(write(model->data));
    SyncService sync(model->data, std::make_shared<ZelvikSyncCore>());
    awaitTask(sync.syncNow(), 30000);
    EXPECT_EQ(sync.state(), SyncState::upToDate) << sync.failure().value_or(core::Failure{}).text.toStdString();
    ASSERT_TRUE(sync.accountStatus());
    EXPECT_EQ(sync.accountStatus()->email, email);
    ASSERT_TRUE(model->data.clockKnown());
    EXPECT_LT(std::abs(model->data.clockOffset()->count()), 60'000);
    EXPECT_EQ(awaitTask(core::vault::vaultPendingChanges()), 0u) << "everything was sent";

    // A host in the trash for 15 days stays there 30; the server's clock jumps 20 days ahead
    // (its sessions still live), which would purge it, and is not believed.
    const auto trashed = model->data.hosts.front();
    model->data.trash(trashed);
    trashed->trashedAt = QDateTime::currentDateTimeUtc().addDays(-15);
    ASSERT_TRUE(write(model->data));
    constexpr int64_t kDay = 24 * 3600 * 1000;
    server.post("/test/v1/clock", {{"offset_ms", 20 * kDay}});
    awaitTask(sync.syncNow(), 30000);
    EXPECT_EQ(sync.state(), SyncState::upToDate) << sync.failure().value_or(core::Failure{}).text.toStdString();
    EXPECT_GT(sync.accountStatus()->serverTime, QDateTime::currentMSecsSinceEpoch() + 19 * kDay);
    EXPECT_LT(std::abs(model->data.clockOffset()->count()), 60'000) << "the lying clock is not used";
    EXPECT_TRUE(std::any_of(model->data.trashedHosts.begin(), model->data.trashedHosts.end(), [&](const auto &h) {
        return h->id == trashed->id;
    })) << "the trashed host is still in the trash";
}

TEST_F(RealVault, TheVersionIsReportedOncePerVersionAndFeedbackGoesToTheServer)
{
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string email = "bo@example.com";
    auto model = open();
    product::ProductService unlinked([] { return false; }, [&] { return QString::fromStdString(address); });
    awaitTask(unlinked.reportVersion());
    EXPECT_EQ(server.get("/test/v1/device-reports").json()["reports"].size(), 0u) << "only a linked device reports";

    awaitTask(core::vault::accountSendCode(address, email, std::nullopt));
    const std::string body = server.get("/test/v1/outbox?to=" + email).json()["mails"].back()["body"];
    std::smatch code;
    ASSERT_TRUE(std::regex_search(body, code, std::regex(R"(\b(\d{6})\b)")));
    awaitTask(core::vault::accountRegister(address, email, code[1].str(), kVaultPassword,
                                           SyncService::deviceToken().toStdString(), "desk"),
              30000);
    SyncService sync(model->data, std::make_shared<ZelvikSyncCore>());
    awaitTask(sync.syncNow(), 30000);
    ASSERT_TRUE(sync.linked());

    QString version = QStringLiteral("version: 1.4.2+57\n");
    product::AppInfo::versionFile() = [&version] { return version; };
    const product::AppInfo app = product::AppInfo::load();
    int reports = 0;
    const auto core = product::ProductService::reportDevice();
    product::ProductService::reportDevice() = [&](QString token, QString name) -> QCoro::Task<void> {
        ++reports;
        co_await core(token, name);
    };
    product::ProductService service([&] { return sync.linked(); }, [&] { return QString::fromStdString(address); });
    awaitTask(service.reportVersion());
    awaitTask(service.reportVersion());
    product::ProductService::reportDevice() = core;
    EXPECT_EQ(reports, 1) << "once per version and system";
    const auto kept = server.get("/test/v1/device-reports").json()["reports"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["version"], "1.4.2+57");
    EXPECT_EQ(kept[0]["system"], app.osVersion.toStdString());

    // A form through the service and the core; the hook that records it runs once it went.
    product::FeedbackDraft form;
    form.tapStar(5);
    form.setMessage(QStringLiteral("  Fast splits  "));
    int sent = 0;
    service.onSent = [&sent] { ++sent; };
    awaitTask(service.send(form));
    EXPECT_EQ(sent, 1);
    const auto feedback = server.get("/test/v1/feedback").json()["feedback"];
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0]["message"], "Fast splits");
    EXPECT_EQ(feedback[0]["app_build"], "57");
    EXPECT_EQ(feedback[0]["platform"], "linux");
}

} // namespace real_vault_test
