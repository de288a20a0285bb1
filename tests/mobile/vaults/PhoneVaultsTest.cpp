// The phone's trash and conflicts pages: the trash's rows, sheet, swipe and question; a member's
// rows without actions; the conflicts page's empty view, a failed read with "Try again" and a
// pair's rows held while its choice runs; screenshots dark and light.

#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/VaultPart.h"
#include "core_api/CoreErrors.h"
#include "data/teams/TeamService.h"
#include "data/vault/AppData.h"
#include "data/vault/ConflictsSource.h"
#include "data/vault/Host.h"
#include "data/vault/SshKey.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/ConflictsPage.h"
#include "mobile/vaults/PhoneDrawer.h"
#include "mobile/vaults/PhoneLines.h"
#include "mobile/vaults/TrashPhonePage.h"
#include "mobile/vaults/VaultBar.h"
#include "mobile/vaults/VaultSelector.h"
#include "mobile/vaults/VaultsTab.h"
#include "tests/mobile/forms/PagesHarness.h"
#include "tests/mobile/hosts/ServersPointsDoubles.h"
#include "tests/mobile/vaults/LentVaultsPages.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/StubSyncCore.h"

#include "data/vault/SyncService.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimeZone>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

using pages_test::Harness;
using testing_support::spinUntil;
using namespace std::chrono_literals;

namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());

class Latch final : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class PhoneVaults : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        data.setDeviceClock([] { return kNow; });
        data.setTimeZone(QTimeZone::utc());
        data.setClockOffset(0ms);
        controller = std::make_unique<app::AppController>(data);
        saved = vault::ConflictsSource::current();
        auto &source = vault::ConflictsSource::current();
        source.pairs = [this]() -> QCoro::Task<std::vector<wire::ConflictPairItem>> {
            if (readFails) throw core::CoreError("0|the vault is locked");
            co_return std::vector<wire::ConflictPairItem>(pairs);
        };
        source.duplicates = [this]() -> QCoro::Task<std::vector<wire::DuplicateItem>> {
            co_return std::vector<wire::DuplicateItem>(duplicates);
        };
        source.resolve = [this](std::string id, std::string choice) -> QCoro::Task<void> {
            made.push_back(id + ":" + choice);
            if (latch.closed) co_await qCoro(&latch, &Latch::opened);
            pairs.clear();
        };
        harness.openWindow();
    }
    void TearDown() override
    {
        harness.closeWindow();
        controller.reset();
        vault::ConflictsSource::current() = saved;
        kit::Motion::setReduced(false);
    }
    // Taps a sheet's row and lets the loop run in its own order: the sheet's answer is queued
    // before the sheet's deletion, which the harness's settling would send first.
    void tapSheet(const QString &key)
    {
        QWidget *row = harness.find(key);
        ASSERT_TRUE(row) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }
    void fillTrash()
    {
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("orchard-web");
        host->trashedAt = kNow.addSecs(-7200);
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("team deploy key");
        key->vaultId = QStringLiteral("team-1");
        key->trashedAt = kNow.addDays(-29);
        data.trashedHosts = {host};
        data.trashedKeys = {key};
        data.setVaults({vault::VaultRef{QStringLiteral("team-1"), QStringLiteral("team_default"),
                                        QStringLiteral("Team"), QStringLiteral("Member")}});
    }
    void fillConflicts()
    {
        wire::ConflictPairItem pair;
        pair.id = "c1";
        pair.mine.json = nlohmann::json({{"label", "orchard-web"}, {"address", "10.0.0.5"}, {"port", 22}}).dump();
        pair.mine.thisDevice = true;
        pair.other.json =
            nlohmann::json({{"label", "orchard-web (desk)"}, {"address", "10.0.0.6"}, {"port", 22}}).dump();
        pair.other.deviceName = "desk";
        pairs = {pair};
        wire::DuplicateItem duplicate;
        duplicate.firstId = "h1";
        duplicate.secondId = "h2";
        duplicate.address = "twin.example";
        duplicate.port = 22;
        duplicate.firstJson = nlohmann::json({{"label", "twin"}}).dump();
        duplicate.secondJson = nlohmann::json({{"label", "twin copy"}}).dump();
        duplicates = {duplicate};
    }

    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    vault::ConflictsSource saved;
    std::vector<wire::ConflictPairItem> pairs;
    std::vector<wire::DuplicateItem> duplicates;
    std::vector<std::string> made;
    bool readFails = false;
    Latch latch;
    Harness harness;

    // A phone shell filling the harness's window with the real vaults tab, over the other pages
    // given; the harness's own navigator hides until the shell goes.
    mobile::PhoneShell *openPhone(mobile::PhoneShell::Pages pages)
    {
        pages.vaults = [this](mobile::PhoneShell &shell) -> QWidget * {
            return new mobile::vaults::VaultsTab(mobile::vaults::PhoneVaults::of(*controller, shell));
        };
        harness.window.hide();
        auto *phone = new mobile::PhoneShell(*controller, std::move(pages), &harness.window);
        phone->setGeometry(harness.window.rect());
        harness.navigator->hide();
        harness.window.show();
        harness.settle();
        return phone;
    }
};

} // namespace

