// The phone commands page: folders and their order, the search at the top and inside a folder,
// the folder page that leaves when its folder goes, the cards, the hold menu of a writable and
// of a read-only command, the removal to the trash; the command form's storing rules, its
// folder and default-servers choosers; a command run from its card on the test sshd through the
// real core; screenshots dark and light.

#include "mobile/snippets/CommandsPage.h"
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/snippets/service/MultiRun.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/ListChoices.h"
#include "data/vault/Snippet.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/snippets/CommandForm.h"
#include "mobile/snippets/MultiRunSheet.h"
#include "tests/mobile/forms/PagesHarness.h"
#include "tests/mobile/hosts/ServersPointsDoubles.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using mobile::snippets::CommandForm;
using mobile::snippets::CommandsPage;
using pages_test::Harness;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace commands_page_test {

class AcceptingAsker final : public app::ConnectAsker {
public:
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

class Commands : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        prefs(true, vault::ItemGroupBy::group, vault::ItemSort::nameAsc, vault::ItemView::tiles);
        harness.openWindow();
    }
    void TearDown() override
    {
        harness.closeWindow();
        prefs(true, vault::ItemGroupBy::group, vault::ItemSort::nameAsc, vault::ItemView::tiles);
    }
    static void prefs(bool autoSave, vault::ItemGroupBy groupBy, vault::ItemSort sort, vault::ItemView view)
    {
        appdata::DevicePrefs::shared().change([autoSave](appdata::DevicePrefs &p) { p.autoSave = autoSave; });
        vault::ListChoices::set(vault::ListKind::commands(), view, sort, groupBy);
    }
    std::shared_ptr<vault::Snippet> add(const QString &label, const QString &script,
                                        std::optional<QString> package = std::nullopt)
    {
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->label = label;
        snippet->script = script;
        snippet->package = std::move(package);
        data.snippets.push_back(snippet);
        return snippet;
    }
    std::shared_ptr<vault::Host> host(const QString &label, const QString &address,
                                      vault::HostProtocol protocol = vault::HostProtocol::ssh)
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = address;
        h->protocol = protocol;
        data.hosts.push_back(h);
        return h;
    }
    CommandsPage *open()
    {
        auto *page = new CommandsPage(*controller);
        harness.push(page);
        return page;
    }
    // A sheet's row: clicked without the harness's settling, whose deletions would come before
    // the sheet's answer.
    void tapSheet(const QString &key)
    {
        QWidget *row = harness.find(key);
        ASSERT_TRUE(row) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
        harness.settle();
    }
    CommandForm *form() const { return harness.find<CommandForm>(QStringLiteral("command-form")); }
    QStringList cards() const { return harness.titles(QStringLiteral("command-")); }

    vault::AppData data;
    std::unique_ptr<app::AppController> controller = std::make_unique<app::AppController>(data);
    Harness harness;
};

