// Workgroups over a controller with a session-core double: hosts opened together in grids,
// saving and the names it gives, the windows JSON as the dirty test compares it, reopening with
// servers left out, the close and quit questions, the hosts inside a choice, and the desktop and
// phone pages offscreen with screenshots, dark and light.
#include "tests/app/sessions/SessionFakes.h"

#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "app/sessions/TabTitle.h"
#include "app/teams/WorkgroupActions.h"
#include "app/teams/WorkgroupsPage.h"
#include "app/teams/service/WorkgroupService.h"
#include "app/workspace/DesktopMenu.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "data/teams/WorkgroupLines.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/Workgroup.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Ws.h"
#include "mobile/teams/WorkgroupsPhonePage.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace app;
using teams::WorkgroupService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString workgroupShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void workgroupSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

struct WorkgroupWorld {
    vault::AppData data;
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<FakeControllerCore> controllerCore = std::make_shared<FakeControllerCore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<AppController> c;
    WorkgroupService *service = nullptr;
    std::unique_ptr<QWidget> window;

    WorkgroupWorld()
    {
        kit::buildTheme();
        kit::Motion::setReduced(true);
        c = std::make_unique<AppController>(data);
        c->setSessionCore(core);
        c->setControllerCore(controllerCore);
        c->setClock(clock);
        service = &WorkgroupService::madeFor(*c);
    }
    ~WorkgroupWorld()
    {
        window.reset();
        const auto tabs = c->tabs();
        for (const auto &tab : tabs) c->closeTab(tab.get());
        QCoreApplication::processEvents();
        c.reset();
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }
    std::shared_ptr<vault::Host> host(const QString &label, const QString &address = {})
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = address.isNull() ? label + QStringLiteral(".example") : address;
        data.hosts.push_back(h);
        return h;
    }
    WorkgroupService::HostList hosts(int n)
    {
        WorkgroupService::HostList list;
        for (int i = 0; i < n; ++i) list.push_back(host(QStringLiteral("h%1").arg(i + 1)));
        return list;
    }
    QWidget *context()
    {
        if (!window) {
            window = std::make_unique<QWidget>();
            window->resize(900, 640);
            new QVBoxLayout(window.get());
            window->show();
        }
        return window.get();
    }
    template<class W = QWidget> W *find(const QString &key) const
    {
        for (W *w : window->findChildren<W *>(key))
            if (w->isVisibleTo(window.get())) return w;
        return nullptr;
    }
    bool click(const QString &key)
    {
        QAbstractButton *button = nullptr;
        spinUntil(
            [&] {
                button = find<QAbstractButton>(key);
                return button && button->isEnabled();
            },
            3000);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        workgroupSettle();
        return true;
    }
    WorkgroupService::Open open(WorkgroupService::HostList list) { return awaitTask(service->openHosts(list)); }
    // The split shape of a tab's layout: "p" a pane, "h(...)" side by side, "v(...)" stacked.
    static QString shape(const PaneTree &tree)
    {
        if (tree.isLeaf()) return QStringLiteral("p");
        QStringList parts;
        for (const auto &child : tree.children()) parts << shape(child);
        return (tree.vertical() ? QStringLiteral("v(") : QStringLiteral("h(")) + parts.join(',') + ')';
    }
};

} // namespace

TEST(WorkgroupService, OpensHostsTogetherInGridsOfSixteen)
{
    const struct {
        int hosts;
        std::vector<QString> shapes;
    } cases[] = {
        {1, {QStringLiteral("p")}},
        {3, {QStringLiteral("v(h(p,p),p)")}},
        {5, {QStringLiteral("v(h(p,p,p),h(p,p))")}},
        {16, {QStringLiteral("v(h(p,p,p,p),h(p,p,p,p),h(p,p,p,p),h(p,p,p,p))")}},
        {17, {QStringLiteral("v(h(p,p,p,p),h(p,p,p,p),h(p,p,p,p),h(p,p,p,p))"), QStringLiteral("p")}},
    };
    for (const auto &c : cases) {
        WorkgroupWorld w;
        const auto opened = w.open(w.hosts(c.hosts));
        ASSERT_TRUE(opened) << c.hosts;
        const auto tabs = opened->liveTabs();
        ASSERT_EQ(tabs.size(), c.shapes.size()) << c.hosts;
        for (size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(WorkgroupWorld::shape(tabs[i]->layout()), c.shapes[i]) << c.hosts;
            EXPECT_EQ(w.service->of(*tabs[i]), opened.get());
        }
        EXPECT_EQ(w.c->tabs().size(), c.shapes.size()) << "every tab joined the main window";
        EXPECT_FALSE(awaitTask(w.service->isDirty(opened))) << "clean right after opening";
        EXPECT_FALSE(opened->saved);
    }
    WorkgroupWorld w;
    const auto none = w.open({w.host(QStringLiteral("serial"), QString(""))});
    EXPECT_FALSE(none) << "hosts without an address open nothing";
    EXPECT_TRUE(w.c->tabs().empty());
}

