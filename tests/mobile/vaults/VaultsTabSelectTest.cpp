// The phone vaults tab over a vault kept by the real libzelvik.so: the servers section's "Select"
// follows the number of servers in scope, starts the servers page's selection, whose bar moves
// the picked servers (kept by the core) and whose "Done" leaves it; drags and flings on the
// drawer's panel and its rows, by synthetic mouse events on their own clock. Screenshots dark and
// light.

#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/PhoneDrawer.h"
#include "mobile/vaults/VaultBar.h"
#include "mobile/vaults/VaultsTab.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/mobile/forms/PagesHarness.h"
#include "tests/mobile/vaults/LentVaultsPages.h"
#include "tests/support/KeptPoint.h"

#include <QMouseEvent>

using pages_test::Harness;

namespace {

class VaultsTabSelect : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        kit::Motion::setReduced(true);
        mobile::hosts::ServersHooks::instance() = mobile::hosts::ServersHooks{};
        {
            auto first = open();
            auto group = std::make_shared<vault::HostGroup>();
            group->label = QStringLiteral("Production");
            first->data.groups.push_back(group);
            first->data.hosts.push_back(makeHost("web-1", "10.0.0.11"));
            first->data.changed();
            ASSERT_TRUE(write(first->data));
        }
        model = open();
        ASSERT_EQ(model->data.hosts.size(), 1u);
        controller = std::make_unique<app::AppController>(model->data);
        controller->setSessionCore(std::make_shared<FakeCore>());
        controller->setControllerCore(std::make_shared<FakeControllerCore>());
        harness.openWindow();
        // The drawer's sections beyond the servers lead to pages lent by the shell's areas.
        mobile::vaults::vaultsPages().provide<vaults_test::LentVaultsPages>();
        mobile::PhoneShell::Pages pages;
        pages.vaults = [this](mobile::PhoneShell &shell) -> QWidget * {
            return new mobile::vaults::VaultsTab(mobile::vaults::PhoneVaults::of(*controller, shell));
        };
        harness.window.hide();
        phone = new mobile::PhoneShell(*controller, pages, &harness.window);
        phone->setGeometry(harness.window.rect());
        harness.navigator->hide();
        harness.window.show();
        harness.settle();
    }
    void TearDown() override
    {
        delete phone;
        harness.navigator->show();
        harness.closeWindow();
        if (model) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !model->store.busy(); }, 30000));
        }
        controller.reset();
        model.reset();
        mobile::hosts::ServersHooks::instance() = mobile::hosts::ServersHooks{};
        kit::Motion::setReduced(false);
        RealVault::TearDown();
    }
    static std::shared_ptr<vault::Host> makeHost(const char *label, const char *address)
    {
        auto host = std::make_shared<vault::Host>();
        host->label = QString::fromUtf8(label);
        host->address = QString::fromUtf8(address);
        host->createdAt = QDateTime::currentDateTimeUtc();
        return host;
    }
    std::shared_ptr<vault::Host> host(const QString &label) const
    {
        for (const auto &h : model->data.hosts)
            if (h->label == label) return h;
        return nullptr;
    }
    mobile::hosts::ServersPage *serversPage() const
    {
        return harness.find<mobile::hosts::ServersPage>(QStringLiteral("vaults-servers"));
    }
    mobile::vaults::PhoneDrawer &drawer() const
    {
        return mobile::vaults::PhoneVaults::of(*controller, *phone).drawer();
    }
    void chooseInSheet(const QString &key)
    {
        for (auto *sheet : harness.window.findChildren<mobile::ActionSheet *>())
            if (sheet->isVisibleTo(&harness.window))
                for (mobile::ActionSheetRow *row : sheet->rows())
                    if (row->action().key == key) {
                        // Not the harness's settling: it would delete the sheet before its answer.
                        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                        return;
                    }
        FAIL() << "no sheet entry " << key.toStdString();
    }

    // A move of a finger: by how much, and how long after the one before on the events' clock.
    struct Step {
        QPoint by;
        int ms;
    };
    // A finger on `on` (which, as the press's grabber, gets every event): down at `from`, then
    // each step, and up where it stopped.
    void finger(QWidget *on, QPoint from, const std::vector<Step> &steps)
    {
        QPoint at = on->mapToGlobal(from);
        const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(on->mapFromGlobal(at)), QPointF(at), button, buttons, Qt::NoModifier);
            event.setTimestamp(clockMs);
            QApplication::sendEvent(on, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        for (const Step &step : steps) {
            clockMs += ulong(step.ms);
            at += step.by;
            send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        }
        clockMs += 10;
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        harness.settle();
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    ulong clockMs = 1000000;
    Harness harness;
    testing_support::KeptPoint<mobile::vaults::VaultsPages> keptPages{mobile::vaults::vaultsPages()};
    mobile::PhoneShell *phone = nullptr;
};

} // namespace