TEST_F(PhoneVaults, TheTrashRowsTakeTheSheetAndTheSwipeAndAMembersRowsNeither)
{
    harness.push(new mobile::vaults::TrashPhonePage(*controller));
    EXPECT_TRUE(harness.shows(QStringLiteral("trash-empty")));
    // Only the empty view: the list's section, whose footer says the note again, stays hidden.
    EXPECT_FALSE(harness.shows(QStringLiteral("trash-list")));
    harness.shootBoth(QStringLiteral("phone-trash-empty"));
    fillTrash();
    data.changed();
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("trash-empty")));
    auto *member = harness.find<mobile::vaults::PhoneItemRow>(QStringLiteral("trash-team deploy key"));
    ASSERT_TRUE(member);
    EXPECT_EQ(member->subtitle(), QStringLiteral("Key \u00b7 1 day"));
    EXPECT_EQ(member->accessibleName(), QStringLiteral("team deploy key"));
    EXPECT_EQ(member->accessibleDescription(), member->subtitle());
    EXPECT_FALSE(member->isEnabled()) << "no tap on a row the user may not change";
    auto *swipe = harness.find<mobile::SwipeRow>(QStringLiteral("trash-orchard-web"));
    ASSERT_TRUE(swipe);
    EXPECT_EQ(swipe->actionButtons().size(), 2u);
    harness.shootBoth(QStringLiteral("phone-trash"));

    // A tap opens the sheet of the two actions; the swipe's Restore puts the server back.
    swipe->findChild<mobile::vaults::PhoneItemRow *>()->click();
    ASSERT_TRUE(spinUntil([&] { return harness.shows(QStringLiteral("trash-purge-orchard-web")); }));
    harness.shootBoth(QStringLiteral("phone-trash-sheet"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &harness.window, &escape);
    harness.settle();
    static_cast<QAbstractButton *>(swipe->actionButtons()[1])->click();
    ASSERT_TRUE(spinUntil([&] { return data.trashedHosts.empty(); }));
    EXPECT_EQ(data.hosts.size(), 1u);
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("trash-orchard-web")));
}