TEST(WorkgroupService, APresetTakingPanesOfAWorkgroupsTabEditsOrLeavesTheWorkgroup)
{
    WorkgroupWorld w;
    w.c->fillFromOpenTabs = true;
    const auto five = w.open(w.hosts(5));
    const auto pair = w.open(w.hosts(2));
    awaitTask(w.service->save(five, QStringLiteral("five")));
    awaitTask(w.service->save(pair, QStringLiteral("pair")));
    ASSERT_FALSE(five->touched);
    w.c->openLocal();
    app::TerminalTab *lone = w.c->tabs().back().get();

    // Three of the five panes: that tab stays, and its workgroup is edited.
    ASSERT_TRUE(w.c->applyLayout(lone, vault::LayoutPreset::grid));
    EXPECT_EQ(lone->panes.size(), 4u);
    ASSERT_EQ(five->liveTabs().size(), 1u);
    EXPECT_EQ(five->liveTabs().front()->panes.size(), 2u);
    EXPECT_TRUE(five->touched) << "a workgroup's tab that gave panes is a change of the workgroup";

    // Both panes of the pair: its tab leaves the bar and the workgroup.
    w.c->openLocal();
    app::TerminalTab *other = w.c->tabs().back().get();
    w.c->moveTabToSlot(other, 0);
    w.c->moveTabToSlot(pair->liveTabs().front().get(), 0);
    ASSERT_TRUE(w.c->applyLayout(other, vault::LayoutPreset::mainAndTwo));
    EXPECT_EQ(other->panes.size(), 3u);
    EXPECT_TRUE(pair->liveTabs().empty()) << "the tab taken whole is no tab of the workgroup any longer";
    const auto &open = w.service->open();
    EXPECT_EQ(std::find(open.begin(), open.end(), pair), open.end()) << "a workgroup left without tabs is closed";
    EXPECT_NE(std::find(open.begin(), open.end(), five), open.end());
}