TEST_F(VaultsTabSelect, SelectFollowsTheServersInScopeStartsTheSelectionAndItsBarMovesThroughTheCore)
{
    auto *vaultBar = harness.find<mobile::vaults::VaultBar>(QStringLiteral("vaults-bar"));
    ASSERT_TRUE(vaultBar);
    // The page's own "+" lies in the vault bar as a round button, the page's same widget.
    auto *add = harness.find<mobile::BarButton>(QStringLiteral("servers-add"));
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->round());
    EXPECT_TRUE(vaultBar->isAncestorOf(add));
    EXPECT_EQ(add->size(), QSize(44, 44));
    auto *page = serversPage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(harness.shows(QStringLiteral("vaults-select"))) << "one server: nothing to select among";

    // A second server appears in the bar's "Select" without remaking the page under it.
    model->data.hosts.push_back(makeHost("web-2", "10.0.0.12"));
    model->data.changed();
    harness.settle();
    ASSERT_TRUE(harness.shows(QStringLiteral("vaults-select")));
    EXPECT_EQ(serversPage(), page);
    EXPECT_EQ(harness.find(QStringLiteral("vaults-select"))->accessibleName(), QStringLiteral("Select"));
    harness.shootBoth(QStringLiteral("phone-vaults-select"));

    harness.tap(QStringLiteral("vaults-select"));
    ASSERT_TRUE(page->selecting());
    EXPECT_TRUE(harness.shows(QStringLiteral("selection-done")));
    EXPECT_FALSE(harness.shows(QStringLiteral("servers-add")));
    harness.tap(QStringLiteral("host-") + host(QStringLiteral("web-1"))->id);
    harness.tap(QStringLiteral("host-") + host(QStringLiteral("web-2"))->id);
    EXPECT_EQ(page->selected().size(), 2);
    auto *count = harness.find<mobile::TextBlock>(QStringLiteral("selection-count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("2 selected"));
    // The bar's end takes "Done" and "Select" whole, inside the screen.
    for (const char *key : {"selection-done", "vaults-select"}) {
        QWidget *w = harness.find(QString::fromLatin1(key));
        ASSERT_TRUE(w) << key;
        const QRect inWindow(w->mapTo(&harness.window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(harness.window.rect().contains(inWindow)) << key;
        EXPECT_GE(w->width(), w->sizeHint().width()) << key;
    }
    harness.shootBoth(QStringLiteral("phone-vaults-selecting"));

    // "Done" leaves the selection and forgets it; "Select" starts afresh.
    harness.tap(QStringLiteral("selection-done"));
    EXPECT_FALSE(page->selecting());
    EXPECT_TRUE(page->selected().isEmpty());
    EXPECT_FALSE(harness.shows(QStringLiteral("selection-count")));
    EXPECT_TRUE(harness.shows(QStringLiteral("servers-add")));

    // The bar's move takes both into a group and leaves the selection; the core keeps the move.
    harness.tap(QStringLiteral("vaults-select"));
    harness.tap(QStringLiteral("host-") + host(QStringLiteral("web-1"))->id);
    harness.tap(QStringLiteral("host-") + host(QStringLiteral("web-2"))->id);
    harness.tap(QStringLiteral("selection-move"));
    const QString groupId = model->data.groups.front()->id;
    chooseInSheet(QStringLiteral("move-to-") + groupId);
    ASSERT_TRUE(testing_support::spinUntil([&] { return !page->selecting(); }));
    ASSERT_TRUE(write(model->data));
    auto reread = open();
    ASSERT_EQ(reread->data.hosts.size(), 2u);
    for (const auto &h : reread->data.hosts) EXPECT_EQ(h->groupId, groupId) << h->label.toStdString();

    // Back to one server in scope: "Select" goes; other sections never have it.
    model->data.hosts.pop_back();
    model->data.changed();
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("vaults-select")));
    model->data.hosts.push_back(makeHost("web-3", "10.0.0.13"));
    model->data.changed();
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("vaults-select")));
    mobile::vaults::PhoneVaults::of(*controller, *phone).setSection(::vaults::PhoneSection::keys);
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("vaults-select")));
}

