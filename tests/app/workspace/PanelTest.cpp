// The new-tab page, the side panel with its pages and the server picker over a real controller:
// a personal vault through the real core library on a private keyring, local shells and a
// throw-away sshd on loopback, offscreen, with screenshots in the build tree, dark and light.
#include "app/kit/AnyIcon.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/workspace/AppearancePage.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/ServerPicker.h"
#include "app/workspace/TerminalSidePanel.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "app/workspace/views/SavedCommandsPage.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vault/Workgroup.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/kit/IconTints.h"
#include "tests/app/workspace/PaintCount.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testing_support::spinUntil;

namespace {

QString panelOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void panelSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Trusts every server key and answers the server's prompts with one password.
class PasswordAsker final : public app::ConnectAsker {
public:
    QString password;
    int prompts = 0;
    std::vector<std::pair<QString, QString>> confirmations; // title, text
    bool confirm = true;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override
    {
        ++prompts;
        QStringList answers;
        for (size_t i = 0; i < question.prompts.size(); ++i) answers << password;
        co_return answers;
    }
    QCoro::Task<bool> askBeforeInput(QString title, QString text, QStringList, QString) override
    {
        confirmations.emplace_back(title, text);
        co_return confirm;
    }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

std::shared_ptr<vault::Host> panelAddHost(vault::AppData &data, const QString &label, const QString &address,
                                          QStringList tags = {}, std::optional<QString> group = {})
{
    auto host = std::make_shared<vault::Host>();
    host->label = label;
    host->address = address;
    host->tags = std::move(tags);
    host->groupId = std::move(group);
    data.hosts.push_back(host);
    return host;
}

// The side panel's pages that other areas lend it, each a plain page named for its number
// ("lent-page-5"), in place while it lives; the points' earlier fill is given back after.
class LentSidePages {
public:
    LentSidePages()
    {
        for (Lent &lent : _lent) lent.before = lent.point->provide(std::make_unique<NamedPage>(lent.number));
    }
    ~LentSidePages()
    {
        for (Lent &lent : _lent) lent.point->provide(std::move(lent.before));
    }
    LentSidePages(const LentSidePages &) = delete;
    LentSidePages &operator=(const LentSidePages &) = delete;

private:
    class NamedPage final : public workspace::SidePanelPage {
    public:
        explicit NamedPage(int number) : _number(number) { }
        QWidget *make(workspace::SidePanelServices, app::TerminalTab &, app::TerminalPane &) override
        {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("lent-page-%1").arg(_number));
            return page;
        }

    private:
        int _number;
    };
    struct Lent {
        kit::ExtensionPoint<workspace::SidePanelPage> *point;
        int number;
        std::unique_ptr<workspace::SidePanelPage> before;
    };
    Lent _lent[4] = {{&workspace::serverStatsSidePage(), workspace::serverStatsPage, nullptr},
                     {&workspace::historySidePage(), workspace::historyPage, nullptr},
                     {&workspace::filesSidePage(), workspace::filesPage, nullptr},
                     {&workspace::containersSidePage(), workspace::containersPage, nullptr}};
};

// A controller over the real vault, with the view under test in a window of its own; the side
// panel's lent pages are in place, as the app's joins put them.
class Panel : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        controller->setAsker(asker);
    }
    void TearDown() override
    {
        window.reset();
        if (controller)
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        panelSettle();
        controller.reset();
        if (model) write(model->data);
        model.reset();
        RealVault::TearDown();
    }
    vault::AppData &data() { return model->data; }

    template<class View> View *show(View *view, QSize size = QSize(980, 640))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        window->show();
        window->activateWindow();
        panelSettle();
        return view;
    }
    void openLocalTab()
    {
        controller->openLocal();
        ASSERT_TRUE(spinUntil([&] {
            return controller->currentTab() &&
                controller->currentTab()->pane().session().state() == terminal::SessionState::connected;
        }));
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<PasswordAsker> asker = std::make_shared<PasswordAsker>();
    std::unique_ptr<QWidget> window;
    LentSidePages lentPages;
};

template<class W = QWidget> W *byKey(QWidget *root, const QString &key) { return root->findChild<W *>(key); }

QString panelTextOf(QWidget *root, const QString &key, const QString &part)
{
    QWidget *item = byKey(root, key);
    if (!item) return QStringLiteral("(no %1)").arg(key);
    auto *text = item->findChild<kit::ElidedText *>(part);
    return text ? text->text() : QStringLiteral("(no %1 in %2)").arg(part, key);
}

// Types into a field as a user does: the old text selected, the new one typed over it.
void panelTypeInto(kit::Field *field, const QString &text)
{
    QLineEdit *editor = field->editor();
    editor->setFocus();
    editor->selectAll();
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
    else QTest::keyClicks(editor, text);
    panelSettle();
}

void panelTypeInto(workspace::NewTabPage *page, const QString &text) { panelTypeInto(page->search(), text); }

void key(QWidget *target, int code)
{
    QTest::keyClick(target, Qt::Key(code));
    panelSettle();
}

} // namespace

// --- new-tab page ---

