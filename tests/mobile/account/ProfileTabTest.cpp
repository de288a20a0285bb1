// The phone's profile tab over a sync service of the test's: the card without an account (the
// servers kept only here counted), with one (its address fitted on one line, the sync state), the
// rows that follow the linked state, and what a tap opens. Screenshots phone, dark and light.
#include "mobile/account/ProfileTab.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "tests/mobile/account/AccountPointsDoubles.h"
#include "tests/mobile/account/StillSync.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

namespace profile_tab_test {

using mobile::accountpage::fitOneLine;
using mobile::accountpage::ProfileTab;

using account_fakes::StillCore;
using TabVault = account_fakes::FakeVault;

void settleTab()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QString textOf(QWidget &root, const char *key)
{
    settleTab();
    auto *block = root.findChild<mobile::TextBlock *>(QString::fromLatin1(key));
    return block ? block->text() : QStringLiteral("<none>");
}

void shootTab(QWidget &tab, const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR "/profile-tab");
    QDir().mkpath(dir);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        mobile::Ws::setBrightness(&tab, brightness);
        QApplication::processEvents();
        EXPECT_TRUE(tab.grab().save(QStringLiteral("%1/%2-phone-%3.png")
                                        .arg(dir, name, brightness == kit::Brightness::dark ? "dark" : "light")));
    }
    kit::applyAppearance(kit::Brightness::dark);
}

TEST(ProfileTab, WithoutAnAccount)
{
    vault::AppData data;
    auto core = std::make_shared<StillCore>();
    vault::SyncService sync(data, core);
    TabVault vault(data, sync);
    std::optional<bool> created;
    auto before = mobile::accountpage::accountFlows().provide(std::make_unique<account_test::NotedFlows>(created));
    {
        ProfileTab tab(vault, QStringLiteral("en"));
        tab.resize(390, 844);
        tab.show();
        settleTab();
        EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("profile-no-account")));
        EXPECT_EQ(textOf(tab, "profile-local-servers"), "<none>") << "no servers, no line";
        EXPECT_EQ(tab.findChild<QWidget *>(QStringLiteral("profile-add-device")), nullptr);
        EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("profile-settings")));
        EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("profile-group-sshAgent")));
        data.hosts.push_back(std::make_shared<vault::Host>());
        Q_EMIT data.updated();
        EXPECT_EQ(textOf(tab, "profile-local-servers"), "1 server only on this device");
        shootTab(tab, "no-account");
        tab.findChild<mobile::PhoneButton *>(QStringLiteral("profile-create-account"))->click();
        EXPECT_EQ(created, std::optional<bool>(true));
        tab.findChild<mobile::ActionRow *>(QStringLiteral("profile-sign-in"))->click();
        EXPECT_EQ(created, std::optional<bool>(false));
    }
    mobile::accountpage::accountFlows().provide(std::move(before));
}

TEST(ProfileTab, WithAnAccountTheCardOpensIt)
{
    vault::AppData data;
    auto core = std::make_shared<StillCore>();
    core->linked = true;
    core->email = "a.very.long.name.for.an.address@example.com";
    vault::SyncService sync(data, core);
    testing_support::awaitTask(sync.refreshAccount());
    TabVault vault(data, sync);
    std::vector<appdata::ProfileRow> opened;
    auto before = mobile::accountpage::profilePages().provide(std::make_unique<account_test::NotedRows>(opened));
    {
        ProfileTab tab(vault, QStringLiteral("en"));
        tab.resize(390, 844);
        tab.show();
        settleTab();
        EXPECT_EQ(tab.findChild<QWidget *>(QStringLiteral("profile-no-account")), nullptr);
        ASSERT_TRUE(tab.findChild<QWidget *>(QStringLiteral("profile-add-device")));
        EXPECT_EQ(textOf(tab, "profile-sync"), "Sync is off");
        // A sync pass or a vault change that leaves the rows as they are keeps their widgets (a
        // row under the finger stays); the card's line still follows the sync.
        const QPointer<QWidget> security = tab.findChild<QWidget *>(QStringLiteral("profile-group-security"));
        ASSERT_TRUE(security);
        Q_EMIT sync.changed();
        data.changed();
        settleTab();
        EXPECT_EQ(tab.findChild<QWidget *>(QStringLiteral("profile-group-security")), security.data());
        EXPECT_EQ(textOf(tab, "profile-sync"), "Sync is off");
        shootTab(tab, "account");
        tab.findChild<QAbstractButton *>(QStringLiteral("profile-account"))->click();
        tab.findChild<mobile::ValueRow *>(QStringLiteral("profile-group-security"))->tile()->click();
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].kind, appdata::ProfileRow::Kind::account);
        EXPECT_EQ(opened[1], (appdata::ProfileRow{appdata::ProfileRow::Kind::group, appdata::SettingsGroup::security}));
    }
    mobile::accountpage::profilePages().provide(std::move(before));
}