TEST_F(VaultsTabSelect, DragsAndFlingsOnTheDrawersPanelMoveItAndLeaveItsRowsUntapped)
{
    using ::vaults::PhoneSection;
    auto &vaults = mobile::vaults::PhoneVaults::of(*controller, *phone);
    const auto steps = [](int n, QPoint by, int ms) { return std::vector<Step>(size_t(n), Step{by, ms}); };
    const auto then = [](std::vector<Step> a, const std::vector<Step> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char *what;
        const char *on; // a row of the drawer, or the panel itself
        std::vector<Step> moves;
        bool staysOpen;
    };
    // The panel is 300 wide: 120 to the left leaves t at 0.6, 150 at 0.5. 6 px in 100 ms is
    // 60 px/s, 10 px in 10 ms is 1000 px/s.
    const std::vector<Case> cases = {
        {"slow to 0.6 on a row", "menu-keys", steps(20, {-6, 0}, 100), true},
        {"slow to 0.5 on a row", "menu-keys", steps(25, {-6, 0}, 100), false},
        {"slow to 0.5 on the panel", "menu-panel", steps(25, {-6, 0}, 100), false},
        {"a short fling left", "menu-keys", steps(4, {-10, 0}, 10), false},
        {"to 0.3, then a fling right", "menu-keys", then(steps(35, {-6, 0}, 100), steps(2, {10, 0}, 10)), true},
        {"up and down the list", "menu-keys", steps(10, {1, 12}, 100), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vaults.setSection(PhoneSection::servers);
        drawer().open();
        harness.settle();
        ASSERT_DOUBLE_EQ(drawer().motion().t, 1.0);
        ASSERT_DOUBLE_EQ(drawer().motion().panelWidth, 300.0);
        QWidget *on = QLatin1String(c.on) == QLatin1String("menu-panel") ? drawer().panel()
                                                                         : harness.find(QString::fromLatin1(c.on));
        ASSERT_TRUE(on);
        finger(on, on->rect().center(), c.moves);
        EXPECT_FALSE(drawer().motion().dragging);
        EXPECT_DOUBLE_EQ(drawer().motion().t, c.staysOpen ? 1.0 : 0.0);
        EXPECT_EQ(drawer().isVisible(), c.staysOpen);
        EXPECT_EQ(vaults.section(), PhoneSection::servers) << "the row under the finger was not tapped";
        drawer().close();
        harness.settle();
    }

    // A tap on a row still leads where it says.
    drawer().open();
    harness.settle();
    harness.tap(QStringLiteral("menu-keys"));
    EXPECT_EQ(vaults.section(), PhoneSection::keys);
    EXPECT_DOUBLE_EQ(drawer().motion().t, 0.0);
}