TEST(NewTabRules, ShareEntriesQuickTargetsAndTimes)
{
    struct Case {
        const char *text;
        bool share, quick;
    };
    const Case cases[] = {
        {"https://quorvane.example/join/#v1abc", true, false},
        {"quorvane://join?x=1", true, false},
        {"abcd-efgh", true, false},
        {"ABCD EFG2", true, false},
        {"abcdefgi", false, false}, // I is not in the code alphabet
        {"admin@box", false, true},
        {"ssh admin@10.0.0.5 -p 2222", false, true},
        {"ssh -p 2222 admin@box", false, true},
        {"admin@box:2222", false, true},
        {"ssh box", false, true},
        {"box", false, false},
        {"db.internal", false, true},
        {"root@[fe80::1]", false, true},
        {"a@b@c", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(workspace::looksLikeShareEntry(QString::fromUtf8(c.text)), c.share) << c.text;
        EXPECT_EQ(workspace::looksLikeQuickTarget(QString::fromUtf8(c.text)), c.quick) << c.text;
    }
    const workspace::PanelTexts en(QStringLiteral("en")), fr(QStringLiteral("fr"));
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
    EXPECT_EQ(workspace::agoText(en, std::nullopt, now), QStringLiteral("Never"));
    EXPECT_EQ(workspace::agoText(en, now.addSecs(-59), now), QStringLiteral("Just now"));
    EXPECT_EQ(workspace::agoText(en, now.addSecs(-60 * 59 - 59), now), QStringLiteral("59 min ago"));
    EXPECT_EQ(workspace::agoText(en, now.addSecs(-3600 * 23 - 3599), now), QStringLiteral("23 h ago"));
    EXPECT_EQ(workspace::agoText(fr, now.addDays(-3), now), QStringLiteral("il y a 3 j"));
}

TEST_F(Panel, NewTabPageFindsServersWalksGroupsAndStepsBack)
{
    auto outer = std::make_shared<vault::HostGroup>();
    outer->label = QStringLiteral("Europe");
    auto inner = std::make_shared<vault::HostGroup>();
    inner->label = QStringLiteral("Paris");
    inner->parentId = outer->id;
    data().groups = {outer, inner};
    auto web = panelAddHost(data(), QStringLiteral("web"), QStringLiteral("web.internal"), {QStringLiteral("prod")});
    auto db = panelAddHost(data(), QStringLiteral("db"), QStringLiteral("db.internal"));
    auto paris = panelAddHost(data(), QStringLiteral("paris-1"), QStringLiteral("10.1.0.1"), {}, inner->id);
    auto draft = panelAddHost(data(), QStringLiteral("draft"), QString(), {}, inner->id);
    auto serial = panelAddHost(data(), QStringLiteral("console"), QString());
    serial->protocol = vault::HostProtocol::serial;
    web->lastConnected = QDateTime::currentDateTime().addSecs(-600);
    db->lastConnected = QDateTime::currentDateTime().addSecs(-60);
    data().changed();
    controller->showNewTab();
    auto *page = show(new workspace::NewTabPage(*controller));
    ASSERT_TRUE(spinUntil([&] { return page->search()->editor()->hasFocus(); })) << "the field takes the focus";

    // Top level: recent servers newest first, the groups as chips, the servers without a group.
    EXPECT_EQ(panelTextOf(page, QStringLiteral("new-tab-host-") + web->id, QStringLiteral("subtitle")),
              QStringLiteral("10 min ago"));
    EXPECT_EQ(panelTextOf(page, QStringLiteral("new-tab-group-") + outer->id, QStringLiteral("count")),
              QStringLiteral("0"));
    EXPECT_FALSE(byKey(page, QStringLiteral("new-tab-group-") + inner->id)) << "subgroups wait for their level";
    EXPECT_EQ(page->matches().size(), 3u) << "web, db and the serial console; sorted by title";
    EXPECT_EQ(page->matches()[0], serial);

    // Into Europe, then Paris: the back button names the parent, a host without address is
    // counted but not listed.
    QTest::mouseClick(byKey(page, QStringLiteral("new-tab-group-") + outer->id), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(panelTextOf(page, QStringLiteral("new-tab-group-back"), QStringLiteral("title")),
              QStringLiteral("All groups"));
    EXPECT_EQ(panelTextOf(page, QStringLiteral("new-tab-group-") + inner->id, QStringLiteral("count")),
              QStringLiteral("2"));
    QTest::mouseClick(byKey(page, QStringLiteral("new-tab-group-") + inner->id), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(panelTextOf(page, QStringLiteral("new-tab-group-back"), QStringLiteral("title")),
              QStringLiteral("Europe"));
    ASSERT_EQ(page->matches().size(), 1u);
    EXPECT_EQ(page->matches()[0], paris);
    EXPECT_FALSE(byKey(page, QStringLiteral("new-tab-host-") + draft->id));
    QTest::mouseClick(byKey(page, QStringLiteral("new-tab-group-back")), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(page->openGroup(), outer->id) << "one level up";

    // Searching: matches newest first, arrows wrap, each keystroke goes back to the first row.
    QLineEdit *field = page->search()->editor();
    field->setFocus();
    panelTypeInto(page, QStringLiteral("internal"));
    ASSERT_EQ(page->matches().size(), 2u);
    EXPECT_EQ(page->matches()[0], db);
    EXPECT_FALSE(byKey(page, QStringLiteral("new-tab-quick-connect"))) << "a match hides the connect action";
    key(field, Qt::Key_Up);
    EXPECT_EQ(page->selected(), 1) << "up from the first wraps to the last";
    key(field, Qt::Key_Down);
    EXPECT_EQ(page->selected(), 0);
    key(field, Qt::Key_Down);
    EXPECT_TRUE(byKey<workspace::TintBox>(page, QStringLiteral("new-tab-host-") + web->id)->selected());
    QTest::keyClicks(field, QStringLiteral("."));
    panelSettle();
    EXPECT_EQ(page->selected(), 0);
    panelTypeInto(page, QStringLiteral("console"));
    EXPECT_EQ(page->matches().size(), 1u) << "a serial host without address is found";
    panelTypeInto(page, QStringLiteral("nothing"));
    EXPECT_TRUE(byKey(page, QStringLiteral("new-tab-no-results")));
    EXPECT_FALSE(byKey(page, QStringLiteral("new-tab-quick-connect"))) << "one word without @ or . is no target";

    // Escape clears the text and the open group at once, then leaves for the vault.
    key(field, Qt::Key_Escape);
    EXPECT_TRUE(page->search()->text().isEmpty());
    EXPECT_FALSE(page->openGroup());
    key(field, Qt::Key_Escape);
    EXPECT_EQ(controller->active(), app::pageVault);
}

// Each request for the page starts it afresh, also while it is in front; other changes keep it.
TEST_F(Panel, NewTabPageKeepsARowAndItsActionsAsAnotherHostChanges)
{
    auto alpha = panelAddHost(data(), QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    auto beta = panelAddHost(data(), QStringLiteral("beta"), QStringLiteral("10.0.0.2"));
    data().changed();
    controller->showNewTab();
    auto *page = show(new workspace::NewTabPage(*controller));
    ASSERT_TRUE(spinUntil([&] { return page->search()->editor()->hasFocus(); }));
    const QString alphaKey = QStringLiteral("new-tab-host-") + alpha->id;
    const QPointer<QWidget> row = byKey(page, alphaKey);
    const QPointer<QWidget> local = byKey(page, QStringLiteral("new-tab-local"));
    ASSERT_TRUE(row && local);
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed", [&] { beta->label = QStringLiteral("bravo"); }},
        {"another is added", [&] { panelAddHost(data(), QStringLiteral("charlie"), QStringLiteral("10.0.0.3")); }},
        {"another is trashed", [&] { data().trash(beta); }},
    };
    for (const auto &c : cases) {
        c.change();
        data().changed();
        panelSettle();
        EXPECT_EQ(byKey(page, alphaKey), row.data()) << c.name;
        EXPECT_EQ(byKey(page, QStringLiteral("new-tab-local")), local.data()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), page->search()->editor()) << c.name;
    }
    EXPECT_FALSE(byKey(page, QStringLiteral("new-tab-host-") + beta->id));
    ASSERT_EQ(page->matches().size(), 2u);
    EXPECT_EQ(page->matches()[1]->label, QStringLiteral("charlie"));
    alpha->label = QStringLiteral("able");
    data().changed();
    panelSettle();
    EXPECT_EQ(panelTextOf(page, alphaKey, QStringLiteral("title")), QStringLiteral("able")) << "its own change shows";
}

TEST_F(Panel, NewTabRequestsResetThePageAlsoInFront)
{
    auto europe = std::make_shared<vault::HostGroup>();
    europe->label = QStringLiteral("Europe");
    data().groups = {europe};
    panelAddHost(data(), QStringLiteral("paris-1"), QStringLiteral("10.1.0.1"), {}, europe->id);
    data().changed();
    controller->showNewTab();
    auto *page = show(new workspace::NewTabPage(*controller));
    ASSERT_TRUE(spinUntil([&] { return page->search()->editor()->hasFocus(); }));
    QTest::mouseClick(byKey(page, QStringLiteral("new-tab-group-") + europe->id), Qt::LeftButton);
    panelSettle();
    ASSERT_EQ(page->openGroup(), europe->id);
    controller->showNewTab();
    panelSettle();
    EXPECT_FALSE(page->openGroup()) << "the open group closes";

    panelTypeInto(page, QStringLiteral("paris"));
    data().changed();
    panelSettle();
    EXPECT_EQ(page->search()->text(), QStringLiteral("paris")) << "a change of the data keeps the typed text";
    page->search()->editor()->clearFocus();
    controller->showNewTab();
    panelSettle();
    EXPECT_TRUE(page->search()->text().isEmpty()) << "the typed text goes";
    EXPECT_TRUE(spinUntil([&] { return page->search()->editor()->hasFocus(); })) << "and the field takes the focus";
}

TEST_F(Panel, NewTabPageOpensALocalTerminalAndTellsABadTarget)
{
    controller->showNewTab();
    auto *page = show(new workspace::NewTabPage(*controller));
    QTest::mouseClick(byKey(page, QStringLiteral("new-tab-local")), Qt::LeftButton);
    ASSERT_EQ(controller->tabs().size(), 1u);
    app::TerminalPane &pane = controller->tabs()[0]->pane();
    ASSERT_TRUE(spinUntil([&] { return pane.session().state() == terminal::SessionState::connected; }));
    pane.session().write("echo local-$((6*7))\r");
    ASSERT_TRUE(spinUntil([&] { return pane.session().screenRows().join('\n').contains(QStringLiteral("local-42")); }));

    // Back on the page the text is gone; a target with a port out of range is said, not opened.
    controller->showNewTab();
    panelSettle();
    EXPECT_TRUE(page->search()->text().isEmpty());
    const size_t identities = data().identities.size();
    panelTypeInto(page, QStringLiteral("ssh root@box.example -p 70000"));
    ASSERT_TRUE(byKey(page, QStringLiteral("new-tab-quick-connect")));
    EXPECT_EQ(panelTextOf(page, QStringLiteral("new-tab-quick-connect"), QStringLiteral("title")),
              QStringLiteral("Connect to root@box.example -p 70000"));
    page->submit();
    EXPECT_EQ(controller->tabs().size(), 1u);
    EXPECT_FALSE(page->search()->error().isEmpty());
    EXPECT_EQ(data().identities.size(), identities);
    panelTypeInto(page, QStringLiteral("-o@box.example"));
    page->submit();
    EXPECT_EQ(controller->tabs().size(), 1u) << "a user that reads as an option is refused";
}

TEST_F(Panel, QuickConnectReachesTheTestServerAndLeavesOneLoginBehind)
{
    qv::test::TestSshd sshd;
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto account = *sshd.passwordUser();
    asker->password = QString::fromStdString(account.password);
    controller->showNewTab();
    auto *page = show(new workspace::NewTabPage(*controller));
    const QString target =
        QStringLiteral("ssh %1@127.0.0.1 -p %2").arg(QString::fromStdString(account.name)).arg(sshd.port());
    const size_t identities = data().identities.size();
    for (int round = 0; round < 2; ++round) {
        controller->showNewTab();
        panelSettle();
        panelTypeInto(page, target);
        ASSERT_TRUE(byKey(page, QStringLiteral("new-tab-quick-connect"))) << round;
        QTest::keyClick(page->search()->editor(), Qt::Key_Return);
        panelSettle();
        ASSERT_EQ(controller->tabs().size(), size_t(round + 1));
        app::TerminalPane &pane = controller->tabs().back()->pane();
        ASSERT_TRUE(spinUntil([&] { return pane.session().state() != terminal::SessionState::connecting; }, 20000));
        ASSERT_EQ(pane.session().state(), terminal::SessionState::connected)
            << pane.session().error().value_or(QString()).toStdString() << sshd.log();
        pane.session().write("echo remote-$((6*7))\r");
        ASSERT_TRUE(spinUntil(
            [&] { return pane.session().screenRows().join('\n').contains(QStringLiteral("remote-42")); }, 20000));
    }
    EXPECT_TRUE(data().hosts.empty()) << "the typed server is not saved";
    EXPECT_EQ(data().identities.size(), identities + 1) << "the second connection reuses the first one's login";
}

// --- side panel ---

namespace {

std::vector<int> pageTabs(QWidget *panel)
{
    std::vector<int> out;
    for (auto *tab : panel->findChildren<workspace::SidePageTab *>())
        if (tab->isVisibleTo(panel)) out.push_back(tab->objectName().mid(QStringLiteral("side-page-").size()).toInt());
    return out;
}

std::shared_ptr<vault::Host> closedPortHost(vault::AppData &data, const QString &label)
{
    auto host = panelAddHost(data, label, QStringLiteral("127.0.0.1"));
    host->ssh.port = 9;
    return host;
}

} // namespace

TEST(SidePanelRules, PagesFollowTheFocusedPane)
{
    auto entries = workspace::sidePages(QStringLiteral("en"), false);
    std::vector<int> numbers;
    for (const auto &entry : entries) numbers.push_back(entry.number);
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 3}));
    numbers.clear();
    for (const auto &entry : workspace::sidePages(QStringLiteral("fr"), true)) numbers.push_back(entry.number);
    EXPECT_EQ(numbers, (std::vector<int>{5, 0, 1, 2, 4, 3}));
    EXPECT_EQ(workspace::sidePages(QStringLiteral("fr"), true)[4].label, QStringLiteral("Conteneurs"));
    for (int stored : {2, 4, 5}) {
        EXPECT_EQ(workspace::effectiveSidePage(stored, false), 0) << stored;
        EXPECT_EQ(workspace::effectiveSidePage(stored, true), stored) << stored;
    }
    EXPECT_EQ(workspace::effectiveSidePage(3, false), 3);
    EXPECT_EQ(workspace::effectiveSidePage(1, false), 1);
}

