// The phone group form writing through the real libzelvik.so into a real vault: a new group from
// its name, an untouched form leaving nothing, the login rules, the port and name refusals, a
// saved login replacing the group's own one, the auto-save that writes typed text when the sheet
// closes, and screenshots of the form in dark and light at phone size.

#include "PagesHarness.h"

#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "mobile/forms/ChainPage.h"
#include "mobile/forms/GroupForm.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/TextBlock.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/mobile/hosts/ServersPointsDoubles.h"

#include "mobile/kit/SheetHolds.h"
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>

using namespace mobile;
using namespace mobile::forms;

namespace {

class PhoneGroupForm : public real_vault_test::RealVault, public pages_test::Harness {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) {
            p.autoSave = true;
            p.groupFormMore = false;
        });
        {
            auto first = open();
            seed(first->data);
            ASSERT_TRUE(write(first->data));
        }
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        controller->setSessionCore(std::make_shared<FakeCore>());
        controller->setControllerCore(std::make_shared<FakeControllerCore>());
        Harness::openWindow();
    }
    void TearDown() override
    {
        Harness::closeWindow();
        if (model) (void)QTest::qWaitFor([this] { return !model->store.busy(); }, 30000);
        controller.reset();
        model.reset();
        RealVault::TearDown();
    }

    static void seed(vault::AppData &data)
    {
        auto ops = std::make_shared<vault::HostGroup>();
        ops->label = QStringLiteral("Ops");
        ops->environment = QStringLiteral("production");
        ops->ssh.port = 2200;
        data.groups.push_back(ops);
        auto own = std::make_shared<vault::Identity>();
        own->username = QStringLiteral("ops");
        own->password = QStringLiteral("s3cret-ops");
        data.identities.push_back(own);
        ops->ssh.identityId = own->id;
        auto admin = std::make_shared<vault::Identity>();
        admin->label = QStringLiteral("Admin");
        admin->username = QStringLiteral("root");
        admin->isVisible = true;
        data.identities.push_back(admin);
        auto web = std::make_shared<vault::Host>();
        web->label = QStringLiteral("web-1");
        web->address = QStringLiteral("10.0.0.5");
        web->groupId = ops->id;
        data.hosts.push_back(web);
        data.changed();
    }

    std::shared_ptr<vault::HostGroup> stored(const QString &label) const
    {
        for (const auto &g : model->data.groups)
            if (g->label == label) return g;
        return nullptr;
    }
    // What the core holds, read back into a fresh model.
    std::unique_ptr<real_vault_test::Model> reread()
    {
        EXPECT_TRUE(write(model->data));
        return open();
    }
    static std::shared_ptr<vault::HostGroup> groupIn(const real_vault_test::Model &m, const QString &label)
    {
        for (const auto &g : m.data.groups)
            if (g->label == label) return g;
        return nullptr;
    }
    GroupForm *show(std::shared_ptr<vault::HostGroup> group)
    {
        sheet = GroupForm::show(pages_test::Harness::root, *controller, std::move(group), std::nullopt);
        settle();
        return sheet->findChild<GroupForm *>();
    }
    void typeInto(const QString &key, const QString &text)
    {
        auto *row = find<FieldRow>(key);
        ASSERT_TRUE(row) << key.toStdString();
        row->field()->setFocus();
        row->field()->selectAll();
        if (text.isEmpty()) QTest::keyClick(row->field(), Qt::Key_Backspace);
        else QTest::keyClicks(row->field(), text);
        settle();
    }
    AlertBox *alert() const
    {
        for (AlertBox *a : window.findChildren<AlertBox *>())
            if (a->isVisibleTo(&window)) return a;
        return nullptr;
    }
    QString alertText() const
    {
        QStringList out;
        if (AlertBox *a = alert())
            for (auto *b : a->findChildren<TextBlock *>()) out << b->text();
        return out.join(u'|');
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    QPointer<FittedSheet> sheet;
    servers_test::ServersPointsKept kept;
};

