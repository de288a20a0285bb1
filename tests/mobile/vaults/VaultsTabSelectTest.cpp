// The phone vaults tab over a vault kept by the real libzelvik.so: the servers section's "Select"
// follows the number of servers in scope, starts the servers page's selection, whose bar moves
// the picked servers (kept by the core) and whose "Done" leaves it; the drawer's panel closes by
// a drag or a fling on it. Screenshots dark and light.

#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/PhoneDrawer.h"
#include "mobile/vaults/VaultBar.h"
#include "mobile/vaults/VaultsTab.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/mobile/forms/PagesHarness.h"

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

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    Harness harness;
    mobile::PhoneShell *phone = nullptr;
};

} // namespace

TEST_F(VaultsTabSelect, SelectFollowsTheServersInScopeStartsTheSelectionAndItsBarMovesThroughTheCore)
{
    ASSERT_TRUE(harness.find<mobile::vaults::VaultBar>(QStringLiteral("vaults-bar")));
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