// A trash row swiped open stays while the vault changes (a sync, another device); the list
// follows once it shuts. When its item went meanwhile, its actions do nothing and the row goes.
TEST_F(PhoneVaults, ATrashRowSwipedOpenStaysWhileTheVaultChanges)
{
    harness.push(new mobile::vaults::TrashPhonePage(*controller));
    fillTrash();
    data.changed();
    harness.settle();
    const auto swipeOpen = [&]() -> QPointer<mobile::SwipeRow> {
        auto *row = harness.find<mobile::SwipeRow>(QStringLiteral("trash-orchard-web"));
        if (!row) return nullptr;
        row->dragStart();
        row->dragUpdate(-200);
        row->dragEnd(0);
        harness.settle();
        return row;
    };
    QPointer<mobile::SwipeRow> row = swipeOpen();
    ASSERT_TRUE(row);
    ASSERT_GT(row->value(), 0);
    auto other = std::make_shared<vault::Host>();
    other->label = QStringLiteral("quince-db");
    other->trashedAt = kNow.addSecs(-60);
    data.trashedHosts.push_back(other);
    data.changed();
    harness.settle();
    ASSERT_TRUE(row) << "the open row was rebuilt away";
    EXPECT_GT(row->value(), 0);
    EXPECT_FALSE(harness.shows(QStringLiteral("trash-quince-db")));
    // Its Restore works, and the list then shows the change.
    static_cast<QAbstractButton *>(row->actionButtons()[1])->click();
    harness.settle();
    EXPECT_EQ(data.hosts.size(), 1u);
    EXPECT_FALSE(harness.shows(QStringLiteral("trash-orchard-web")));
    EXPECT_TRUE(harness.shows(QStringLiteral("trash-quince-db")));

    // Purged on another device while open: Restore brings nothing back, the row goes on shutting.
    data.hosts.clear();
    data.trashedHosts = {other};
    data.changed();
    harness.settle();
    row = harness.find<mobile::SwipeRow>(QStringLiteral("trash-quince-db"));
    ASSERT_TRUE(row);
    row->dragStart();
    row->dragUpdate(-200);
    row->dragEnd(0);
    harness.settle();
    data.trashedHosts.clear();
    data.changed();
    harness.settle();
    ASSERT_TRUE(row) << "the open row was rebuilt away";
    static_cast<QAbstractButton *>(row->actionButtons()[1])->click();
    harness.settle();
    EXPECT_TRUE(data.hosts.empty()) << "a purged server came back";
    EXPECT_FALSE(row);
    EXPECT_FALSE(harness.shows(QStringLiteral("trash-quince-db")));
}

TEST_F(PhoneVaults, TheConflictsPageShowsAFailedReadThenThePairsAndHoldsAPairWhileItsChoiceRuns)
{
    fillConflicts();
    readFails = true;
    auto *page = new mobile::vaults::ConflictsPage(*controller);
    harness.push(page);
    ASSERT_TRUE(spinUntil([&] { return harness.shows(QStringLiteral("conflicts-load-error")); }));
    readFails = false;
    harness.tap(QStringLiteral("conflicts-retry"));
    ASSERT_TRUE(spinUntil([&] { return harness.shows(QStringLiteral("conflict-c1")); }));
    EXPECT_TRUE(harness.shows(QStringLiteral("duplicate-h2")));
    // Both buttons are at least 44 by 44, and Merge keeps its text's width beside the row.
    QWidget *merge = harness.find(QStringLiteral("merge-h2"));
    QWidget *notSame = harness.find(QStringLiteral("not-same-h2"));
    ASSERT_TRUE(merge && notSame);
    EXPECT_GE(merge->width(), merge->sizeHint().width());
    for (QWidget *button : {merge, notSame}) {
        EXPECT_GE(button->width(), 44) << button->objectName().toStdString();
        EXPECT_GE(button->height(), 44) << button->objectName().toStdString();
    }
    harness.shootBoth(QStringLiteral("phone-conflicts"));
    latch.closed = true;
    harness.tap(QStringLiteral("keep-this-c1"));
    ASSERT_EQ(made, std::vector<std::string>{"c1:this"});
    harness.tap(QStringLiteral("keep-other-c1"));
    EXPECT_EQ(made.size(), 1u) << "the pair takes no second choice while the first runs";
    latch.open();
    ASSERT_TRUE(spinUntil([&] { return !harness.shows(QStringLiteral("conflict-c1")); }));
    EXPECT_TRUE(std::find(harness.haptics.begin(), harness.haptics.end(), mobile::HapticKind::success) !=
                harness.haptics.end());
    EXPECT_FALSE(harness.shows(QStringLiteral("conflicts-empty"))) << "the duplicate is still there";
}