TEST_F(Panel, SidePanelKeepsTheTabsChoiceAndRemakesPagesForAnotherPane)
{
    auto telnet = panelAddHost(data(), QStringLiteral("old"), QStringLiteral("127.0.0.1"));
    telnet->protocol = vault::HostProtocol::telnet;
    auto ssh = closedPortHost(data(), QStringLiteral("edge"));
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    EXPECT_EQ(tab.sidePage, 5) << "a new tab starts on the statistics";
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    EXPECT_EQ(panel->page(), 0) << "a local terminal shows the saved commands instead";
    EXPECT_EQ(pageTabs(panel), (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(byKey<workspace::SidePageTab>(panel, QStringLiteral("side-page-0"))->selected());
    EXPECT_EQ(panel->width(), 320);

    // An SSH pane beside it: choosing containers, then the focus moving away and back.
    tab.panes.push_back(controller->openPane(ssh));
    tab.focus = 1;
    controller->refresh();
    panelSettle();
    EXPECT_EQ(pageTabs(panel), (std::vector<int>{5, 0, 1, 2, 4, 3}));
    EXPECT_EQ(panel->page(), 5);
    EXPECT_EQ(panel->body()->objectName(), QStringLiteral("lent-page-5")) << "statistics come from their area";
    QTest::mouseClick(byKey(panel, QStringLiteral("side-page-4")), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(tab.sidePage, 4);
    EXPECT_EQ(panelTextOf(panel, QStringLiteral("side-page-4"), QStringLiteral("side-page-name")),
              QStringLiteral("Containers"));
    tab.focus = 0;
    controller->refresh();
    panelSettle();
    EXPECT_EQ(panel->page(), 0);
    EXPECT_EQ(tab.sidePage, 4) << "the stored choice is kept";
    tab.focus = 1;
    controller->refresh();
    panelSettle();
    EXPECT_EQ(panel->page(), 4) << "back on the SSH pane without a tap";

    // A Telnet pane is no SSH pane.
    tab.panes.push_back(controller->openPane(telnet));
    tab.focus = 2;
    controller->refresh();
    panelSettle();
    EXPECT_EQ(pageTabs(panel), (std::vector<int>{0, 1, 3}));

    // The history area gives the history page; the saved commands page is made again for another
    // pane.
    QTest::mouseClick(byKey(panel, QStringLiteral("side-page-1")), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(panel->body()->objectName(), QStringLiteral("lent-page-1"));
    QTest::mouseClick(byKey(panel, QStringLiteral("side-page-0")), Qt::LeftButton);
    panelSettle();
    QWidget *commands = panel->body();
    tab.focus = 0;
    controller->refresh();
    panelSettle();
    EXPECT_NE(panel->body(), commands) << "another pane gets a page of its own";
}

// A page no area lends is left out of the page row, never shown as a placeholder: a stored
// choice of it shows the saved commands, and the choice is kept for when the page is there.
TEST_F(Panel, SidePanelLeavesOutThePagesNoAreaLends)
{
    auto ssh = closedPortHost(data(), QStringLiteral("edge"));
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    tab.panes.push_back(controller->openPane(ssh));
    tab.focus = 1;
    tab.sidePage = workspace::serverStatsPage;
    std::unique_ptr<workspace::SidePanelPage> stats = workspace::serverStatsSidePage().provide(nullptr);
    std::unique_ptr<workspace::SidePanelPage> history = workspace::historySidePage().provide(nullptr);
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    EXPECT_EQ(pageTabs(panel), (std::vector<int>{0, 2, 4, 3}));
    EXPECT_EQ(panel->page(), workspace::savedCommandsPage);
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("page-unavailable")));
    EXPECT_EQ(tab.sidePage, workspace::serverStatsPage) << "the stored choice is kept";
    EXPECT_EQ(workspace::desktopSidePage(workspace::historyPage, false), workspace::savedCommandsPage);
    EXPECT_EQ(workspace::desktopSidePage(workspace::appearancePage, true), workspace::appearancePage);
    workspace::historySidePage().provide(std::move(history));
    workspace::serverStatsSidePage().provide(std::move(stats));
    window.reset();
    panel = show(new workspace::TerminalSidePanel(*controller, tab));
    EXPECT_EQ(pageTabs(panel), (std::vector<int>{5, 0, 1, 2, 4, 3}));
    EXPECT_EQ(panel->body()->objectName(), QStringLiteral("lent-page-5"));
}

// The panel shows its tab's focused pane, not the terminal look nor the other tabs: a new font
// and another tab leave it unpainted; the focus moving to an SSH pane gives it its SSH pages.
TEST_F(Panel, SidePanelRepaintsOnlyForItsTab)
{
    auto ssh = closedPortHost(data(), QStringLiteral("edge"));
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    workspace_tests::PaintCount count(panel);
    struct Case {
        const char *what;
        std::function<void()> change;
        bool repaints;
    } cases[] = {
        {"a new font",
         [&] {
             terminal::TerminalFont font = controller->font();
             font.size += 2;
             controller->setFont(font);
         },
         false},
        {"another tab opens", [&] { openLocalTab(); }, false},
        {"the focus moves to an SSH pane",
         [&] {
             tab.panes.push_back(controller->openPane(ssh));
             tab.focus = 1;
             controller->refresh();
         },
         true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        count.paints = 0;
        k.change();
        panelSettle();
        EXPECT_EQ(count.paints > 0, k.repaints) << count.paints << " paints";
    }
    EXPECT_EQ(pageTabs(panel), (std::vector<int>{5, 0, 1, 2, 4, 3}));
}

TEST_F(Panel, TheChosenTabsIconFollowsASwitchOfTheme)
{
    openLocalTab();
    auto *panel = show(new workspace::TerminalSidePanel(*controller, *controller->currentTab()));
    workspace::SidePageTab *chosen = nullptr;
    for (auto *tab : panel->findChildren<workspace::SidePageTab *>())
        if (tab->selected()) chosen = tab;
    ASSERT_NE(chosen, nullptr);
    auto *icon = chosen->findChild<kit::AnyIcon *>();
    ASSERT_NE(icon, nullptr);
    const auto drawn = [icon] { return kit_test::paintedColour(icon); };
    for (const kit::Brightness brightness : {kit::Brightness::light, kit::Brightness::dark}) {
        kit::applyAppearance(brightness);
        panelSettle();
        const QColor colour = drawn();
        const QColor text = kit::T::text();
        EXPECT_LT(std::abs(colour.lightness() - text.lightness()), 24)
            << (brightness == kit::Brightness::light ? "light: " : "dark: ") << colour.name().toStdString() << " for "
            << text.name().toStdString();
    }
}

TEST_F(Panel, TheIconsOfTheNewTabPageThePickerAndThePanelFollowASwitchOfTheme)
{
    auto web = panelAddHost(data(), QStringLiteral("web"), QStringLiteral("web.internal"));
    web->environment = QStringLiteral("production");
    web->lastConnected = QDateTime::currentDateTime().addSecs(-60);
    auto db = panelAddHost(data(), QStringLiteral("db"), QStringLiteral("db.internal"));
    db->lastConnected = QDateTime::currentDateTime().addSecs(-120);
    data().changed();
    openLocalTab();
    const auto expectFollowing = [&](QWidget *view, int atLeast, const char *what) {
        int checked = 0;
        const auto behind = kit_test::iconsLeftBehind(view, panelSettle, &checked);
        EXPECT_TRUE(behind.empty()) << what << ": " << testing::PrintToString(behind);
        EXPECT_GE(checked, atLeast) << what << ": the icons looked at";
    };
    for (const kit::Brightness start : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(start);
        controller->showNewTab();
        auto *page = show(new workspace::NewTabPage(*controller));
        // Recent servers (one in an environment's colour), the chosen row's Return mark, the cards.
        expectFollowing(page, 4, "new-tab page");
        show(new workspace::ServerPickerPanel(*controller, {}, {}, true, web->id), QSize(460, 420));
        expectFollowing(window.get(), 2, "server picker");
        app::TerminalTab &tab = *controller->tabs().front();
        tab.sidePage = workspace::appearancePage;
        show(new workspace::TerminalSidePanel(*controller, tab), QSize(320, 560));
        expectFollowing(window.get(), 2, "side panel");
        window.reset();
        panelSettle();
    }
    kit::applyAppearance(kit::Brightness::dark);
}

TEST_F(Panel, SidePanelTabsShowTheirWholeNameInEveryLanguage)
{
    // The widest row of tabs: an SSH pane's six, each in turn the chosen one with its name.
    auto ssh = closedPortHost(data(), QStringLiteral("edge"));
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    tab.panes.push_back(controller->openPane(ssh));
    tab.focus = 1;
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    for (const char *language : {"en", "es", "fr", "it"}) {
        controller->setLanguage(QString::fromLatin1(language));
        for (int page : {5, 0, 1, 2, 4, 3}) {
            tab.sidePage = page;
            controller->refresh();
            panelSettle();
            QWidget *chosen = byKey(panel, QStringLiteral("side-page-%1").arg(page));
            ASSERT_NE(chosen, nullptr) << language << " " << page;
            auto *name = byKey<kit::ElidedText>(chosen, QStringLiteral("side-page-name"));
            ASSERT_NE(name, nullptr) << language << " " << page;
            EXPECT_EQ(name->shownText(), name->text())
                << language << " " << page << ": " << name->width() << " for " << name->sizeHint().width();
        }
    }
    controller->setLanguage(QStringLiteral("en"));
}

// --- saved commands ---

TEST(SavedCommandRules, WhatASavedCommandSends)
{
    struct Case {
        const char *script, *sent;
    };
    const Case cases[] = {
        {"uptime\n\n", "uptime"},
        {"\r\n\n", ""},
        {"echo a\necho b\r\n", "echo a\necho b"},
        {"printf '\x1b]0;x\x07'\n", "printf ']0;x'"},
        {"a\tb", "a\tb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(workspace::commandToSend(QString::fromUtf8(c.script)), QString::fromUtf8(c.sent)) << c.script;
}

// The vault changes beside a command whose run button has keyboard focus (another one is renamed,
// added or trashed, as a sync does): the command keeps its row and the focus stays.
TEST_F(Panel, SavedCommandsKeepARowAsAnotherChanges)
{
    const auto make = [&](const QString &label, const QString &script) {
        auto s = std::make_shared<vault::Snippet>();
        s->label = label;
        s->script = script;
        data().snippets.push_back(s);
        data().changed();
        return s;
    };
    const auto disk = make(QStringLiteral("disk usage"), QStringLiteral("df -h"));
    const auto logs = make(QStringLiteral("logs"), QStringLiteral("journalctl -f"));
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    tab.sidePage = 0;
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    const QPointer<QWidget> row = byKey(panel, QStringLiteral("saved-") + disk->id);
    const QPointer<QWidget> run = byKey(panel, QStringLiteral("saved-run-") + disk->id);
    ASSERT_TRUE(row && run);
    run->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), run.data());
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed",
         [&] {
             logs->label = QStringLiteral("journal");
             data().changed();
         }},
        {"another is added", [&] { make(QStringLiteral("load"), QStringLiteral("uptime")); }},
        {"another is trashed", [&] { data().trash(logs); }},
    };
    for (const auto &c : cases) {
        c.change();
        panelSettle();
        EXPECT_EQ(byKey(panel, QStringLiteral("saved-") + disk->id), row.data()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), run.data()) << c.name;
    }
    EXPECT_FALSE(byKey(panel, QStringLiteral("saved-") + logs->id));
    EXPECT_EQ(panelTextOf(panel, QStringLiteral("saved-") + disk->id, QStringLiteral("label")),
              QStringLiteral("disk usage"));
}