TEST(ProfileTab, CompactInTheTabletSheet)
{
    vault::AppData data;
    auto core = std::make_shared<StillCore>();
    core->linked = true;
    core->email = "mira@example.com";
    vault::SyncService sync(data, core);
    testing_support::awaitTask(sync.refreshAccount());
    TabVault vault(data, sync);
    std::vector<appdata::ProfileRow> asked;
    const auto sheetShows = [&](const appdata::ProfileRow &row) {
        asked.push_back(row);
        return row.kind != appdata::ProfileRow::Kind::feedback;
    };
    ProfileTab tab(vault, QStringLiteral("en"), sheetShows, appdata::ProfileRow{appdata::ProfileRow::Kind::account});
    tab.resize(340, 760);
    tab.show();
    settleTab();
    EXPECT_TRUE(tab.compact());
    auto *avatar = tab.findChild<QWidget *>(QStringLiteral("profile-avatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->width(), 44) << "the compact card's avatar";
    shootTab(tab, "compact-account");
    tab.open({appdata::ProfileRow::Kind::group, appdata::SettingsGroup::security});
    settleTab();
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("profile-group-security-selected")));
    EXPECT_EQ(*tab.shown(), (appdata::ProfileRow{appdata::ProfileRow::Kind::group, appdata::SettingsGroup::security}));
    shootTab(tab, "compact-security");
    tab.open({appdata::ProfileRow::Kind::feedback});
    EXPECT_EQ(tab.shown()->kind, appdata::ProfileRow::Kind::group) << "a row the sheet does not show moves no mark";
    EXPECT_EQ(asked.size(), 2u);
}

TEST(ProfileTab, OneLineFittingOfLongAddresses)
{
    QFont font(QStringLiteral("Inter"));
    int size = 0;
    // Fits as it is.
    EXPECT_EQ(fitOneLine(QStringLiteral("mira@example.com"), font, 19, 16, 400, &size), "mira@example.com");
    EXPECT_EQ(size, 19);
    // Too long even at the smallest size: the local part's start, "…" and the whole domain.
    const QString longOne = QStringLiteral("a.very.long.name.for.an.address@example.com");
    const QString fitted = fitOneLine(longOne, font, 19, 16, 220, &size);
    EXPECT_EQ(size, 16);
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("\u2026@example.com"))) << fitted.toStdString();
    EXPECT_TRUE(fitted.startsWith(QStringLiteral("a.very"))) << fitted.toStdString();
    font.setPixelSize(16);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(fitted), 220);
    // An "@" first or second is cut at the end only (by the painter), not in the middle.
    const QString early = QStringLiteral("a@") + QString(60, QLatin1Char('x')) + QStringLiteral(".com");
    EXPECT_EQ(fitOneLine(early, font, 19, 16, 120), early);
    // A domain too long for any local part keeps the text as it is.
    const QString domain = QStringLiteral("ab@") + QString(80, QLatin1Char('d')) + QStringLiteral(".com");
    EXPECT_EQ(fitOneLine(domain, font, 19, 16, 120), domain);
}

// What the sign-out tells its flow: heard, not heard, or nothing to end when not linked.
TEST(SyncSignOut, HeardOnlyWhenTheServerTookIt)
{
    vault::AppData data;
    auto core = std::make_shared<StillCore>();
    vault::SyncService sync(data, core);
    EXPECT_TRUE(testing_support::awaitTask(sync.signOut())) << "not linked: nothing to end";
    EXPECT_EQ(core->logouts, 0);
    core->linked = true;
    EXPECT_TRUE(testing_support::awaitTask(sync.signOut()));
    core->logoutFails = true;
    EXPECT_FALSE(testing_support::awaitTask(sync.signOut()));
    EXPECT_EQ(core->logouts, 2);
}

} // namespace profile_tab_test