TEST_F(Commands, FoldersSearchAndTheFolderPage)
{
    add(QStringLiteral("Disk"), QStringLiteral("df -h"));
    add(QString(), QStringLiteral("uptime"));
    add(QStringLiteral("Ship"), QStringLiteral("make ship"), QStringLiteral(" build10 "));
    add(QStringLiteral("Test"), QStringLiteral("make test"), QStringLiteral("build2"));
    add(QStringLiteral("Lint"), QStringLiteral("make lint"), QStringLiteral("build2 "));
    add(QStringLiteral("Upper"), QStringLiteral("echo up"), QStringLiteral("Build2"));
    CommandsPage *page = open();

    // Spaces around a folder's name make no second folder; letter case does.
    EXPECT_EQ(page->folders(),
              (QStringList{QStringLiteral("build2"), QStringLiteral("Build2"), QStringLiteral("build10")}));
    EXPECT_TRUE(harness.shows(QStringLiteral("package-tile-build2")));
    EXPECT_TRUE(harness.shows(QStringLiteral("list-section-packages")));
    EXPECT_TRUE(harness.shows(QStringLiteral("list-section-commands")));
    EXPECT_EQ(harness.find<mobile::hosts::VaultCard>(QStringLiteral("package-tile-build2"))->parts().subtitle,
              QStringLiteral("2 commands"));
    // Without a label the whole script is the title, and it sorts by it.
    ASSERT_EQ(page->listed().size(), 2u);
    EXPECT_EQ(page->listed()[0]->label, QStringLiteral("Disk"));
    auto *untitled = harness.find<mobile::hosts::VaultCard>(QStringLiteral("command-"));
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->parts().title, QStringLiteral("uptime"));
    EXPECT_TRUE(untitled->parts().subtitle.isEmpty());
    harness.shootBoth(QStringLiteral("phone-commands"));

    vault::ListChoices::set(vault::ListKind::commands(), std::nullopt, vault::ItemSort::nameDesc, std::nullopt);
    harness.settle();
    EXPECT_EQ(page->folders(),
              (QStringList{QStringLiteral("build10"), QStringLiteral("build2"), QStringLiteral("Build2")}));

    // A search at the top reaches into every folder, also by the folder's name alone.
    page->searchField()->setText(QStringLiteral("build10"));
    harness.settle();
    EXPECT_TRUE(page->folders().isEmpty());
    ASSERT_EQ(page->listed().size(), 1u);
    EXPECT_EQ(page->listed()[0]->label, QStringLiteral("Ship"));
    page->searchField()->setText(QStringLiteral("nothing like it"));
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("commands-no-match")));
    page->searchField()->clear();
    harness.settle();

    // A folder opens as a page of its own, whose search stays inside and skips the folder name.
    harness.tap(QStringLiteral("package-tile-build2"));
    auto *inside = qobject_cast<CommandsPage *>(harness.navigator->top());
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->folder(), QStringLiteral("build2"));
    EXPECT_TRUE(harness.shows(QStringLiteral("package-bar")));
    EXPECT_TRUE(harness.shows(QStringLiteral("package-up")));
    EXPECT_TRUE(harness.shows(QStringLiteral("list-items-commands-package-build2")));
    EXPECT_EQ(inside->listed().size(), 2u);
    inside->searchField()->setText(QStringLiteral("build2"));
    harness.settle();
    EXPECT_TRUE(inside->listed().empty());
    inside->searchField()->setText(QStringLiteral("lint"));
    harness.settle();
    ASSERT_EQ(inside->listed().size(), 1u);
    inside->searchField()->clear();
    harness.settle();
    harness.shootBoth(QStringLiteral("phone-commands-folder"));

    // Without grouping by folder the folder page leaves, and every command is listed.
    vault::ListChoices::set(vault::ListKind::commands(), std::nullopt, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::none);
    harness.settle();
    EXPECT_EQ(harness.navigator->top(), page);
    EXPECT_TRUE(page->folders().isEmpty());
    EXPECT_EQ(page->listed().size(), 6u);
    // Ungrouped tiles name the folder at their foot.
    auto *ship = harness.find<mobile::hosts::VaultCard>(QStringLiteral("command-Ship"));
    ASSERT_TRUE(ship);
    ASSERT_TRUE(ship->parts().bottomRow);
}