TEST_F(PhoneGroupForm, ANewGroupIsWrittenFromItsNameAndAnUntouchedOneLeavesNothing)
{
    const size_t before = model->data.groups.size();
    GroupForm *form = show(nullptr);
    ASSERT_TRUE(form);
    EXPECT_TRUE(shows(QStringLiteral("group-cancel")));
    EXPECT_FALSE(shows(QStringLiteral("group-connect-all")));
    auto *name = find<FieldRow>(QStringLiteral("group-name"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->field()->hasFocus()) << "a new group's name takes the focus";
    pages_test::Harness::shootBoth(QStringLiteral("group-form-new"));
    tap(QStringLiteral("group-done"));
    EXPECT_TRUE(sheet.isNull() || sheet->isClosed());
    EXPECT_EQ(model->data.groups.size(), before) << "the blank group is dropped at once";

    // Name, blank user, password alone: an own login with the password only.
    form = show(nullptr);
    typeInto(QStringLiteral("group-name"), QStringLiteral("  Lab  "));
    typeInto(QStringLiteral("group-username"), QStringLiteral("   "));
    typeInto(QStringLiteral("group-password"), QStringLiteral("pw-lab"));
    tap(QStringLiteral("group-done"));
    const auto lab = stored(QStringLiteral("Lab"));
    ASSERT_TRUE(lab);
    const auto login = model->data.identity(lab->ssh.identityId);
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->isVisible);
    EXPECT_TRUE(login->username.isEmpty());
    const auto back = reread();
    const auto readLab = groupIn(*back, QStringLiteral("Lab"));
    ASSERT_TRUE(readLab) << "the group reached the vault";
    const auto readLogin = back->data.identity(readLab->ssh.identityId);
    ASSERT_TRUE(readLogin);
    EXPECT_EQ(real_vault_test::reveal(readLogin->password), std::optional<std::string>("pw-lab"));

    // A name and a blank user alone make no login.
    show(nullptr);
    typeInto(QStringLiteral("group-name"), QStringLiteral("Bare"));
    typeInto(QStringLiteral("group-username"), QStringLiteral("  "));
    tap(QStringLiteral("group-done"));
    ASSERT_TRUE(stored(QStringLiteral("Bare")));
    EXPECT_FALSE(stored(QStringLiteral("Bare"))->ssh.identityId);
}

TEST_F(PhoneGroupForm, PortAndNameAreRefusedAndCancelAsksBeforeDropping)
{
    struct Case {
        const char *name, *port;
        const char *alert;
    } cases[] = {
        {"Edge", "70000", "Port|From 1 to 65535"},
        {"Edge", "22x", "Port|From 1 to 65535"},
        {"", "22", "Name|Required"},
    };
    for (const auto &c : cases) {
        show(nullptr);
        typeInto(QStringLiteral("group-name"), QStringLiteral("x"));
        typeInto(QStringLiteral("group-name"), QString::fromLatin1(c.name));
        typeInto(QStringLiteral("group-port"), QString::fromLatin1(c.port));
        tap(QStringLiteral("group-done"));
        EXPECT_EQ(alertText(), QString::fromLatin1(c.alert));
        EXPECT_FALSE(sheet->isClosed());
        EXPECT_FALSE(stored(QStringLiteral("Edge")));
        alert()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alert(); }, 5000));
        // Cancel asks; "Discard" closes without writing.
        tap(QStringLiteral("group-cancel"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (ActionSheet *s : window.findChildren<ActionSheet *>())
                    if (s->isVisibleTo(&window)) return true;
                return false;
            },
            5000));
        bool asked = false;
        for (ActionSheet *s : window.findChildren<ActionSheet *>())
            if (s->isVisibleTo(&window)) {
                asked = true;
                for (ActionSheetRow *r : s->rows())
                    if (r->action().key == QLatin1String("discard-changes")) s->close(r->action().value);
            }
        EXPECT_TRUE(asked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || sheet->isClosed(); }, 5000));
        EXPECT_TRUE(sheet.isNull() || sheet->isClosed());
    }
}