TEST_F(Panel, SavedCommandsSplitDuplicateAndEdit)
{
    auto ssh = closedPortHost(data(), QStringLiteral("edge"));
    auto make = [&](const QString &label, const QString &script, std::optional<QStringList> targets = {}) {
        auto s = std::make_shared<vault::Snippet>();
        s->label = label;
        s->script = script;
        s->targetIds = std::move(targets);
        data().snippets.push_back(s);
        return s;
    };
    auto disk = make(QStringLiteral("disk usage"), QStringLiteral("df -h"));
    auto logs = make(QStringLiteral("logs"), QStringLiteral("journalctl -f"), QStringList{ssh->id});
    auto bare = make(QString(), QStringLiteral("uptime\n"));
    data().changed();

    auto split = workspace::savedCommandsFor(*controller, ssh.get(), QString());
    EXPECT_EQ(split.forThisServer, (vault::ItemList<vault::Snippet>{logs}));
    EXPECT_EQ(split.others, (vault::ItemList<vault::Snippet>{disk, bare}));
    split = workspace::savedCommandsFor(*controller, nullptr, QStringLiteral("  JOURNAL "));
    EXPECT_TRUE(split.forThisServer.empty()) << "a local terminal has nothing for its server";
    EXPECT_EQ(split.others, (vault::ItemList<vault::Snippet>{logs}));

    const auto copy = workspace::duplicateSavedCommand(*controller, *disk);
    EXPECT_EQ(copy->label, QStringLiteral("disk usage copy"));
    EXPECT_NE(copy->id, disk->id);
    controller->setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(workspace::duplicateSavedCommand(*controller, *disk)->label, QStringLiteral("Copie de disk usage"));
    EXPECT_TRUE(workspace::duplicateSavedCommand(*controller, *bare)->label.isEmpty());
    controller->setLanguage(QStringLiteral("en"));

    // The page beside an SSH pane: its own commands first, then the rest under a heading.
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    tab.panes.push_back(controller->openPane(ssh));
    tab.focus = 1;
    tab.sidePage = 0;
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    ASSERT_TRUE(byKey(panel, QStringLiteral("saved-heading-here")));
    ASSERT_TRUE(byKey(panel, QStringLiteral("saved-heading-all")));
    EXPECT_EQ(panelTextOf(panel, QStringLiteral("saved-") + bare->id, QStringLiteral("script")),
              QStringLiteral("uptime"));
    auto *search = byKey<kit::Field>(panel, QStringLiteral("saved-search"));
    panelTypeInto(search, QStringLiteral("nothing like it"));
    EXPECT_TRUE(byKey(panel, QStringLiteral("saved-nothing")));
    panelTypeInto(search, QString());

    // A new command made here is for this server and lands in the personal vault; a blank one
    // is not saved.
    auto *page = panel->findChild<workspace::SavedCommandsPage *>();
    ASSERT_TRUE(page);
    const size_t before = data().snippets.size();
    for (const auto &[name, script] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("  blank  "), QStringLiteral("   ")},
                                                  {QStringLiteral("  tail  "), QStringLiteral("tail -f x  \n")}}) {
        page->edit();
        ASSERT_TRUE(spinUntil([&] { return window->findChild<QWidget *>(QStringLiteral("saved-form")); }));
        auto *form = window->findChild<QWidget *>(QStringLiteral("saved-form"));
        form->findChild<kit::Field *>(QStringLiteral("saved-form-name"))->setText(name);
        form->findChild<kit::Field *>(QStringLiteral("saved-form-script"))->setText(script);
        QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("saved-form-save")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !window->findChild<QWidget *>(QStringLiteral("saved-form")); }));
    }
    ASSERT_EQ(data().snippets.size(), before + 1);
    const auto made = data().snippets.back();
    EXPECT_EQ(made->label, QStringLiteral("tail"));
    EXPECT_EQ(made->script, QStringLiteral("tail -f x"));
    EXPECT_EQ(made->targetIds, QStringList{ssh->id});
    if (const auto personal = data().personalVault()) {
        EXPECT_EQ(made->vaultId, personal->id);
    }
    ASSERT_TRUE(spinUntil([&] { return byKey(panel, QStringLiteral("saved-") + made->id); }));

    // The row menu: run, edit, duplicate, then delete after the question.
    page->openMenu(made, panel->mapToGlobal(QPoint(40, 120)));
    auto *menu = page->findChild<QMenu *>(QStringLiteral("saved-menu"));
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        if (!action->objectName().isEmpty()) entries << action->objectName();
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("saved-menu-run"), QStringLiteral("saved-menu-edit"),
                           QStringLiteral("saved-menu-duplicate"), QStringLiteral("saved-menu-delete")}));
    menu->findChild<QAction *>(QStringLiteral("saved-menu-delete"))->trigger();
    menu->close();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QWidget *>(QStringLiteral("confirm-remove")); }));
    // The dialog's labels, the message's wrapped for its line height.
    QStringList asked;
    for (auto *label : window->findChildren<QLabel *>()) asked << label->text();
    const QString shown = asked.join(u'|');
    EXPECT_TRUE(asked.contains(QStringLiteral("Remove command"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(">Move this command to the trash? You have 30 days to restore it.<")))
        << shown.toStdString();
    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("confirm-remove")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !data().snippet(made->id); }));
    EXPECT_EQ(data().trashedSnippets.size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return !byKey(panel, QStringLiteral("saved-") + made->id); }));
}