TEST_F(Commands, TheEmptyPageAndANewCommandFromIt)
{
    prefs(false, vault::ItemGroupBy::group, vault::ItemSort::nameAsc, vault::ItemView::list);
    open();
    EXPECT_TRUE(harness.shows(QStringLiteral("commands-empty-add")));
    EXPECT_FALSE(harness.shows(QStringLiteral("commands-search"))) << "no search without commands";
    harness.shootBoth(QStringLiteral("phone-commands-empty"));

    harness.tap(QStringLiteral("commands-empty-add"));
    ASSERT_TRUE(form());
    form()->setLabel(QStringLiteral("  Restart web  "));
    form()->setScript(QStringLiteral("sudo systemctl restart nginx \n\n"));
    harness.shootBoth(QStringLiteral("phone-command-form"));
    harness.tap(QStringLiteral("command-done"));
    EXPECT_FALSE(form());
    ASSERT_EQ(data.snippets.size(), 1u);
    EXPECT_EQ(data.snippets[0]->label, QStringLiteral("Restart web"));
    EXPECT_EQ(data.snippets[0]->script, QStringLiteral("sudo systemctl restart nginx"));
    EXPECT_FALSE(data.snippets[0]->package);
    EXPECT_TRUE(harness.shows(QStringLiteral("command-Restart web")));

    // A name alone is stored; neither name nor script leaves nothing behind.
    harness.tap(QStringLiteral("commands-add"));
    ASSERT_TRUE(form());
    form()->setLabel(QStringLiteral("later"));
    harness.tap(QStringLiteral("command-done"));
    EXPECT_EQ(data.snippets.size(), 2u);
    harness.tap(QStringLiteral("commands-add"));
    ASSERT_TRUE(form());
    harness.tap(QStringLiteral("command-done"));
    EXPECT_EQ(data.snippets.size(), 2u);
}

TEST_F(Commands, TheFormsFolderServersAndSavingRules)
{
    auto web = host(QStringLiteral("web"), QStringLiteral("web.example"));
    auto db = host(QStringLiteral("db"), QStringLiteral("db.example"));
    auto serial = host(QStringLiteral("console"), QString(), vault::HostProtocol::serial);
    auto telnet = host(QStringLiteral("old"), QStringLiteral("old.example"), vault::HostProtocol::telnet);
    auto team = host(QStringLiteral("team-web"), QStringLiteral("team.example"));
    team->vaultId = QStringLiteral("t");
    auto other = add(QStringLiteral("Other"), QStringLiteral("true"), QStringLiteral("Zeta"));
    other->vaultId = QStringLiteral("t");
    auto snippet = add(QStringLiteral("Deploy"), QStringLiteral("./deploy"), QStringLiteral("ops"));
    snippet->targetIds = QStringList{db->id, web->id};

    // Without auto-save: the fields are the form's until Done.
    prefs(false, vault::ItemGroupBy::group, vault::ItemSort::nameAsc, vault::ItemView::tiles);
    open();
    harness.tap(QStringLiteral("package-tile-ops"));
    harness.tap(QStringLiteral("command-Deploy"));
    CommandForm *f = form();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->targetsText(), QStringLiteral("2 servers"));

    // The folders of every vault, and a new one that only spaces leave unchanged.
    [](CommandForm *form) -> QCoro::Task<void> { co_await form->chooseFolder(); }(f);
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("package-Zeta")));
    tapSheet(QStringLiteral("package-new"));
    auto *field = harness.find<QLineEdit>(QStringLiteral("alert-field"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(f->package(), QStringLiteral("ops"));
    [](CommandForm *form) -> QCoro::Task<void> { co_await form->chooseFolder(); }(f);
    harness.settle();
    tapSheet(QStringLiteral("package-none"));
    EXPECT_FALSE(f->package());

    // The servers sheet: SSH servers with an address of every vault.
    [](CommandForm *form) -> QCoro::Task<void> { co_await form->chooseTargets(); }(f);
    harness.settle();
    auto *sheet = harness.find<mobile::snippets::TargetsSheet>(QStringLiteral("targets-sheet"));
    ASSERT_TRUE(sheet);
    std::vector<QString> offered;
    for (const auto &h : sheet->offered()) offered.push_back(h->label);
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("web"), QStringLiteral("db"), QStringLiteral("team-web")}));
    EXPECT_FALSE(harness.shows(QStringLiteral("target-") + serial->id));
    EXPECT_FALSE(harness.shows(QStringLiteral("target-") + telnet->id));
    harness.shootBoth(QStringLiteral("phone-command-targets"));
    harness.tap(QStringLiteral("target-") + db->id);
    harness.tap(QStringLiteral("target-") + team->id);
    harness.tap(QStringLiteral("targets-done"));
    EXPECT_EQ(f->targets(), (QSet<QString>{web->id, team->id}));
    f->setScript(QString());
    harness.tap(QStringLiteral("command-done"));
    // Stored in the vault's host order; without auto-save an emptied script is stored.
    EXPECT_EQ(snippet->targetIds, (QStringList{web->id, team->id}));
    EXPECT_EQ(snippet->script, QString());
    EXPECT_FALSE(snippet->package);

    // Chosen servers that were deleted still count as chosen, as 0.
    snippet->script = QStringLiteral("./deploy");
    snippet->targetIds = QStringList{QStringLiteral("gone")};
    CommandForm counting(*controller, snippet, std::nullopt);
    EXPECT_EQ(counting.targetsText(), QStringLiteral("0 servers"));

    // With auto-save a blank script is refused and the stored one stays.
    prefs(true, vault::ItemGroupBy::group, vault::ItemSort::nameAsc, vault::ItemView::tiles);
    auto *saving = new CommandForm(*controller, snippet, std::nullopt);
    mobile::FittedSheet::open(&harness.window, saving);
    harness.settle();
    ASSERT_TRUE(saving->autoSaver());
    saving->setScript(QStringLiteral("   "));
    harness.settle();
    saving->done();
    harness.settle();
    EXPECT_EQ(snippet->script, QStringLiteral("./deploy"));
}