TEST_F(PhoneGroupForm, ASavedLoginReplacesTheGroupsOwnLogin)
{
    const auto ops = stored(QStringLiteral("Ops"));
    const QString ownId = *ops->ssh.identityId;
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
    GroupForm *form = show(ops);
    ASSERT_TRUE(form);
    EXPECT_TRUE(shows(QStringLiteral("group-connect-all")));
    EXPECT_EQ(find<FieldRow>(QStringLiteral("group-username"))->field()->text(), QStringLiteral("ops"));
    tap(QStringLiteral("group-key"));
    std::shared_ptr<vault::Identity> admin;
    for (const auto &i : model->data.identities)
        if (i->isVisible) admin = i;
    tap(QStringLiteral("login-") + admin->id);
    EXPECT_TRUE(shows(QStringLiteral("group-saved-user")));
    EXPECT_FALSE(shows(QStringLiteral("group-username")));
    tap(QStringLiteral("group-done"));
    EXPECT_EQ(ops->ssh.identityId, admin->id);
    EXPECT_FALSE(model->data.identity(ownId)) << "the group's own hidden login is removed";
    const auto back = reread();
    EXPECT_EQ(groupIn(*back, QStringLiteral("Ops"))->ssh.identityId, admin->id);
    EXPECT_FALSE(back->data.identity(ownId));
}

TEST_F(PhoneGroupForm, TypedTextIsWrittenWhenTheSheetClosesBeforeTheAutoSave)
{
    const auto ops = stored(QStringLiteral("Ops"));
    GroupForm *form = show(ops);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->autoSaver());
    EXPECT_FALSE(shows(QStringLiteral("group-cancel"))) << "an auto-saving form has Done only";
    typeInto(QStringLiteral("group-name"), QStringLiteral("Operations"));
    // Closed at once, well before the 1.2 s of the auto-saver.
    sheet->close();
    settle();
    EXPECT_EQ(ops->label, QStringLiteral("Operations"));
    const auto back = reread();
    EXPECT_TRUE(groupIn(*back, QStringLiteral("Operations")));

    // The hidden sections, their pages and the summaries.
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.groupFormMore = true; });
    form = show(ops);
    for (const char *key : {"group-mosh", "group-keepalive", "group-agent", "group-jump", "group-proxy", "group-theme",
                            "group-startup", "group-env", "group-environment", "group-delete"})
        EXPECT_TRUE(shows(QString::fromLatin1(key))) << key;
    tap(QStringLiteral("group-mosh"));
    tap(QStringLiteral("mosh-on"));
    EXPECT_EQ(form->ssh().useMosh, true);
    EXPECT_TRUE(shows(QStringLiteral("group-mosh-command")));
    tap(QStringLiteral("group-jump"));
    ASSERT_TRUE(qobject_cast<ChainPage *>(sheet->navigator()->top()));
    EXPECT_EQ(titles(QStringLiteral("chain-add-")).size(), 1) << "a group's page offers its members";
    tap(QStringLiteral("chain-add-") + model->data.hosts.front()->id);
    sheet->navigator()->pop();
    settle();
    EXPECT_EQ(form->ssh().chainHostIds, QStringList{model->data.hosts.front()->id});
    pages_test::Harness::shootBoth(QStringLiteral("group-form-more"));
    QScrollBar *bar = form->scroll()->verticalScrollBar();
    bar->setValue(700);
    pages_test::Harness::shootBoth(QStringLiteral("group-form-more-middle"));
    bar->setValue(bar->maximum());
    pages_test::Harness::shootBoth(QStringLiteral("group-form-more-end"));
    bar->setValue(0);
    tap(QStringLiteral("group-done"));
    const auto again = reread();
    const auto readOps = groupIn(*again, QStringLiteral("Operations"));
    ASSERT_TRUE(readOps);
    EXPECT_EQ(readOps->ssh.useMosh, true);
    EXPECT_EQ(readOps->ssh.chainHostIds, QStringList{model->data.hosts.front()->id});
}

} // namespace