TEST_F(Panel, ASavedCommandRunsItsLinesInARealShell)
{
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->label = QStringLiteral("two lines");
    snippet->script = QStringLiteral("echo one-$((1+1))\necho two-$((2+1))\n\n");
    data().snippets.push_back(snippet);
    data().changed();
    // bash, whose line editor asks for bracketed pastes, in the test's own home.
    const QByteArray shellBefore = qgetenv("SHELL");
    qputenv("SHELL", "/bin/bash");
    openLocalTab();
    qputenv("SHELL", shellBefore);
    app::TerminalTab &tab = *controller->currentTab();
    app::TerminalPane &pane = tab.pane();
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab));
    app::TerminalPane *focused = nullptr;
    QObject::connect(controller.get(), &app::AppController::focusRequested, [&](app::TerminalPane *p) { focused = p; });
    auto screen = [&] { return pane.session().screenRows().join('\n'); };
    // Once the shell prompts, its line editor asks for bracketed pastes (xterm mode 2004).
    ASSERT_TRUE(spinUntil([&] { return pane.session().renderer().modes() & terminal::mode::bracketedPaste; }))
        << screen().toStdString();

    // A click pastes without running: nothing is echoed until Return.
    QTest::mouseClick(byKey(panel, QStringLiteral("saved-") + snippet->id), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(focused, &pane) << "the terminal gets the keyboard focus back";
    ASSERT_TRUE(spinUntil([&] { return screen().contains(QStringLiteral("echo two-$((2+1))")); }));
    EXPECT_FALSE(screen().contains(QStringLiteral("one-2"))) << "no line of a paste runs";
    EXPECT_FALSE(screen().contains(QStringLiteral("two-3")));
    pane.session().write(QByteArray(1, '\x03'));
    // The shell drops the pasted line and prompts again before the command is run.
    ASSERT_TRUE(spinUntil([&] {
        const QStringList rows = pane.session().screenRows();
        for (qsizetype i = 0; i + 1 < rows.size(); ++i)
            if (rows[i].contains(QStringLiteral("^C")) && !rows[i + 1].trimmed().isEmpty()) return true;
        return false;
    })) << screen().toStdString();
    // The run button sends both lines and one Return; the shell runs them in order.
    QTest::mouseClick(byKey(panel, QStringLiteral("saved-run-") + snippet->id), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        return screen().contains(QStringLiteral("one-2")) && screen().contains(QStringLiteral("two-3"));
    })) << screen().toStdString();
    EXPECT_TRUE(asker->confirmations.empty()) << "a local shell is no production host";
}