TEST_F(PhoneVaults, AChangeToAnotherConflictKeepsASection)
{
    fillConflicts();
    wire::ConflictPairItem second = pairs.front();
    second.id = "c2";
    pairs.push_back(second);
    // A choice settles only its own pair.
    vault::ConflictsSource::current().resolve = [this](std::string id, std::string choice) -> QCoro::Task<void> {
        made.push_back(id + ":" + choice);
        if (latch.closed) co_await qCoro(&latch, &Latch::opened);
        std::erase_if(pairs, [&](const wire::ConflictPairItem &pair) { return pair.id == id; });
    };
    harness.push(new mobile::vaults::ConflictsPage(*controller));
    ASSERT_TRUE(spinUntil([&] { return harness.shows(QStringLiteral("conflict-c2")); }));
    const QPointer<QWidget> kept = harness.find(QStringLiteral("conflict-c2"));
    ASSERT_TRUE(kept);
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another pair's choice starts",
         [&] {
             latch.closed = true;
             harness.tap(QStringLiteral("keep-this-c1"));
             ASSERT_EQ(made, std::vector<std::string>{"c1:this"});
         }},
        {"another pair is settled and the list read again",
         [&] {
             latch.closed = false;
             latch.open();
             ASSERT_TRUE(spinUntil([&] { return !harness.shows(QStringLiteral("conflict-c1")); }));
         }},
    };
    for (const auto &c : cases) {
        c.change();
        EXPECT_EQ(harness.find(QStringLiteral("conflict-c2")), kept.data()) << c.name;
    }
    harness.tap(QStringLiteral("keep-other-c2"));
    ASSERT_TRUE(spinUntil([&] { return !harness.shows(QStringLiteral("conflict-c2")); }));
    EXPECT_EQ(made.back(), "c2:other") << "the kept section still acts";
}

TEST_F(PhoneVaults, NothingToSettleShowsTheEmptyView)
{
    harness.push(new mobile::vaults::ConflictsPage(*controller));
    ASSERT_TRUE(spinUntil([&] { return harness.shows(QStringLiteral("conflicts-empty")); }));
    harness.shootBoth(QStringLiteral("phone-conflicts-empty"));
}

#include "PhoneVaultsTest.moc"

TEST_F(PhoneVaults, TheScopeButtonOpensTheSheetWithoutManageAndAChoiceSetsTheScope)
{
    data.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")},
         vault::VaultRef{QStringLiteral("b"), QStringLiteral("shared"), QStringLiteral("beta"),
                         QStringLiteral("Member")},
         vault::VaultRef{QStringLiteral("a"), QStringLiteral("shared"), QStringLiteral("Alpha"),
                         QStringLiteral("Owner")}});
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("scope-page"));
    auto *button = new mobile::vaults::VaultScopeButton(*controller, page);
    button->move(16, 60);
    button->resize(button->sizeHint());
    harness.push(page);
    EXPECT_EQ(button->label(), QStringLiteral("All vaults"));
    EXPECT_FALSE(button->active());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Choose a vault: All vaults"));

    harness.tap(QStringLiteral("vault-switcher"));
    harness.settle();
    EXPECT_EQ(harness.haptics.back(), mobile::HapticKind::select);
    EXPECT_EQ(harness.titles(QStringLiteral("vault-choice-")),
              (QStringList{"vault-choice-all", "vault-choice-personal", "vault-choice-team", "vault-choice-shared-a",
                           "vault-choice-shared-b"}));
    EXPECT_FALSE(harness.shows(QStringLiteral("vault-manage"))) << "the header button's sheet manages nothing";
    harness.shootBoth(QStringLiteral("phone-vault-sheet"));
    tapSheet(QStringLiteral("vault-choice-shared-b"));
    ASSERT_TRUE(spinUntil([&] { return data.scopeKey().has_value(); }, 3000));
    EXPECT_EQ(data.scopeKey(), QStringLiteral("b"));
    EXPECT_EQ(button->label(), QStringLiteral("beta"));
    EXPECT_TRUE(button->active());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Choose a vault: beta"));
    harness.shootBoth(QStringLiteral("phone-scope-button"));
}

TEST_F(PhoneVaults, TheSheetsTeamLineOpensTheTeamPageWhileNoTeamVaultIsListed)
{
    data.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")}});
    int teamPages = 0;
    auto before = mobile::hosts::teamPage().provide(std::make_unique<servers_test::CountedTeamPages>(teamPages));
    bool managed = false;
    auto sheet = mobile::vaults::showVaultMenuPhone(harness.root, *controller, [&] { managed = true; });
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("vault-manage")));
    tapSheet(QStringLiteral("vault-choice-team"));
    ASSERT_TRUE(spinUntil([&] { return teamPages > 0; }, 3000));
    EXPECT_EQ(teamPages, 1);
    EXPECT_FALSE(data.scopeKey());
    EXPECT_FALSE(managed);
    mobile::hosts::teamPage().provide(std::move(before));
}