namespace {

TEST_F(PhoneGroupForm, ConnectToAllOpensATabPerServerAndDeleteKeepsTheServers)
{
    auto ops = stored(QStringLiteral("Operations"));
    if (!ops) ops = stored(QStringLiteral("Ops"));
    ASSERT_TRUE(ops);
    auto serial = std::make_shared<vault::Host>();
    serial->label = QStringLiteral("console");
    serial->protocol = vault::HostProtocol::serial;
    serial->groupId = ops->id;
    auto blank = std::make_shared<vault::Host>();
    blank->label = QStringLiteral("no address");
    blank->groupId = ops->id;
    model->data.hosts.push_back(serial);
    model->data.hosts.push_back(blank);
    std::vector<app::TerminalTab *> shown;
    hosts::terminalOpening().provide<servers_test::ShownTabs>(shown);
    GroupForm *form = show(ops);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->hosts().size(), 2u) << "servers with an address, and serial ones";
    const size_t before = controller->tabs().size();
    tap(QStringLiteral("group-connect-all"));
    EXPECT_EQ(controller->tabs().size(), before + 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), controller->tabs()[before].get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || sheet->isClosed(); }, 5000));
    hosts::terminalOpening().provide(nullptr);

    // Delete asks, then the group goes to the trash and its servers stay without it.
    show(ops);
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.groupFormMore = true; });
    form = sheet->findChild<GroupForm *>();
    form->rebuildNow();
    settle();
    tap(QStringLiteral("group-delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert() != nullptr; }, 5000));
    EXPECT_TRUE(alertText().contains(QStringLiteral("to the trash? Its servers stay")));
    auto *remove = find<QAbstractButton>(QStringLiteral("confirm-remove"));
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || sheet->isClosed(); }, 5000));
    EXPECT_FALSE(model->data.group(ops->id));
    EXPECT_FALSE(serial->groupId);
    const auto back = reread();
    EXPECT_FALSE(back->data.group(ops->id));
    EXPECT_EQ(back->data.trashedGroups.size(), 1u);
}

} // namespace

namespace {

TEST_F(PhoneGroupForm, AutoSaveWritesAndUndoTakesBackInTheUsersLanguage)
{
    controller->setLanguage(QStringLiteral("it"));
    const auto ops = stored(QStringLiteral("Ops"));
    GroupForm *form = show(ops);
    ASSERT_TRUE(form);
    EXPECT_EQ(find<TextBlock>(QStringLiteral("page-title")), nullptr) << "an auto-saving form has its own bar";
    bool italian = false;
    for (auto *b : form->findChildren<TextBlock *>())
        if (b->text() == QStringLiteral("Gruppo superiore")) italian = true;
    EXPECT_TRUE(italian) << "the rows read in the user's language";
    typeInto(QStringLiteral("group-name"), QStringLiteral("Ops EU"));
    typeInto(QStringLiteral("group-password"), QStringLiteral("changed-pw"));
    ASSERT_TRUE(form->autoSaver()->flush());
    EXPECT_EQ(ops->label, QStringLiteral("Ops EU"));
    ASSERT_TRUE(form->autoSaver()->canUndo());
    ASSERT_TRUE(form->autoSaver()->undo());
    settle();
    EXPECT_EQ(form->label(), QStringLiteral("Ops"));
    EXPECT_EQ(ops->label, QStringLiteral("Ops")) << "undo writes the earlier values back";
    const auto back = reread();
    const auto readOps = groupIn(*back, QStringLiteral("Ops"));
    ASSERT_TRUE(readOps);
    EXPECT_EQ(real_vault_test::reveal(back->data.identity(readOps->ssh.identityId)->password),
              std::optional<std::string>("s3cret-ops"));
    EXPECT_EQ(logs().find("changed-pw"), std::string::npos) << "a typed password is never logged";
}

} // namespace