TEST(WorkgroupService, SavingNamesTabsAndTheDirtyTestFollowsTheSavedForm)
{
    WorkgroupWorld w;
    const auto web = w.open(w.hosts(2));
    const auto db = w.open({w.host(QStringLiteral("db1"))});
    // One workgroup of three tabs: a two-pane tab, db1 and a lone pane named "New workgroup".
    const auto alone = w.open({w.host(QStringLiteral("cache"))});
    std::shared_ptr<TerminalTab> dbTab = db->liveTabs().front(), aloneTab = alone->liveTabs().front();
    dbTab->name = QStringLiteral("db1");
    db->tabs.clear();
    alone->tabs.clear();
    dbTab->workgroupScope = aloneTab->workgroupScope = &web->broadcast;
    // A lone tab opened by itself keeps "New workgroup"; beside another of that name the
    // controller named it apart.
    aloneTab->name = teams::WorkgroupTexts("en").newWorkgroup();
    const auto saved = awaitTask(w.service->save(web, QStringLiteral("web")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(web->liveTabs().size(), 3u) << "tabs that took its scope joined it";
    EXPECT_EQ(w.c->tabs()[0]->name, QStringLiteral("web"));
    EXPECT_EQ(dbTab->name, QStringLiteral("db1"));
    EXPECT_EQ(aloneTab->name, QStringLiteral("web"));
    EXPECT_EQ(w.data.workgroups.size(), 1u);
    EXPECT_EQ(saved->label, QStringLiteral("web"));
    EXPECT_EQ(saved->hostIds().size(), 4);
    EXPECT_FALSE(web->touched);
    EXPECT_FALSE(awaitTask(w.service->isDirty(web)));

    // A split share changed by enough to change its rounded value counts; focus does not.
    TerminalTab &pair = *w.c->tabs()[0];
    pair.focus = 1;
    EXPECT_FALSE(awaitTask(w.service->isDirty(web))) << "the focused pane is not saved";
    pair.setLayout(PaneTree::branch(false, {0.7, 0.3}, pair.layout().children()));
    EXPECT_TRUE(awaitTask(w.service->isDirty(web)));
    awaitTask(w.service->save(web, QStringLiteral("web")));
    EXPECT_EQ(w.data.workgroups.size(), 1u) << "saved in place";

    // Closing a pane that is not the tab's only pane marks it touched and asks nothing.
    awaitTask(teams::closePaneAsking(w.context(), *w.service, &pair, pair.panes[1].get()));
    EXPECT_TRUE(web->touched);
    EXPECT_EQ(pair.panes.size(), 1u);
    EXPECT_TRUE(awaitTask(w.service->isDirty(web)));
}

// Two vaults open side by side: each finds its own service as its part, and each tab is shown
// under its own workgroup's label until it leaves the workgroup.
TEST(WorkgroupService, EachOpenVaultFindsItsOwnPartAndItsTabsTheirOwnLabel)
{
    WorkgroupWorld first, second;
    EXPECT_EQ(WorkgroupService::of(static_cast<SessionTabs &>(*first.c)), first.service);
    EXPECT_EQ(WorkgroupService::of(static_cast<OpenVault &>(*second.c)), second.service);
    EXPECT_NE(first.service, second.service);
    const auto web = first.open(first.hosts(1));
    const auto db = second.open(second.hosts(2));
    awaitTask(first.service->save(web, QStringLiteral("web")));
    awaitTask(second.service->save(db, QStringLiteral("db")));
    const std::shared_ptr<TerminalTab> webTab = web->liveTabs().front(), dbTab = db->liveTabs().front();
    EXPECT_EQ(app::workgroupTitle(*webTab), QStringLiteral("web"));
    EXPECT_EQ(app::workgroupTitle(*dbTab), QStringLiteral("db"));
    db->setLabel(QStringLiteral("db-2"));
    EXPECT_EQ(app::workgroupTitle(*dbTab), QStringLiteral("db-2")) << "a renamed workgroup renames its tabs";

    first.c->closeTab(webTab.get());
    EXPECT_TRUE(first.service->open().empty()) << "its last tab gone, the workgroup is closed";
    EXPECT_FALSE(app::workgroupTitle(*webTab)) << "a tab out of its workgroup has no label of it";
    EXPECT_EQ(app::workgroupTitle(*dbTab), QStringLiteral("db-2"));
}

TEST(WorkgroupService, WindowsJsonIsTheSameTextForTheSameWindows)
{
    const auto frame = [](double x, double y, double wd, double h, std::optional<QString> monitor = std::nullopt) {
        vault::SavedFrame f;
        f.x = x, f.y = y, f.w = wd, f.h = h, f.monitor = std::move(monitor);
        return f;
    };
    vault::SavedTab thirds;
    thirds.layout = vault::SplitTree<QString>::branch(false, {1.0 / 3, 1.0 / 3, 1.0 / 3},
                                                      {vault::SplitTree<QString>::leaf("a"),
                                                       vault::SplitTree<QString>::leaf("b"),
                                                       vault::SplitTree<QString>::leaf("c")});
    thirds.title = QStringLiteral("web");
    thirds.focus = true;
    const struct {
        const char *what;
        std::optional<vault::SavedFrame> frame;
        const char *json;
        bool frameKept;
    } cases[] = {
        {"no frame", std::nullopt,
         R"([{"tabs":[{"title":"web","focus":true,"layout":{"vertical":false,"sizes":[0.333,0.333,0.333],"children":[{"pane":{"host":"a"}},{"pane":{"host":"b"}},{"pane":{"host":"c"}}]}}]}])",
         false},
        {"half points away from zero", frame(10.5, -3.5, 900.4, 560.5, QStringLiteral("HDMI-1")),
         R"([{"frame":{"x":11,"y":-4,"w":900,"h":561,"monitor":"HDMI-1"},"tabs":[{"title":"web","focus":true,"layout":{"vertical":false,"sizes":[0.333,0.333,0.333],"children":[{"pane":{"host":"a"}},{"pane":{"host":"b"}},{"pane":{"host":"c"}}]}}]}])",
         true},
        {"too narrow a frame", frame(0, 0, 99, 400), nullptr, false},
        {"too low a frame", frame(0, 0, 400, 99.4), nullptr, false},
    };
    for (const auto &c : cases) {
        vault::SavedWindow window;
        window.tabs = {thirds};
        window.frame = c.frame;
        const QString text = teams::windowsJson({window});
        if (c.json) {
            EXPECT_EQ(text.toStdString(), c.json) << c.what;
        }
        EXPECT_EQ(teams::windowsJson({window}), text) << c.what << ": twice the same";
        // Read back as the vault store reads it, then encoded again.
        const auto read = vault::Workgroup::windowsFromJson(vault::Json::parse(text.toStdString()));
        ASSERT_EQ(read.size(), 1u) << c.what;
        EXPECT_EQ(read[0].frame.has_value(), c.frameKept) << c.what;
        EXPECT_EQ(read[0].tabs[0].layout.leaves().size(), 3u) << c.what;
        if (c.frameKept) {
            EXPECT_EQ(teams::windowsJson(read), text) << c.what << ": a round trip keeps the text";
        }
    }
}

TEST(WorkgroupService, ReopeningLeavesOutGoneAndTrashedServers)
{
    WorkgroupWorld w;
    auto a = w.host(QStringLiteral("a")), b = w.host(QStringLiteral("b")), gone = w.host(QStringLiteral("gone"));
    auto saved = std::make_shared<vault::Workgroup>();
    saved->label = QStringLiteral("night");
    vault::SavedTab two;
    two.layout = vault::SplitTree<QString>::branch(
        true, {0.5, 0.5}, {vault::SplitTree<QString>::leaf(a->id), vault::SplitTree<QString>::leaf(b->id)});
    vault::SavedTab lost;
    lost.layout = vault::SplitTree<QString>::leaf(gone->id);
    lost.title = QStringLiteral("lost");
    vault::SavedWindow window;
    window.tabs = {two, lost};
    window.frame = vault::SavedFrame{0, 0, 900, 560, std::nullopt};
    saved->windows = {window};
    w.data.workgroups.push_back(saved);
    w.data.trash(b);
    std::erase(w.data.hosts, gone);

    // The live server comes from a vault whose sender is not verified: it is named before opening.
    a->vaultId = QStringLiteral("shared-1");
    w.data.unverified = {QStringLiteral("shared-1")};
    const teams::OpenChecks checks = teams::checkBeforeOpening(w.data, *saved);
    EXPECT_EQ(checks.unverified, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(checks.production.isEmpty());
    w.data.unverified.clear();
    a->vaultId.reset();
    EXPECT_EQ(checks.live, 1);
    EXPECT_EQ(checks.leftOut, 2) << "one in the trash, one gone";
    EXPECT_EQ(teams::serversLine(w.data.checkWorkgroup(*saved), teams::WorkgroupTexts("en")),
              QStringLiteral("1 servers, 2 missing"));

    const auto opened = awaitTask(w.service->reopen(saved));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->liveTabs().size(), 1u) << "the tab of the gone server is skipped";
    TerminalTab &tab = *opened->liveTabs().front();
    EXPECT_EQ(tab.panes.size(), 1u);
    EXPECT_EQ(tab.pane().host(), a);
    EXPECT_EQ(tab.name, QStringLiteral("night")) << "an empty saved title takes the label";
    EXPECT_EQ(w.c->tabs().size(), 1u) << "without several windows a framed window opens in the main one";
    EXPECT_EQ(w.service->openOf(*saved), opened);

    // Opening it again only shows its tab; closing its last tab ends it.
    awaitTask(teams::openWorkgroupAsking(w.context(), *w.service, saved));
    EXPECT_EQ(w.c->tabs().size(), 1u);
    w.c->closeTab(&tab);
    EXPECT_FALSE(w.service->openOf(*saved));
    EXPECT_TRUE(w.service->open().empty());
}

TEST(WorkgroupActions, TabsShowTheLabelUntilNamedAndAKeptSessionIsNamedOnClosing)
{
    WorkgroupWorld w;
    const l10n::AppLocalizations en(QStringLiteral("en"));
    const auto opened = w.open(w.hosts(3));
    auto db = w.host(QStringLiteral("db1"));
    const auto single = w.open({db});
    std::shared_ptr<TerminalTab> grid = opened->liveTabs().front(), lone = single->liveTabs().front();
    EXPECT_EQ(app::shownTitle(*grid, en), teams::WorkgroupTexts("en").newWorkgroup()) << "no label yet";
    lone->name = QStringLiteral("db1");
    awaitTask(w.service->save(opened, QStringLiteral("web")));
    awaitTask(w.service->save(single, QStringLiteral("night")));
    EXPECT_EQ(app::shownTitle(*grid, en), QStringLiteral("web"));
    EXPECT_EQ(lone->name, QStringLiteral("db1")) << "a single pane keeps its own name";
    EXPECT_EQ(app::shownTitle(*lone, en), QStringLiteral("night")) << "but is shown under the label";
    lone->rename(QStringLiteral("primary"));
    lone->namedByUser = true;
    EXPECT_EQ(app::shownTitle(*lone, en), QStringLiteral("primary")) << "a name of the user's own wins";
    EXPECT_FALSE(app::workgroupTitle(*lone));

    // Closing a tab attached to a kept tmux session says it goes on running, once and only while
    // no other tab shows that session.
    const struct {
        const char *what;
        bool attached;
        bool shownElsewhere;
        bool noted;
    } cases[] = {
        {"attached, only here", true, false, true},
        {"not attached", false, false, false},
        {"shown in another tab too", true, true, false},
    };
    for (const auto &c : cases) {
        WorkgroupWorld k;
        auto host = k.host(QStringLiteral("build"));
        const auto tab = awaitTask(k.service->openHosts({host}))->liveTabs().front();
        tab->keptSession = QStringLiteral("deploy");
        tab->hasTmuxLink = c.attached;
        tab->name = QStringLiteral("build <\x1b>");
        if (c.shownElsewhere) {
            const auto other = awaitTask(k.service->openHosts({host}))->liveTabs().front();
            other->keptSession = QStringLiteral("deploy");
        }
        QWidget *context = k.context();
        EXPECT_TRUE(awaitTask(workspace::closeTabAsking(context, *k.c, tab.get()))) << c.what;
        const auto open = k.c->allTabs();
        EXPECT_EQ(std::find(open.begin(), open.end(), tab), open.end()) << c.what;
        auto *toast = k.window->findChild<kit::Toast *>();
        EXPECT_EQ(toast != nullptr, c.noted) << c.what;
        if (toast && c.noted) {
            EXPECT_EQ(toast->text(),
                      QStringLiteral("build <> goes on running on the server. Resume it from Active Sessions."))
                << "the name without its control characters";
        }
    }
}

TEST(WorkgroupActions, TheTabBarOffersSavingWhileTheWorkgroupIsNewOrEdited)
{
    WorkgroupWorld w;
    std::unique_ptr<workspace::TabWorkgroupSave> before = workspace::tabWorkgroupSave().provide(nullptr);
    teams::offerSavingInTabBar();
    const auto opened = w.open(w.hosts(2));
    const auto tab = opened->liveTabs().front();
    auto *end = new workspace::TabBarEnd(*w.c, w.context());
    w.context()->layout()->addWidget(end);
    w.context()->layout()->setAlignment(end, Qt::AlignTop | Qt::AlignRight);
    end->setTab(tab);
    workgroupSettle();
    ASSERT_TRUE(end->saveButton()->isVisible()) << "never saved";
    EXPECT_EQ(end->saveText(), QStringLiteral("Not saved"));
    EXPECT_EQ(end->saveButton()->toolTip(), QStringLiteral("Save"));
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        end->update();
        workgroupSettle();
        end->grab().save(workgroupShot(brightness == kit::Brightness::dark ? QStringLiteral("tabbar-save-dark.png")
                                                                           : QStringLiteral("tabbar-save-light.png")));
    }

    // A tap asks for the name of a workgroup that has none, then saves it: the button goes.
    QTest::mouseClick(end->saveButton(), Qt::LeftButton);
    workgroupSettle();
    auto *field = w.find(QStringLiteral("workgroup-name"));
    ASSERT_TRUE(field) << "the name is asked for";
    QTest::keyClicks(field->focusProxy() ? field->focusProxy() : field, QStringLiteral("web"));
    ASSERT_TRUE(w.click(QStringLiteral("workgroup-name-save")));
    ASSERT_TRUE(spinUntil([&] { return w.data.workgroups.size() == 1; }, 3000));
    end->refresh();
    EXPECT_FALSE(end->saveButton()->isVisibleTo(end)) << "saved and unchanged";

    // Changed after saving: "Edited", and a tap saves under the label without asking.
    w.c->evenLayout(tab.get());
    EXPECT_TRUE(opened->touched);
    end->refresh();
    EXPECT_TRUE(end->saveButton()->isVisibleTo(end));
    EXPECT_EQ(end->saveText(), QStringLiteral("Edited"));
    QTest::mouseClick(end->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !opened->touched; }, 3000));
    EXPECT_FALSE(w.find(QStringLiteral("workgroup-name"))) << "the label was used";
    EXPECT_EQ(w.data.workgroups.size(), 1u) << "saved in place";
    end->refresh();
    EXPECT_FALSE(end->saveButton()->isVisibleTo(end));

    // The user names a tab of it: the workgroup is edited too.
    w.c->renameTab(*tab, QStringLiteral("front end"));
    EXPECT_EQ(tab->name, QStringLiteral("front end"));
    EXPECT_TRUE(opened->touched) << "a tab's new name is a change of its workgroup";
    end->refresh();
    ASSERT_TRUE(end->saveButton()->isVisibleTo(end));
    QTest::mouseClick(end->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !opened->touched; }, 3000));

    // A tab of no workgroup has no save button.
    const auto plain = std::make_shared<TerminalTab>(std::vector<std::shared_ptr<TerminalPane>>{}, QStringLiteral("x"));
    end->setTab(plain);
    EXPECT_FALSE(end->saveButton()->isVisibleTo(end));
    end->setTab(nullptr);
    workspace::tabWorkgroupSave().provide(std::move(before));
}