TEST_F(PhoneVaults, TheSheetsTeamLineWaitsWhileTheTeamHasNotGivenAccess)
{
    // A linked account whose team has not let this member in yet: the team's overview says so.
    vault::AppData linkedData;
    linkedData.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")}});
    auto core = std::make_shared<testing_support::StubSyncCore>();
    app::AppController linked(linkedData, core);
    auto &team = app::vaultPart<teams::TeamService>(linked.lifetime(),
                                                    [&linked] { return new teams::TeamService(linked.sync()); });
    team.setReader([]() -> QCoro::Task<wire::TeamOverview> {
        wire::TeamOverview overview;
        overview.hasAccess = false;
        wire::TeamInfo info;
        info.name = "Acme";
        info.isOwner = false;
        overview.team = info;
        co_return overview;
    });
    testing_support::awaitTask(team.refresh());
    ASSERT_TRUE(team.overview());
    auto sheet = mobile::vaults::showVaultMenuPhone(harness.root, linked);
    harness.settle();
    auto *row = qobject_cast<mobile::ActionSheetRow *>(harness.find(QStringLiteral("vault-choice-team")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->action().note, QStringLiteral("Waiting for access"));
    tapSheet(QStringLiteral("vault-choice-all"));
    harness.settle();
}

TEST(PhoneDrawerMotion, DragFlingAndPanelWidths)
{
    using mobile::vaults::DrawerMotion;
    struct Release {
        double t;
        double velocity;
        bool opens;
    };
    const std::vector<Release> releases = {
        {0.6, 0, true},   {0.5, 0, false},   {0.1, 366, true},  {0.9, -366, false},
        {0.6, 365, true}, {0.4, 365, false}, {0.6, -365, true}, {1.0, -2000, false},
    };
    for (const Release &r : releases) {
        DrawerMotion motion;
        motion.dragStart();
        motion.t = r.t;
        EXPECT_EQ(motion.release(r.velocity), r.opens) << "t " << r.t << " at " << r.velocity << " px/s";
        EXPECT_FALSE(motion.dragging);
    }
    DrawerMotion motion;
    motion.panelWidth = 300;
    motion.dragStart();
    motion.dragBy(150);
    EXPECT_DOUBLE_EQ(motion.t, 0.5);
    motion.dragBy(600);
    EXPECT_DOUBLE_EQ(motion.t, 1.0) << "clamped";
    motion.dragBy(-900);
    EXPECT_DOUBLE_EQ(motion.t, 0.0);
    motion.t = 0.5;
    EXPECT_EQ(motion.timeTo(true), std::chrono::milliseconds(150));
    EXPECT_EQ(motion.timeTo(false), std::chrono::milliseconds(100));

    struct Width {
        double screen, inset, panel;
    };
    for (const Width &w : std::vector<Width>{{400, 0, 300}, {320, 0, 262.4}, {390, 0, 300}, {320, 20, 282.4}})
        EXPECT_NEAR(DrawerMotion::panelWidthFor(w.screen, w.inset), w.panel, 1e-9) << w.screen;
}

TEST_F(PhoneVaults, TheVaultsTabShowsTheBarAndTheDrawerLeadsToTheSections)
{
    data.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")},
         vault::VaultRef{QStringLiteral("s"), QStringLiteral("shared"), QStringLiteral("Ops"),
                         QStringLiteral("Owner")}});
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("orchard-web");
    host->address = QStringLiteral("10.0.0.5");
    data.hosts = {host};
    testing_support::KeptPoint<mobile::vaults::VaultsPages> kept{mobile::vaults::vaultsPages()};
    mobile::vaults::vaultsPages().provide<vaults_test::LentVaultsPages>();
    mobile::PhoneShell *phone = openPhone({});
    auto *bar = harness.find<mobile::vaults::VaultBar>(QStringLiteral("vaults-bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("Servers"));
    EXPECT_EQ(bar->subtitle(), QStringLiteral("All vaults"));
    EXPECT_TRUE(harness.shows(QStringLiteral("vaults-servers")));
    EXPECT_FALSE(harness.shows(QStringLiteral("vaults-sync"))) << "nothing to warn of";
    harness.shootBoth(QStringLiteral("phone-vaults-tab"));

    auto &vaults = mobile::vaults::PhoneVaults::of(*controller, *phone);
    const size_t before = harness.haptics.size();
    harness.tap(QStringLiteral("vaults-menu"));
    EXPECT_DOUBLE_EQ(vaults.drawer().motion().t, 1.0) << "reduced motion: at once";
    EXPECT_EQ(std::count(harness.haptics.begin() + long(before), harness.haptics.end(), mobile::HapticKind::select), 2)
        << "the button's and the opening's";
    auto *servers = harness.find<mobile::vaults::DrawerRow>(QStringLiteral("menu-servers"));
    ASSERT_TRUE(servers);
    EXPECT_TRUE(servers->selected());
    EXPECT_EQ(servers->count(), 1);
    EXPECT_TRUE(harness.shows(QStringLiteral("menu-trash")));
    EXPECT_TRUE(harness.shows(QStringLiteral("menu-connectionLog")));
    EXPECT_FALSE(harness.find<mobile::vaults::DrawerRow>(QStringLiteral("menu-connectionLog"))->selected())
        << "opened from the vaults tab";
    // Without an account the profile row asks to sign in, with no sync dot.
    auto *profileName = harness.find<mobile::TextBlock>(QStringLiteral("menu-profile-name"));
    ASSERT_TRUE(profileName);
    EXPECT_EQ(profileName->text(), QStringLiteral("Sign in"));
    EXPECT_FALSE(harness.shows(QStringLiteral("menu-profile-sync")));
    harness.shootBoth(QStringLiteral("phone-drawer"));

    const size_t opened = harness.haptics.size();
    vaults.drawer().open();
    EXPECT_EQ(harness.haptics.size(), opened) << "already open: no haptic";

    harness.tap(QStringLiteral("menu-keys"));
    EXPECT_DOUBLE_EQ(vaults.drawer().motion().t, 0.0);
    EXPECT_FALSE(vaults.drawer().isVisible());
    bar = harness.find<mobile::vaults::VaultBar>(QStringLiteral("vaults-bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("Keys"));
    EXPECT_TRUE(harness.shows(QStringLiteral("vaults-keys")));

    // The scope chosen elsewhere renames the bar.
    data.chooseScope(QStringLiteral("s"));
    harness.settle();
    bar = harness.find<mobile::vaults::VaultBar>(QStringLiteral("vaults-bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->subtitle(), QStringLiteral("Ops"));

    // A drag from the closed drawer, released past the middle, opens it.
    vaults.drawer().dragStart();
    vaults.drawer().dragBy(0.6 * vaults.drawer().motion().panelWidth);
    vaults.drawer().dragEnd(0);
    EXPECT_DOUBLE_EQ(vaults.drawer().motion().t, 1.0);
    harness.tap(QStringLiteral("menu-trash"));
    EXPECT_TRUE(harness.shows(QStringLiteral("trash-empty")));
    delete phone;
    harness.navigator->show();
}

// A vault change or a sync while the drawer is open brings its rows to the new counts in place.
TEST_F(PhoneVaults, AChangeWhileTheDrawerIsOpenKeepsItsRows)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("orchard-web");
    data.hosts = {host};
    mobile::PhoneShell *phone = openPhone({});
    harness.tap(QStringLiteral("vaults-menu"));
    const QPointer<mobile::vaults::DrawerRow> servers = harness.find<mobile::vaults::DrawerRow>(
        QStringLiteral("menu-servers"));
    const QPointer<QWidget> profile = harness.find(QStringLiteral("menu-profile"));
    ASSERT_TRUE(servers && profile);
    ASSERT_EQ(servers->count(), 1);
    const struct {
        const char *name;
        std::function<void()> change;
        int servers;
    } cases[] = {
        {"a server is added",
         [&] {
             auto another = std::make_shared<vault::Host>();
             another->label = QStringLiteral("orchard-db");
             data.hosts.push_back(another);
             data.changed();
         },
         2},
        {"a server is removed",
         [&] {
             data.hosts.pop_back();
             data.changed();
         },
         1},
    };
    for (const auto &c : cases) {
        c.change();
        harness.settle();
        EXPECT_EQ(harness.find<mobile::vaults::DrawerRow>(QStringLiteral("menu-servers")), servers.data()) << c.name;
        EXPECT_EQ(harness.find(QStringLiteral("menu-profile")), profile.data()) << c.name;
        ASSERT_TRUE(servers) << c.name;
        EXPECT_EQ(servers->count(), c.servers) << c.name;
    }
    delete phone;
    harness.navigator->show();
}

// Every sync pass changes the sync's state (syncing, then up to date): the servers page under
// the finger stays, with what was typed into its filter.
TEST_F(PhoneVaults, ASyncPassKeepsTheServersPageAndItsFilter)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("orchard-web");
    data.hosts = {host};
    mobile::PhoneShell *phone = openPhone({});
    const QPointer<QWidget> page = harness.find(QStringLiteral("vaults-servers"));
    ASSERT_TRUE(page);
    auto *filter = page->findChild<QLineEdit *>();
    ASSERT_TRUE(filter);
    filter->setText(QStringLiteral("orch"));
    auto &vaults = mobile::vaults::PhoneVaults::of(*controller, *phone);
    for (int pass = 0; pass < 2; ++pass) {
        Q_EMIT vaults.vault().sync().changed();
        harness.settle();
    }
    EXPECT_EQ(harness.find(QStringLiteral("vaults-servers")), page.data()) << "the page was made again";
    ASSERT_TRUE(page);
    EXPECT_EQ(filter->text(), QStringLiteral("orch"));
    EXPECT_FALSE(harness.shows(QStringLiteral("vaults-sync"))) << "nothing to warn of";
    delete phone;
    harness.navigator->show();
}

// The drawer lists an entry only where it leads to a page: the sections and the history and
// recordings once the shell's areas lend them, the team once its page is lent; Command history
// then opens the lent history page on the Connections tab.
TEST_F(PhoneVaults, TheDrawerListsOnlyTheEntriesThatLeadToAPage)
{
    testing_support::KeptPoint<mobile::vaults::VaultsPages> keptPages{mobile::vaults::vaultsPages()};
    testing_support::KeptPoint<mobile::vaults::TeamSection> keptTeam{mobile::vaults::teamSection()};
    testing_support::KeptPoint<mobile::vaults::WorkgroupsSection> keptWorkgroups{mobile::vaults::workgroupsSection()};
    const QStringList always{QStringLiteral("menu-servers"), QStringLiteral("menu-trash"),
                             QStringLiteral("menu-connectionLog"), QStringLiteral("menu-profile")};
    const QStringList lent{QStringLiteral("menu-keys"),           QStringLiteral("menu-commands"),
                           QStringLiteral("menu-tunnels"),        QStringLiteral("menu-fingerprints"),
                           QStringLiteral("menu-commandHistory"), QStringLiteral("menu-recordings")};
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "pages lent" : "no pages lent");
        if (given) mobile::vaults::vaultsPages().provide<vaults_test::LentVaultsPages>();
        mobile::PhoneShell::Pages pages;
        pages.connections = [](mobile::PhoneShell &) -> QWidget * {
            auto *sessions = new QLabel(QStringLiteral("sessions"));
            sessions->setObjectName(QStringLiteral("sessions"));
            return sessions;
        };
        mobile::PhoneShell *phone = openPhone(std::move(pages));
        harness.tap(QStringLiteral("vaults-menu"));
        for (const QString &key : always) EXPECT_TRUE(harness.shows(key)) << key.toStdString();
        for (const QString &key : lent) EXPECT_EQ(harness.shows(key), given) << key.toStdString();
        EXPECT_FALSE(harness.shows(QStringLiteral("menu-team"))) << "no team page is lent";
        EXPECT_FALSE(harness.shows(QStringLiteral("menu-workgroups"))) << "no workgroups page is lent";
        if (given) {
            harness.tap(QStringLiteral("menu-commandHistory"));
            harness.settle();
            EXPECT_EQ(phone->currentTab(), mobile::PhoneShell::connectionsTab);
            ASSERT_TRUE(phone->navigator(mobile::PhoneShell::connectionsTab)->top());
            EXPECT_EQ(phone->navigator(mobile::PhoneShell::connectionsTab)->top()->objectName(), "lent-history");
        }
        delete phone;
        harness.navigator->show();
    }
}