TEST_F(Panel, RunningOnProductionAsksOnceForAllLines)
{
    qv::test::TestSshd sshd;
    sshd.start();
    auto key = std::make_shared<vault::SshKey>();
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    data().keys.push_back(key);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.userName());
    identity->keyId = key->id;
    data().identities.push_back(identity);
    auto host = panelAddHost(data(), QStringLiteral("prod"), QStringLiteral("127.0.0.1"));
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    host->environment = QStringLiteral("production");
    data().changed();
    controller->connect(host);
    app::TerminalTab &tab = *controller->currentTab();
    std::weak_ptr<app::TerminalPane> pane = tab.pane().weak_from_this();
    ASSERT_TRUE(spinUntil([&] { return tab.pane().session().state() != terminal::SessionState::connecting; }, 20000));
    ASSERT_EQ(tab.pane().session().state(), terminal::SessionState::connected) << sshd.log();
    auto screen = [&] { return tab.pane().session().screenRows().join('\n'); };

    asker->confirm = false;
    EXPECT_FALSE(testing_support::awaitTask(
        workspace::runInPane(*controller, pane, QStringLiteral("echo a-$((3*3))\necho b-$((4*4))"))));
    ASSERT_EQ(asker->confirmations.size(), 1u);
    EXPECT_EQ(asker->confirmations[0].first, QStringLiteral("Run this on production?"));
    asker->confirm = true;
    EXPECT_TRUE(testing_support::awaitTask(
        workspace::runInPane(*controller, pane, QStringLiteral("echo a-$((3*3))\necho b-$((4*4))\n"))));
    EXPECT_EQ(asker->confirmations.size(), 2u) << "one question for both lines";
    ASSERT_TRUE(spinUntil(
        [&] { return screen().contains(QStringLiteral("a-9")) && screen().contains(QStringLiteral("b-16")); }, 20000))
        << screen().toStdString();
}

// --- appearance ---

TEST(AppearanceRules, ThemesSplitByKindAndQuery)
{
    auto theme = [](const QString &name, QColor background) {
        terminal::TerminalTheme t;
        t.name = name;
        t.background = background;
        return t;
    };
    const std::vector<terminal::TerminalTheme> themes{
        theme(QStringLiteral("Quorvane Slate"), Qt::black),
        theme(QStringLiteral("Solarized Light"), QColor(0xfd, 0xf6, 0xe3)),
        theme(QStringLiteral("Solarized Dark"), QColor(0, 0x2b, 0x36)),
        theme(QStringLiteral("Quorvane Paper"), Qt::white)};
    auto split = workspace::splitThemes(themes, QStringLiteral("  SOLAR "));
    ASSERT_EQ(split.product.size(), 2u) << "the product's themes are never filtered";
    ASSERT_EQ(split.light.size(), 1u);
    EXPECT_EQ(split.light[0].name, QStringLiteral("Solarized Light"));
    ASSERT_EQ(split.dark.size(), 1u);
    split = workspace::splitThemes(themes, QStringLiteral("zzz"));
    EXPECT_TRUE(split.dark.empty() && split.light.empty());
    EXPECT_EQ(split.product.size(), 2u);
    // The terminal's list as far as this machine draws it: JetBrains Mono first, no macOS font.
    const QStringList offered = workspace::offeredFontFamilies();
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.first(), QStringLiteral("JetBrains Mono"));
    EXPECT_FALSE(offered.contains(QStringLiteral("Menlo")));
    EXPECT_EQ(terminal::terminalFontFamilies().size(), 16);
}