TEST(WorkgroupActions, ThePhoneOffersSavingAndWritesTheWorkgroupAtOnce)
{
    WorkgroupWorld w;
    const auto unsaved = w.open(w.hosts(2));
    const auto clean = w.open(w.hosts(1));
    awaitTask(w.service->save(clean, QStringLiteral("clean")));
    const auto touched = w.open(w.hosts(1));
    awaitTask(w.service->save(touched, QStringLiteral("edited")));
    touched->layoutTouched();
    const auto lone = std::make_shared<TerminalTab>(std::vector<std::shared_ptr<TerminalPane>>{}, QStringLiteral("a"));
    const auto pair = std::make_shared<TerminalTab>(
        std::vector<std::shared_ptr<TerminalPane>>{w.c->openPane(w.host(QStringLiteral("p1"))),
                                                   w.c->openPane(w.host(QStringLiteral("p2")))},
        QStringLiteral("pair"));
    const struct {
        const char *what;
        const TerminalTab &tab;
        bool offered;
    } cases[] = {
        {"one pane, no workgroup", *lone, false},
        {"two panes, no workgroup", *pair, true},
        {"never saved", *unsaved->liveTabs().front(), true},
        {"saved, unchanged", *clean->liveTabs().front(), false},
        {"saved, then changed", *touched->liveTabs().front(), true},
    };
    for (const auto &c : cases) EXPECT_EQ(mobile::teams::offersSavingPhone(*w.service, c.tab), c.offered) << c.what;

    // Saving asks for a name (an empty one is refused), writes at once and says so.
    bool done = false, saved = false;
    TerminalTab *tab = unsaved->liveTabs().front().get();
    [](QWidget *context, WorkgroupService &service, TerminalTab *tab, bool &done, bool &saved) -> QCoro::Task<void> {
        saved = co_await mobile::teams::saveWorkgroupPhone(context, service, tab);
        done = true;
    }(w.context(), *w.service, tab, done, saved);
    workgroupSettle();
    auto *overlay = w.window->findChild<mobile::PhoneOverlay *>();
    ASSERT_TRUE(overlay) << "the name is asked for";
    auto *field = overlay->findChild<QLineEdit *>(QStringLiteral("alert-field"));
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    workgroupSettle();
    EXPECT_FALSE(done) << "spaces are no name";
    field->clear();
    QTest::keyClicks(field, QStringLiteral(" ops "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return done; }, 3000));
    EXPECT_TRUE(saved);
    EXPECT_EQ(unsaved->label(), QStringLiteral("ops"));
    ASSERT_TRUE(unsaved->saved);
    EXPECT_EQ(unsaved->saved->label, QStringLiteral("ops"));
    EXPECT_FALSE(mobile::teams::offersSavingPhone(*w.service, *tab)) << "saved and clean";
    auto *toast = mobile::PhoneToast::current(w.window.get());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->request().text, QStringLiteral("Saved as ops"));
}