TEST_F(Commands, HoldMenusRemovalAndAMembersCommand)
{
    data.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")},
         vault::VaultRef{QStringLiteral("m"), QStringLiteral("shared"), QStringLiteral("Ops"),
                         QStringLiteral("Member")}});
    auto mine = add(QStringLiteral("Mine"), QStringLiteral("whoami"));
    auto theirs = add(QStringLiteral("Theirs"), QStringLiteral("id"));
    theirs->vaultId = QStringLiteral("m");
    CommandsPage *page = open();
    EXPECT_TRUE(harness.shows(QStringLiteral("command-swipe-Mine")));
    EXPECT_FALSE(harness.shows(QStringLiteral("command-swipe-Theirs"))) << "no default servers, read only";

    page->menu(theirs);
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("command-menu-run")));
    EXPECT_FALSE(harness.shows(QStringLiteral("command-menu-edit")));
    EXPECT_FALSE(harness.shows(QStringLiteral("command-menu-delete")));
    tapSheet(QStringLiteral("sheet-cancel"));

    // Sharing is offered where moving to another vault is lent.
    testing_support::KeptPoint<mobile::hosts::VaultTransfer> keptTransfer{mobile::hosts::vaultTransfer()};
    page->menu(mine);
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("command-menu-transfer")));
    tapSheet(QStringLiteral("sheet-cancel"));
    mobile::hosts::vaultTransfer().provide<servers_test::HandedTransfer>(
        [](vault::TransferSelection, std::optional<QString>) {});

    page->menu(mine);
    harness.settle();
    for (const char *key : {"command-menu-run", "command-menu-edit", "command-menu-duplicate", "command-menu-transfer",
                            "command-menu-delete"})
        EXPECT_TRUE(harness.shows(QString::fromLatin1(key))) << key;
    harness.shootBoth(QStringLiteral("phone-command-menu"));
    tapSheet(QStringLiteral("command-menu-duplicate"));
    EXPECT_FALSE(harness.shows(QStringLiteral("command-menu-duplicate")));
    ASSERT_EQ(data.snippets.size(), 3u);
    EXPECT_EQ(data.snippets.back()->label, QStringLiteral("Mine copy"));

    page->menu(mine);
    harness.settle();
    tapSheet(QStringLiteral("command-menu-delete"));
    tapSheet(QStringLiteral("confirm-remove"));
    EXPECT_EQ(data.snippets.size(), 2u);
    ASSERT_EQ(data.trashedSnippets.size(), 1u);
    EXPECT_EQ(data.trashedSnippets[0]->label, QStringLiteral("Mine"));
    EXPECT_FALSE(harness.shows(QStringLiteral("command-Mine")));
}