TEST_F(Panel, AppearancePageSetsFontSizeAndTheme)
{
    terminal::TerminalFont font;
    font.family = QStringLiteral("Not A Listed Mono");
    font.size = 39;
    controller->setFont(font);
    openLocalTab();
    app::TerminalTab &tab = *controller->currentTab();
    tab.sidePage = workspace::appearancePage;
    auto *panel = show(new workspace::TerminalSidePanel(*controller, tab), QSize(320, 900));
    auto *choice = byKey<kit::Choice>(panel, QStringLiteral("side-font"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->value().toString(), QStringLiteral("JetBrains Mono"));
    auto size = [&] { return byKey<kit::ElidedText>(panel, QStringLiteral("side-size"))->text(); };
    QTest::mouseClick(byKey(panel, QStringLiteral("side-size-up")), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(size(), QStringLiteral("40"));
    QTest::mouseClick(byKey(panel, QStringLiteral("side-size-up")), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(size(), QStringLiteral("40")) << "40 is the largest size";
    EXPECT_EQ(controller->font().size, 40);

    // The product's themes are listed; a click makes one the terminals' theme.
    const auto &builtIn = terminal::terminal_theme::loadTerminalThemes();
    const auto split = workspace::splitThemes(builtIn);
    ASSERT_FALSE(split.product.empty());
    ASSERT_FALSE(split.dark.empty());
    const QString product = split.product.back().name;
    QTest::mouseClick(byKey(panel, QStringLiteral("side-theme-") + product), Qt::LeftButton);
    panelSettle();
    EXPECT_EQ(controller->theme().name, product);
    EXPECT_TRUE(byKey<workspace::TintBox>(panel, QStringLiteral("side-theme-") + product)->selected());

    // Another theme chosen elsewhere shows at the end of the closed header, not once open.
    controller->setTheme(split.dark.front());
    panelSettle();
    EXPECT_EQ(byKey<kit::ElidedText>(panel, QStringLiteral("side-themes-current"))->text(), split.dark.front().name);
    QTest::mouseClick(byKey(panel, QStringLiteral("side-themes-others")), Qt::LeftButton);
    panelSettle();
    EXPECT_FALSE(byKey(panel, QStringLiteral("side-themes-current")));
    panelTypeInto(byKey<kit::Field>(panel, QStringLiteral("side-themes-search")),
                  QStringLiteral("no theme is called this"));
    ASSERT_TRUE(spinUntil([&] { return byKey(panel, QStringLiteral("side-themes-none")); }));
    EXPECT_TRUE(byKey(panel, QStringLiteral("side-theme-") + product)) << "the product's themes stay";
    QTest::mouseClick(byKey(panel, QStringLiteral("side-page-0")), Qt::LeftButton);
    QTest::mouseClick(byKey(panel, QStringLiteral("side-page-3")), Qt::LeftButton);
    panelSettle();
    auto *page = panel->findChild<workspace::AppearancePage *>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->othersOpen()) << "coming back starts closed";
}

// --- server picker ---

TEST(ServerPickerRules, PlacesThePopoverWhereThereIsRoom)
{
    const QSize screen(1000, 900);
    auto up = workspace::placeBelowAnchor(screen, QRect(100, 600, 80, 50), true, 800);
    EXPECT_FALSE(up.down) << "238 below against 588 above";
    EXPECT_EQ(up.maxHeight, 520);
    EXPECT_EQ(up.y, 600 - 4 - 520);
    EXPECT_EQ(up.width, 500);
    auto down = workspace::placeBelowAnchor(screen, QRect(100, 538, 80, 50), false, 200);
    EXPECT_TRUE(down.down) << "312 below is room enough";
    EXPECT_EQ(down.y, 538 + 50 + 4);
    EXPECT_EQ(down.width, 460);
    EXPECT_EQ(workspace::placeBelowAnchor(screen, QRect(980, 10, 10, 10), true, 100).x, 1000 - 500 - 8);
    EXPECT_EQ(workspace::placeBelowAnchor(QSize(300, 600), QRect(2, 10, 10, 10), true, 100).width, 284);
}

TEST_F(Panel, ServerPickerFindsMarksAndPicks)
{
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral(" Lab ");
    data().groups.push_back(group);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("deploy");
    data().identities.push_back(identity);
    auto alpha = panelAddHost(data(), QStringLiteral("alpha"), QStringLiteral("10.0.0.1"),
                              {QStringLiteral("blue"), QStringLiteral("green")}, group->id);
    alpha->ssh.identityId = identity->id;
    auto beta = panelAddHost(data(), QStringLiteral("beta"), QStringLiteral("10.0.0.2"));
    beta->lastConnected = QDateTime::currentDateTime().addSecs(-120);
    auto telnet = panelAddHost(data(), QStringLiteral("gamma"), QStringLiteral("10.0.0.3"));
    telnet->protocol = vault::HostProtocol::telnet;
    panelAddHost(data(), QStringLiteral("no address"), QString());
    data().changed();

    EXPECT_EQ(workspace::pickableHosts(data()), (vault::ItemList<vault::Host>{alpha, beta}));
    EXPECT_TRUE(workspace::pickerMatches(data(), *alpha, QStringLiteral("DEPLOY green")));
    EXPECT_FALSE(workspace::pickerMatches(data(), *alpha, QStringLiteral("deploy red")));
    EXPECT_EQ(workspace::pickerTagHit(*alpha, QStringLiteral("gre")), QStringLiteral("green"));
    EXPECT_FALSE(workspace::pickerTagHit(*alpha, QStringLiteral("alp")));
    EXPECT_EQ(workspace::pickerGroupPath(data(), *alpha), QStringLiteral("Lab"));
    EXPECT_EQ(workspace::pickerGroupBys(data()).size(), 4u);

    std::optional<workspace::PickedServer> picked;
    bool closed = false;
    vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::tag);
    auto *panel = show(new workspace::ServerPickerPanel(
                           *controller, [&](const workspace::PickedServer &value) { picked = value; },
                           [&] { closed = true; }, false, beta->id),
                       QSize(480, 520));
    ASSERT_TRUE(spinUntil([&] { return panel->search()->editor()->hasFocus(); }));
    EXPECT_EQ(panel->mark(), 1) << "the current host's recent line, after This computer";
    EXPECT_TRUE(byKey(panel, QStringLiteral("picker-host-") + alpha->id));
    EXPECT_TRUE(byKey(panel, QStringLiteral("picker-host-") + alpha->id + QStringLiteral("-2"))) << "under both tags";
    QLineEdit *field = panel->search()->editor();
    ASSERT_EQ(panel->lines().size(), 5u)
        << "This computer, beta as recent, alpha under blue and green, beta without tag";
    key(field, Qt::Key_Up);
    key(field, Qt::Key_Up);
    EXPECT_EQ(panel->mark(), 4) << "up from the first line wraps";
    key(field, Qt::Key_Down);
    EXPECT_EQ(panel->mark(), 0);
    QTest::keyClicks(field, QStringLiteral("comp"));
    panelSettle();
    EXPECT_TRUE(byKey(panel, QStringLiteral("picker-local"))) << "This computer holds the query";
    EXPECT_EQ(panel->mark(), 0);
    panelTypeInto(panel->search(), QStringLiteral("gre"));
    EXPECT_EQ(panelTextOf(panel, QStringLiteral("picker-host-") + alpha->id, QStringLiteral("detail")),
              QStringLiteral("#green"));
    panelTypeInto(panel->search(), QStringLiteral("nothing at all"));
    EXPECT_TRUE(byKey(panel, QStringLiteral("picker-empty")));
    key(field, Qt::Key_Return);
    EXPECT_FALSE(picked) << "nothing to take";
    panelTypeInto(panel->search(), QStringLiteral("deploy"));
    key(field, Qt::Key_Return);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<vault::Host>>(*picked));
    EXPECT_EQ(std::get<std::shared_ptr<vault::Host>>(*picked), alpha);
    key(field, Qt::Key_Escape);
    EXPECT_TRUE(closed);
    vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::group);
}

TEST_F(Panel, ServerPickerKeepsALineAndTheMarkAsAnotherHostChanges)
{
    vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::none);
    auto alpha = panelAddHost(data(), QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    auto beta = panelAddHost(data(), QStringLiteral("beta"), QStringLiteral("10.0.0.2"));
    data().changed();
    auto *panel = show(new workspace::ServerPickerPanel(*controller, {}, {}, true, std::nullopt), QSize(460, 420));
    QLineEdit *field = panel->search()->editor();
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    key(field, Qt::Key_Down);
    ASSERT_EQ(panel->mark(), 1);
    const QString alphaKey = QStringLiteral("picker-host-") + alpha->id;
    const QPointer<QWidget> line = byKey(panel, alphaKey);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->property("marked").toBool());
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed",
         [&] {
             beta->label = QStringLiteral("bravo");
             data().changed();
         }},
        {"another is added", [&] { panelAddHost(data(), QStringLiteral("charlie"), QStringLiteral("10.0.0.3")); }},
        {"another is trashed", [&] { data().trash(beta); }},
    };
    for (const auto &c : cases) {
        c.change();
        data().changed();
        panelSettle();
        EXPECT_EQ(byKey(panel, alphaKey), line.data()) << c.name;
        EXPECT_EQ(panel->mark(), 1) << c.name;
        EXPECT_TRUE(line && line->property("marked").toBool()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), field) << c.name;
    }
    EXPECT_FALSE(byKey(panel, QStringLiteral("picker-host-") + beta->id));
    key(field, Qt::Key_Down);
    EXPECT_EQ(byKey(panel, alphaKey), line.data()) << "the mark moves without making the lines again";
    EXPECT_FALSE(line && line->property("marked").toBool());
    vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::group);
}

// --- screenshots ---