TEST(WorkgroupActions, ClosingSeveralTabsAsksOnceWhenACommandRuns)
{
    const struct {
        const char *what;
        int tabs;
        bool busy;
        bool asked;
        bool confirm;
    } cases[] = {
        {"two idle tabs", 2, false, false, false},
        {"one busy tab alone", 1, true, false, false},
        {"two tabs, a command runs, closed", 2, true, true, true},
        {"two tabs, a command runs, kept", 2, true, true, false},
    };
    for (const auto &c : cases) {
        WorkgroupWorld w;
        std::vector<TerminalTab *> tabs;
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QStringLiteral("ops");
        w.data.identities.push_back(identity);
        for (int i = 0; i < c.tabs; ++i) {
            WorkgroupService::HostList hosts = w.hosts(2);
            for (const auto &host : hosts) host->ssh.identityId = identity->id;
            tabs.push_back(w.open(hosts)->liveTabs().front().get());
        }
        ASSERT_FALSE(teams::busyOrShared(tabs)) << c.what;
        if (c.busy) {
            ASSERT_TRUE(spinUntil([&] { return w.core->streams.size() >= size_t(2 * c.tabs); }, 3000)) << c.what;
            for (auto &stream : w.core->streams) {
                stream.second.push(wire::TerminalEventConnected{});
                stream.second.push(wire::TerminalEventProgress{1, 40});
            }
            ASSERT_TRUE(spinUntil([&] { return teams::busyOrShared(tabs); }, 3000)) << c.what;
        }
        bool done = false, goOn = false;
        [](QWidget *where, WorkgroupService &service, std::vector<TerminalTab *> tabs, bool &done,
           bool &goOn) -> QCoro::Task<void> {
            goOn = co_await teams::askBeforeClosingBusyTabs(where, service, std::move(tabs));
            done = true;
        }(w.context(), *w.service, tabs, done, goOn);
        workgroupSettle();
        auto *accept = w.find<QAbstractButton>(QStringLiteral("ask-accept"));
        EXPECT_EQ(accept != nullptr, c.asked) << c.what;
        if (accept) {
            EXPECT_EQ(accept->text(), QStringLiteral("Close"));
            const QString all = [&] {
                QStringList texts;
                for (auto *label : w.window->findChildren<QLabel *>()) texts << label->text();
                return texts.join('\n');
            }();
            EXPECT_TRUE(all.contains(QStringLiteral("Close 4 sessions?")))
                << "every pane counts: " << all.toStdString();
            EXPECT_TRUE(
                all.contains(QStringLiteral("Some of them are running a command or are shared, and will stop.")));
            EXPECT_TRUE(w.click(c.confirm ? QStringLiteral("ask-accept") : QStringLiteral("ask-cancel"))) << c.what;
        }
        ASSERT_TRUE(spinUntil([&] { return done; }, 3000)) << c.what;
        EXPECT_EQ(goOn, !c.asked || c.confirm) << c.what;
    }
}