TEST_F(Commands, RunWithoutDefaultServersPicksSshServersOfEveryVault)
{
    data.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")},
         vault::VaultRef{QStringLiteral("m"), QStringLiteral("shared"), QStringLiteral("Ops"),
                         QStringLiteral("Owner")}});
    auto web = host(QStringLiteral("Web"), QStringLiteral("web.example"));
    auto ops = host(QStringLiteral("Ops box"), QStringLiteral("ops.example"));
    ops->vaultId = QStringLiteral("m");
    auto telnet = host(QStringLiteral("Switch"), QStringLiteral("switch.example"), vault::HostProtocol::telnet);
    data.chooseScope(QStringLiteral("p"), false);
    auto snippet = add(QStringLiteral("Uptime"), QStringLiteral("uptime"));
    CommandsPage *page = open();

    // Cancelled: nothing runs.
    page->run(snippet);
    harness.settle();
    ASSERT_TRUE(harness.shows(QStringLiteral("pick-servers")));
    EXPECT_TRUE(harness.shows(QStringLiteral("pick-search")));
    EXPECT_TRUE(harness.shows(QStringLiteral("pick-") + ops->id)) << "a server outside the scope is offered";
    EXPECT_TRUE(harness.shows(QStringLiteral("pick-") + web->id));
    EXPECT_FALSE(harness.shows(QStringLiteral("pick-") + telnet->id)) << "SSH servers only";
    tapSheet(QStringLiteral("pick-cancel"));
    EXPECT_FALSE(harness.window.findChild<mobile::snippets::MultiRunSheet *>());

    // Found by the search and chosen: the run starts on it alone.
    page->run(snippet);
    harness.settle();
    auto *search = harness.find<QLineEdit>(QStringLiteral("pick-search"));
    ASSERT_TRUE(search);
    search->setText(QStringLiteral("ops"));
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("pick-") + web->id));
    tapSheet(QStringLiteral("pick-") + ops->id);
    tapSheet(QStringLiteral("pick-go"));
    auto *sheet = harness.window.findChild<mobile::snippets::MultiRunSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->targets().size(), 1u);
    EXPECT_EQ(sheet->targets().front()->id, ops->id);
    harness.window.findChild<mobile::FittedSheet *>()->close();
    harness.settle();
}

TEST_F(Commands, ACardsRunGoesToItsServersThroughTheRealCore)
{
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    controller->setAsker(std::make_shared<AcceptingAsker>());
    auto target = qv::test::addLoopbackHost(data, sshd);
    auto snippet = add(QStringLiteral("Answer"), QStringLiteral("echo phone-$((6*7))"));
    snippet->targetIds = QStringList{target->id};
    prefs(true, vault::ItemGroupBy::group, vault::ItemSort::nameAsc, vault::ItemView::list);
    open();
    EXPECT_TRUE(harness.shows(QStringLiteral("command-swipe-run-Answer")) ||
                harness.window.findChild<QWidget *>(QStringLiteral("command-swipe-run-Answer")));
    auto *card = harness.find<mobile::hosts::VaultCard>(QStringLiteral("command-Answer"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->parts().badges.size(), 1u) << "the count of servers in a row";
    auto *page = qobject_cast<CommandsPage *>(harness.navigator->top());
    page->run(snippet);
    harness.settle();
    auto *sheet = harness.window.findChild<mobile::snippets::MultiRunSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->script(), snippet->script);
    ASSERT_EQ(sheet->targets().size(), 1u);
    harness.tap(QStringLiteral("run-review-action"));
    harness.tap(QStringLiteral("run-go"));
    ASSERT_TRUE(sheet->run());
    ASSERT_TRUE(spinUntil([&] { return sheet->run()->finished(); }, 60000));
    auto &item = *sheet->run()->items().front();
    EXPECT_EQ(item.state(), snippets::RunState::succeeded) << item.error.value_or(QString()).toStdString();
    EXPECT_EQ(item.output(), QStringLiteral("phone-42\n"));
    harness.window.findChild<mobile::FittedSheet *>()->close();
    harness.settle();
}

} // namespace commands_page_test