TEST_F(Panel, Screenshots)
{
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("Europe");
    data().groups.push_back(group);
    auto web = panelAddHost(data(), QStringLiteral("web"), QStringLiteral("web.internal"),
                            {QStringLiteral("prod"), QStringLiteral("eu")});
    web->environment = QStringLiteral("production");
    web->lastConnected = QDateTime::currentDateTime().addSecs(-3600 * 3);
    auto db = panelAddHost(data(), QStringLiteral("db"), QStringLiteral("db.internal"));
    db->lastConnected = QDateTime::currentDateTime().addSecs(-300);
    panelAddHost(data(), QStringLiteral("paris-1"), QStringLiteral("10.1.0.1"), {}, group->id);
    auto workgroup = std::make_shared<vault::Workgroup>();
    workgroup->label = QStringLiteral("Deploy night");
    data().workgroups.push_back(workgroup);
    for (const auto &[label, script] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("disk usage"), QStringLiteral("df -h")},
             {QString(), QStringLiteral("journalctl -u nginx --since today | tail -n 50")},
             {QStringLiteral("restart"),
              QStringLiteral("sudo systemctl restart nginx\nsudo systemctl status nginx")}}) {
        auto s = std::make_shared<vault::Snippet>();
        s->label = label;
        s->script = script;
        data().snippets.push_back(s);
    }
    data().changed();
    openLocalTab();
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        // Saved, and every text of the window is readable.
        const auto shoot = [&](const QString &name) {
            const QImage shot = window->grab().toImage();
            EXPECT_TRUE(shot.save(panelOutputPath(name)));
            EXPECT_TRUE(qv::test::everyTextLegible(shot, window.get(), window.get())) << name.toStdString();
        };
        controller->showNewTab();
        auto *page = show(new workspace::NewTabPage(*controller), QSize(980, 620));
        panelSettle();
        shoot(QStringLiteral("new-tab-page") + suffix);
        panelTypeInto(page, QStringLiteral("admin@10.0.0.9"));
        shoot(QStringLiteral("new-tab-quick-connect") + suffix);

        app::TerminalTab &tab = *controller->tabs().front();
        tab.sidePage = workspace::savedCommandsPage;
        auto *panel = show(new workspace::TerminalSidePanel(*controller, tab), QSize(320, 560));
        panelSettle();
        shoot(QStringLiteral("side-panel-commands") + suffix);
        QTest::mouseClick(byKey(panel, QStringLiteral("side-page-3")), Qt::LeftButton);
        panelSettle();
        shoot(QStringLiteral("side-panel-appearance") + suffix);

        show(new workspace::ServerPickerPanel(*controller, {}, {}, true, std::nullopt), QSize(460, 420));
        panelSettle();
        shoot(QStringLiteral("server-picker") + suffix);
        window.reset();
        panelSettle();
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

TEST_F(Panel, QuickConnectChecksTheTargetAndReusesItsLogin)
{
    struct Case {
        const char *line;
        const char *address; // empty: refused
        std::optional<int> port;
    };
    const Case cases[] = {
        {"root@[::1] -p 2222", "::1", 2222},
        {"[fe80::1%eth0]", "fe80::1%eth0", std::nullopt},
        {"ssh admin@db.example -p 1", "db.example", 1},
        {"[zz::1]", "", std::nullopt},
        {"root@[10.0.0.1]", "", std::nullopt},
        {"root@::1", "", std::nullopt},
        {"-oProxyCommand=x@box", "", std::nullopt},
        {"user@-box", "", std::nullopt},
        {"us\x01"
         "er@box",
         "", std::nullopt},
        {"box -p 65536", "", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto host = controller->quickConnectHost(QString::fromUtf8(c.line));
        ASSERT_EQ(host != nullptr, *c.address != 0) << c.line;
        if (!host) continue;
        EXPECT_EQ(host->address, QString::fromUtf8(c.address)) << c.line;
        EXPECT_EQ(host->ssh.port, c.port) << c.line;
    }

    // One login per typed user, taken again by later connections; a saved host's own login is
    // never borrowed.
    auto saved = std::make_shared<vault::Identity>();
    saved->username = QStringLiteral("alice");
    data().identities.push_back(saved);
    panelAddHost(data(), QStringLiteral("kept"), QStringLiteral("kept.example"))->ssh.identityId = saved->id;
    const size_t before = data().identities.size();
    const auto first = controller->quickConnectHost(QStringLiteral("alice@one.example"));
    const auto second = controller->quickConnectHost(QStringLiteral("ssh alice@two.example -p 2200"));
    const auto other = controller->quickConnectHost(QStringLiteral("bob@one.example"));
    ASSERT_TRUE(first && second && other);
    EXPECT_NE(first->ssh.identityId, saved->id);
    EXPECT_EQ(first->ssh.identityId, second->ssh.identityId);
    EXPECT_NE(first->ssh.identityId, other->ssh.identityId);
    EXPECT_EQ(data().identities.size(), before + 2);
    EXPECT_EQ(data().identity(first->ssh.identityId)->username, QStringLiteral("alice"));
}

TEST_F(Panel, ServerPickerPopoverAnswersTheChoiceOrNothing)
{
    panelAddHost(data(), QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    data().changed();
    auto *anchor = show(new QWidget, QSize(900, 700));
    anchor->setFixedSize(120, 30);
    for (const int answer : {Qt::Key_Escape, Qt::Key_Return}) {
        std::optional<std::optional<workspace::PickedServer>> result;
        auto task = [](QWidget *a, app::AppController &c,
                       std::optional<std::optional<workspace::PickedServer>> &out) -> QCoro::Task<void> {
            out = co_await workspace::showServerPicker(a, c, std::nullopt, true);
        }(anchor, *controller, result);
        QWidget *popover = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            popover = QApplication::activePopupWidget();
            return popover && popover->findChild<workspace::ServerPickerPanel *>();
        }));
        auto *panel = popover->findChild<workspace::ServerPickerPanel *>();
        EXPECT_GE(popover->geometry().top(), anchor->mapToGlobal(QPoint(0, anchor->height())).y()) << "opens below";
        // Room for every line: a short list shows whole, its last row not cut.
        ASSERT_NE(panel->findChild<QScrollArea *>(), nullptr);
        EXPECT_EQ(panel->findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0)
            << "popover " << popover->height() << " for " << panel->contentHeight();
        QTest::keyClick(panel->search()->editor(), Qt::Key(answer));
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        if (answer == Qt::Key_Escape) EXPECT_FALSE(*result);
        else {
            ASSERT_TRUE(*result);
            EXPECT_EQ(std::get<QString>(**result), QStringLiteral("local")) << "the mark starts on This computer";
        }
    }
}

TEST_F(Panel, TheShellsDeckShowsTheNewTabPageWithItsFieldFocused)
{
    shell::installFrameSeams();
    auto earlier = shell::newTabPage().provide(shell::deckPage(
        [](shell::ShellServices services) -> QWidget * { return new workspace::NewTabPage(services); }));
    auto *shellView = show(new shell::AppShell(*controller), QSize(1100, 680));
    controller->showNewTab();
    panelSettle();
    auto *page = qobject_cast<workspace::NewTabPage *>(shellView->front());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->search()->editor()->hasFocus(); }));
    QTest::mouseClick(byKey(page, QStringLiteral("new-tab-local")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return controller->active() == 0 && shellView->front() != page; }));
    panelTypeInto(page, QStringLiteral("left behind"));
    controller->showNewTab();
    ASSERT_TRUE(spinUntil([&] { return shellView->front() == page && page->search()->editor()->hasFocus(); }));
    EXPECT_TRUE(page->search()->text().isEmpty()) << "every new request starts empty";
    QTest::keyClick(page->search()->editor(), Qt::Key_Escape);
    panelSettle();
    EXPECT_EQ(controller->active(), 0) << "Escape on the empty page goes back to the last tab";
    window.reset();
    shell::newTabPage().provide(std::move(earlier));
}