TEST(WorkgroupActions, CloseQuestionsAskOnlyAboutChangedWorkgroups)
{
    enum class Answer { none, discard, cancel, save };
    const struct {
        const char *what;
        bool change;
        Answer answer;
        bool closed;
        bool asked;
        size_t savedAfter;
    } cases[] = {
        {"right after opening", false, Answer::none, true, false, 0},
        {"changed, don't save", true, Answer::discard, true, true, 0},
        {"changed, cancel", true, Answer::cancel, false, true, 0},
        {"changed, save asks a name", true, Answer::save, true, true, 1},
    };
    for (const auto &c : cases) {
        WorkgroupWorld w;
        const auto opened = w.open(w.hosts(2));
        TerminalTab *tab = opened->liveTabs().front().get();
        if (c.change) w.c->evenLayout(tab), tab->rename(QStringLiteral("renamed"));
        QWidget *context = w.context();
        bool done = false, goOn = false;
        [](QWidget *where, WorkgroupService &service, std::vector<TerminalTab *> tabs, bool &done,
           bool &goOn) -> QCoro::Task<void> {
            goOn = co_await teams::askBeforeClosingWorkgroups(where, service, std::move(tabs));
            done = true;
        }(context, *w.service, {tab}, done, goOn);
        workgroupSettle();
        EXPECT_EQ(w.find(QStringLiteral("workgroup-discard")) != nullptr, c.asked) << c.what;
        if (c.answer == Answer::discard) {
            EXPECT_TRUE(w.click(QStringLiteral("workgroup-discard"))) << c.what;
        }
        if (c.answer == Answer::cancel) {
            EXPECT_TRUE(w.click(QStringLiteral("workgroup-cancel"))) << c.what;
        }
        if (c.answer == Answer::save) {
            EXPECT_TRUE(w.click(QStringLiteral("workgroup-save-now"))) << c.what;
            auto *save = w.find<QAbstractButton>(QStringLiteral("workgroup-name-save"));
            ASSERT_TRUE(save) << c.what;
            EXPECT_FALSE(save->isEnabled()) << "no name, no saving";
            auto *field = w.find(QStringLiteral("workgroup-name"));
            ASSERT_TRUE(field);
            QTest::keyClicks(field->focusProxy() ? field->focusProxy() : field, QStringLiteral("  deploy "));
            EXPECT_TRUE(w.click(QStringLiteral("workgroup-name-save"))) << c.what;
        }
        ASSERT_TRUE(spinUntil([&] { return done; }, 3000)) << c.what;
        EXPECT_EQ(goOn, c.closed) << c.what;
        EXPECT_EQ(w.data.workgroups.size(), c.savedAfter) << c.what;
        if (c.savedAfter) {
            EXPECT_EQ(w.data.workgroups.front()->label, QStringLiteral("deploy")) << "trimmed";
        }
    }
}

TEST(WorkgroupActions, ClosingOneOfTwoTabsAsksNothingAndQuittingAsksOncePerWorkgroup)
{
    WorkgroupWorld w;
    const auto opened = w.open(w.hosts(17));
    ASSERT_EQ(opened->liveTabs().size(), 2u);
    w.c->evenLayout(opened->liveTabs()[0].get());
    opened->liveTabs()[0]->rename(QStringLiteral("changed"));
    EXPECT_TRUE(awaitTask(teams::askBeforeClosingWorkgroups(w.context(), *w.service, {opened->liveTabs()[1].get()})))
        << "another tab of it stays open";
    bool done = false, may = true;
    [](WorkgroupService &service, bool &done, bool &may) -> QCoro::Task<void> {
        may = co_await teams::mayQuitWithWorkgroups(service);
        done = true;
    }(*w.service, done, may);
    workgroupSettle();
    EXPECT_TRUE(done) << "without a window to ask in, quitting goes on";
    EXPECT_TRUE(may);
}

TEST(WorkgroupLines, HostsInsideAChoiceComeOnceInVaultOrder)
{
    WorkgroupWorld w;
    auto top = std::make_shared<vault::HostGroup>(), sub = std::make_shared<vault::HostGroup>();
    sub->parentId = top->id;
    w.data.groups = {top, sub};
    auto a = w.host(QStringLiteral("a")), b = w.host(QStringLiteral("b")), c = w.host(QStringLiteral("c"));
    b->groupId = sub->id;
    c->groupId = top->id;
    const auto ids = [](const vault::ItemList<vault::Host> &list) {
        QStringList out;
        for (const auto &h : list) out << h->label;
        return out.join(',');
    };
    const struct {
        QStringList hosts, groups;
        const char *expected;
    } cases[] = {
        {{}, {}, ""},
        {{c->id, a->id}, {}, "a,c"},
        {{b->id}, {top->id}, "b,c"},
        {{}, {top->id, sub->id, top->id}, "c,b"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ids(teams::hostsInside(w.data, k.hosts, k.groups)), QString::fromLatin1(k.expected)) << k.expected;
}

// The empty page names the key that adds to a selection on this system.
TEST(WorkgroupPages, TheEmptyPageNamesThisSystemsSelectionKey)
{
    WorkgroupWorld w;
    QWidget *context = w.context();
    auto *page = new teams::WorkgroupsPage(*w.service);
    context->layout()->addWidget(page);
    workgroupSettle();
    ASSERT_TRUE(w.find(QStringLiteral("workgroups-empty")));
    QString shown;
    for (const QLabel *label : w.find(QStringLiteral("workgroups-empty"))->findChildren<QLabel *>())
        shown += label->text() + QLatin1Char('\n');
#ifdef Q_OS_MACOS
    EXPECT_TRUE(shown.contains(QStringLiteral("Shift or Cmd"))) << shown.toStdString();
#else
    EXPECT_TRUE(shown.contains(QStringLiteral("Shift or Ctrl"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Cmd"))) << shown.toStdString();
#endif
    delete page;
}

TEST(WorkgroupPages, DesktopTilesAndRowsAndThePhoneCards)
{
    WorkgroupWorld w;
    auto a = w.host(QStringLiteral("web-1")), b = w.host(QStringLiteral("web-2")), t = w.host(QStringLiteral("old"));
    b->environment = QStringLiteral("production");
    const auto opened = w.open({a, b, t});
    awaitTask(w.service->save(opened, QStringLiteral("Morning")));
    auto other = std::make_shared<vault::Workgroup>(*w.data.workgroups.front());
    other->id = vault::Models::newId();
    other->label = QStringLiteral("Deploy night");
    w.data.workgroups.push_back(other);
    w.data.trash(t);

    QWidget *context = w.context();
    auto *page = new teams::WorkgroupsPage(*w.service);
    context->layout()->addWidget(page);
    workgroupSettle();
    ASSERT_TRUE(w.find(QStringLiteral("workgroup-Morning")));
    ASSERT_TRUE(w.find(QStringLiteral("workgroup-Deploy night")));
    page->setQuery(QStringLiteral("web-2"));
    workgroupSettle();
    EXPECT_TRUE(w.find(QStringLiteral("workgroup-Deploy night"))) << "found by a server's title";
    page->setQuery(QStringLiteral("morn"));
    workgroupSettle();
    EXPECT_FALSE(w.find(QStringLiteral("workgroup-Deploy night")));
    page->setQuery(QString());
    workgroupSettle();
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        for (const bool tiles : {true, false}) {
            vault::ListChoices::set(vault::ListKind::workgroups(),
                                    tiles ? vault::ItemView::tiles : vault::ItemView::list, std::nullopt, std::nullopt);
            page->setQuery(QString());
            workgroupSettle();
            const QString name = QStringLiteral("workgroups-%1-%2.png")
                                     .arg(tiles ? QStringLiteral("tiles") : QStringLiteral("rows"),
                                          brightness == kit::Brightness::dark ? QStringLiteral("dark")
                                                                              : QStringLiteral("light"));
            EXPECT_TRUE(context->grab().save(workgroupShot(name)));
        }
    }
    // A workgroup's menu: open, rename and, in the danger colour, delete.
    QWidget *morning = w.find(QStringLiteral("workgroup-Morning"));
    ASSERT_TRUE(morning);
    QTest::mouseClick(morning, Qt::RightButton, {}, QPoint(20, 20));
    QPointer<workspace::DeskMenuAt> menu = workspace::DeskMenuAt::current();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(spinUntil([&] { return menu && menu->opened(); }, 3000));
    for (const char *key : {"workgroup-menu-open", "workgroup-menu-rename", "workgroup-menu-remove"})
        EXPECT_TRUE(menu->menu()->entry(QLatin1String(key))) << key;
    ASSERT_TRUE(menu->menu()->entry(QStringLiteral("workgroup-menu-remove")));
    EXPECT_TRUE(menu->menu()->entry(QStringLiteral("workgroup-menu-remove"))->property("deskDanger").toBool());
    EXPECT_FALSE(menu->menu()->entry(QStringLiteral("workgroup-menu-open"))->property("deskDanger").toBool());
    menu->menu()->hide();
    ASSERT_TRUE(spinUntil([&] { return !menu; }, 3000));
    delete page;

    // The phone: the live card has the dot and no production badge, the other has the badge.
    auto *phone = new mobile::teams::WorkgroupsPhonePage(*w.c, *w.service);
    context->resize(390, 760);
    context->layout()->addWidget(phone);
    workgroupSettle();
    auto *live = w.find(QStringLiteral("workgroup-open-Morning"));
    ASSERT_TRUE(live);
    EXPECT_TRUE(w.find(QStringLiteral("workgroup-live-Morning")));
    EXPECT_FALSE(w.find(QStringLiteral("workgroup-live-Deploy night")));
    EXPECT_TRUE(live->accessibleDescription().endsWith(QStringLiteral("Connected")));
    EXPECT_TRUE(live->accessibleDescription().startsWith(QStringLiteral("2 servers, 1 missing")));
    for (const bool tiles : {false, true}) {
        vault::ListChoices::set(vault::ListKind::workgroups(), tiles ? vault::ItemView::tiles : vault::ItemView::list,
                                std::nullopt, std::nullopt);
        workgroupSettle();
        if (tiles) {
            EXPECT_TRUE(w.find(QStringLiteral("workgroup-detail-Morning"))) << "a tile's detail row";
        }
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::buildTheme();
            mobile::Ws::setBrightness(context, brightness);
            workgroupSettle();
            EXPECT_TRUE(context->grab().save(workgroupShot(
                QStringLiteral("workgroups-phone-%1-%2.png")
                    .arg(tiles ? QStringLiteral("tiles") : QStringLiteral("rows"),
                         brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
    }
}
