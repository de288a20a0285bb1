// The desktop hosts page: its arrangement of a vault's hosts and groups, the quick-connect line,
// the item menus, selection and picks, moving, the blank entries it leaves, the inspector, and
// the main road through a real vault and the real core library against a throw-away sshd, with
// screenshots of the list view in the build tree, dark and light.
#include "app/hosts/HostsPage.h"
#include "app/hosts/HostArrange.h"
#include "app/hosts/HostList.h"
#include "app/hosts/HostMenus.h"
#include "app/hosts/SelectionBar.h"
#include "app/kit/Arrivals.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/LockClosers.h"
#include "data/DevicePrefs.h"
#include "data/vault/HostMoves.h"
#include "data/vault/ListChoices.h"
#include "data/vault/Tags.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/hosts/TestForms.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testing_support::spinUntil;
using namespace hosts;

namespace {

QString hostsPageOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void hostsPageSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void hostsPageInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
}

HostPtr hostsPageAddHost(vault::AppData &data, const QString &label, const QString &address = {},
                         std::optional<QString> group = {}, QStringList tags = {})
{
    auto h = std::make_shared<vault::Host>();
    h->label = label;
    h->address = address;
    h->groupId = std::move(group);
    h->tags = std::move(tags);
    data.hosts.push_back(h);
    return h;
}

GroupPtr addGroup(vault::AppData &data, const QString &label, std::optional<QString> parent = {})
{
    auto g = std::make_shared<vault::HostGroup>();
    g->label = label;
    g->parentId = std::move(parent);
    data.groups.push_back(g);
    return g;
}

QStringList titles(const Arranged &a)
{
    QStringList out;
    for (const auto &g : a.groups) out << QLatin1String("g:") + g->label;
    for (const auto &section : a.sections) {
        if (section.key) out << QLatin1String("#") + *section.key;
        for (const auto &h : section.items) out << h->title();
    }
    return out;
}

// The user trusts the test server's key when asked, and is asked nothing else.
class TrustingAsker final : public app::ConnectAsker {
public:
    int keyQuestions = 0;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override
    {
        ++keyQuestions;
        co_return true;
    }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

// The device settings as a fresh install has them, and back after every test.
struct PrefsReset {
    PrefsReset() { reset(); }
    ~PrefsReset() { reset(); }
    static void reset()
    {
        auto &prefs = appdata::DevicePrefs::shared();
        prefs.serversInGroups = false;
        prefs.showThisMac = true;
        prefs.listViews2.clear();
    }
};

// --- arrangement ---

struct ArrangeCase {
    const char *name;
    QString query;
    QStringList tagFilter;
    const char *group; // label of the shown group, or null
    vault::ListChoice choice;
    bool serversInGroups;
    QStringList expected;
};

TEST(HostArrangement, LevelsSearchesTagsAndOrder)
{
    PrefsReset prefs;
    vault::AppData data;
    const auto ops = addGroup(data, QStringLiteral("ops"));
    const auto db = addGroup(data, QStringLiteral("db pool"), ops->id);
    const auto orphan = addGroup(data, QStringLiteral("orphan"), QStringLiteral("gone"));
    addGroup(data, QStringLiteral("Group10"));
    addGroup(data, QStringLiteral("group9"));
    hostsPageAddHost(data, QStringLiteral("web10"), QStringLiteral("10.0.0.10"), std::nullopt,
                     {QStringLiteral("Prod")});
    hostsPageAddHost(data, QStringLiteral("web2"), QStringLiteral("10.0.0.2"), std::nullopt, {QStringLiteral("prod ")});
    hostsPageAddHost(data, QStringLiteral("lost"), QStringLiteral("10.0.0.3"), QStringLiteral("gone"));
    hostsPageAddHost(data, QStringLiteral("bastion"), QStringLiteral("10.0.1.1"), ops->id,
                     {QStringLiteral("edge"), QStringLiteral("Prod")});
    hostsPageAddHost(data, QStringLiteral("pg1"), QStringLiteral("10.0.2.1"), db->id);
    Q_UNUSED(orphan);

    const vault::ListChoice byGroup{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::group};
    const vault::ListChoice byGroupDesc{vault::ItemView::list, vault::ItemSort::nameDesc, vault::ItemGroupBy::group};
    const vault::ListChoice byTag{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::tag};
    const vault::ListChoice flat{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::none};
    const std::vector<ArrangeCase> cases = {
        {"top level: parentless and orphaned groups in natural order, hosts without a live group",
         {},
         {},
         nullptr,
         byGroup,
         false,
         {"g:group9", "g:Group10", "g:ops", "g:orphan", "lost", "web2", "web10"}},
        {"descending names turn groups and hosts round",
         {},
         {},
         nullptr,
         byGroupDesc,
         false,
         {"g:orphan", "g:ops", "g:Group10", "g:group9", "web10", "web2", "lost"}},
        {"inside a group: its sub-groups and its own hosts", {}, {}, "ops", byGroup, false, {"g:db pool", "bastion"}},
        {"servers in groups: inside a group the hosts of its sub-groups too",
         {},
         {},
         "ops",
         byGroup,
         true,
         {"g:db pool", "bastion", "pg1"}},
        {"servers in groups: the top level lists every host",
         {},
         {},
         nullptr,
         byGroup,
         true,
         {"g:group9", "g:Group10", "g:ops", "g:orphan", "bastion", "lost", "pg1", "web2", "web10"}},
        {"a search reaches groups and hosts of every level",
         QStringLiteral("b"),
         {},
         nullptr,
         byGroup,
         false,
         {"g:db pool", "bastion", "web2", "web10"}},
        {"a search looks in tags and addresses, ignoring case",
         QStringLiteral("EDG"),
         {},
         nullptr,
         byGroup,
         false,
         {"bastion"}},
        {"an address", QStringLiteral(" 10.0.2"), {}, nullptr, byGroup, false, {"pg1"}},
        {"spaces only: every host, but only groups whose label holds them",
         QStringLiteral(" "),
         {},
         nullptr,
         byGroup,
         false,
         {"g:db pool", "bastion", "lost", "pg1", "web2", "web10"}},
        {"a chosen tag hides every group and matches any spelling",
         {},
         {QStringLiteral("PROD")},
         nullptr,
         byGroup,
         false,
         {"bastion", "web2", "web10"}},
        {"by tag: one section per tag, merged spellings, untagged last",
         {},
         {},
         nullptr,
         byTag,
         false,
         {"#edge", "bastion", "#Prod", "bastion", "web2", "web10", "lost", "pg1"}},
        {"no grouping: no groups, one section",
         {},
         {},
         nullptr,
         flat,
         false,
         {"bastion", "lost", "pg1", "web2", "web10"}},
    };
    for (const auto &c : cases) {
        PageView view;
        view.query = c.query;
        view.tagFilter = c.tagFilter;
        if (c.group)
            for (const auto &g : data.groups)
                if (g->label == QLatin1String(c.group)) view.groupId = g->id;
        const Arranged a = arrangeHosts(data, c.choice, view, c.serversInGroups);
        // The page's prepared search texts find the same hosts.
        const auto sorted = sortedHosts(data, c.choice.sort);
        const auto texts = searchTexts(sorted);
        const auto tags = vault::Tags::allTags(data);
        EXPECT_EQ(titles(arrangeHosts(data, c.choice, view, c.serversInGroups, &sorted, &tags, &texts)), titles(a))
            << c.name;
        QStringList expected;
        for (const auto &e : c.expected) expected << e;
        EXPECT_EQ(titles(a).join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString())
            << c.name;
    }
    // One chip for "Prod" and "prod ", spelt as met first.
    // What a group row counts: its hosts and those of every group below it.
    const auto counts = hostsBelow(data);
    for (const auto &g : data.groups) EXPECT_EQ(counts.value(g->id), vault::VaultView::groupStats(data, *g).hosts);
    EXPECT_EQ(counts.value(ops->id), 2);
    EXPECT_EQ(arrangeHosts(data, byGroup, PageView{}, false).tags,
              (QStringList{QStringLiteral("edge"), QStringLiteral("Prod")}));
}

TEST(HostArrangement, SortedHostsKeepTheOrderOfTheSharedSorterForEverySort)
{
    PrefsReset prefs;
    vault::AppData data;
    const auto prodGroup = addGroup(data, QStringLiteral("prod"));
    prodGroup->environment = QStringLiteral("production");
    const auto now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Digit runs with and without leading zeros, case, equal names in data order, a host named
    // by its address, a serial host, text after the digits and letters beyond ASCII.
    struct Row {
        const char *label;
        const char *address;
        int lastConnectedHoursAgo; // -1: never
        const char *environment;
        bool inProd;
    };
    const std::vector<Row> rows = {
        {"web10", "10.0.0.10", 5, nullptr, false},
        {"web2", "10.0.0.2", -1, "staging", false},
        {"Web2", "10.0.0.02", 5, nullptr, true},
        {"web002", "10.0.0.3", 1, "development", false},
        {"web0", "b.example", -1, nullptr, false},
        {"web00", "a.example", 3, nullptr, false},
        {"web", "A.example", 2, nullptr, true},
        {"", "10.0.0.1", -1, nullptr, false},
        {"", "", 7, nullptr, false},
        {"Zeta 1a", "z", -1, "staging", false},
        {"zeta 1", "Z", 1, nullptr, false},
        {"Élan", "10.9.9.9", -1, nullptr, false},
        {"élan", "10.9.9.10", -1, "production", false},
        {"web2", "10.0.0.2", 4, nullptr, false},
        {"db99999999999999999999", "x", -1, nullptr, false},
        {"db100000000000000000000", "y", 6, nullptr, false},
    };
    int made = 0;
    for (const Row &r : rows) {
        const auto h = hostsPageAddHost(data, QString::fromUtf8(r.label), QString::fromUtf8(r.address),
                                        r.inProd ? std::optional<QString>(prodGroup->id) : std::nullopt);
        if (r.lastConnectedHoursAgo >= 0) h->lastConnected = now.addSecs(-3600 * r.lastConnectedHoursAgo);
        if (r.environment) h->environment = QString::fromUtf8(r.environment);
        h->createdAt = now.addSecs(60 * (++made % 5));
        if (QString::fromUtf8(r.label).isEmpty() && QString::fromUtf8(r.address).isEmpty())
            h->protocol = vault::HostProtocol::serial;
    }
    using S = vault::ItemSort;
    for (const S sort :
         {S::nameAsc, S::nameDesc, S::lastConnected, S::dateAdded, S::environment, S::address, S::type}) {
        const auto shared = vault::VaultView::arrange(data.shownHosts(), vault::VaultView::serverFacts(data), sort);
        ASSERT_EQ(shared.size(), 1u);
        const auto mine = sortedHosts(data, sort);
        ASSERT_EQ(mine.size(), shared.front().items.size()) << int(sort);
        for (size_t i = 0; i < mine.size(); ++i)
            EXPECT_EQ(mine[i], shared.front().items[i])
                << "sort " << int(sort) << " at " << i << ": " << mine[i]->title().toStdString() << " / "
                << shared.front().items[i]->title().toStdString();
    }
    EXPECT_TRUE(sortedHosts(vault::AppData{}, S::nameAsc).empty());
}

TEST(HostArrangement, GroupCountsMatchEachGroupCountedAlone)
{
    vault::AppData data;
    const auto a = addGroup(data, QStringLiteral("a"));
    const auto b = addGroup(data, QStringLiteral("b"), a->id);
    const auto c = addGroup(data, QStringLiteral("c"), b->id);
    const auto d = addGroup(data, QStringLiteral("d"), a->id);
    addGroup(data, QStringLiteral("orphan"), QStringLiteral("gone"));
    const auto x = addGroup(data, QStringLiteral("x"));
    const auto y = addGroup(data, QStringLiteral("y"), x->id);
    x->parentId = y->id; // a loop in stored data
    for (const auto &g : {a, b, c, c, d, x, y, y})
        hostsPageAddHost(data, QStringLiteral("h"), QStringLiteral("h"), g->id);
    hostsPageAddHost(data, QStringLiteral("loose"), QStringLiteral("l"));
    hostsPageAddHost(data, QStringLiteral("lost"), QStringLiteral("l"), QStringLiteral("gone"));
    const GroupCounts counts = groupCounts(data);
    for (const auto &g : data.groups) {
        const auto alone = vault::VaultView::groupStats(data, *g);
        EXPECT_EQ(counts.hosts.value(g->id), alone.hosts) << g->label.toStdString();
        EXPECT_EQ(counts.groups.value(g->id), alone.groups) << g->label.toStdString();
    }
    EXPECT_EQ(counts.hosts.value(a->id), 5);
    EXPECT_EQ(counts.groups.value(a->id), 2);
}

TEST(HostArrangement, PruningAndParentLoops)
{
    PrefsReset prefs;
    vault::AppData data;
    const auto a = addGroup(data, QStringLiteral("a"));
    const auto b = addGroup(data, QStringLiteral("b"), a->id);
    a->parentId = b->id; // a loop in stored data
    hostsPageAddHost(data, QStringLiteral("h1"), QStringLiteral("h1"), a->id, {QStringLiteral("x")});
    hostsPageAddHost(data, QStringLiteral("h2"), QStringLiteral("h2"), b->id);

    // The breadcrumb, the hosts inside and the group counts end despite the loop.
    EXPECT_EQ(pathTo(data, b->id).size(), 2u);
    EXPECT_EQ(hostsBelow(data).value(a->id), 2);
    EXPECT_EQ(hostsBelow(data).value(b->id), 2);
    EXPECT_EQ(hostsInside(data, {}, {a->id}).size(), 2u);
    const vault::ListChoice byGroup{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::group};
    PageView view;
    view.groupId = a->id;
    EXPECT_EQ(titles(arrangeHosts(data, byGroup, view, true)), (QStringList{"g:b", "h1", "h2"}));

    view.tagFilter = {QStringLiteral("X"), QStringLiteral("gone")};
    pruneView(data, byGroup, view);
    EXPECT_EQ(view.tagFilter, QStringList{QStringLiteral("X")}) << "a tag no host carries any more is dropped";
    pruneView(data, vault::ListChoice{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::tag}, view);
    EXPECT_FALSE(view.groupId) << "another grouping returns to the top level";
}

// --- quick connect ---

// --- item menus ---

QString shape(const std::vector<MenuEntry> &entries)
{
    QStringList words;
    for (const auto &e : entries) {
        if (e.divider) words << QStringLiteral("|");
        else if (!e.entries.empty()) words << e.word + QLatin1Char('[') + shape(e.entries) + QLatin1Char(']');
        else
            words << e.word + (e.enabled ? QString() : QStringLiteral("(off)")) +
                    (e.danger ? QStringLiteral("!") : QString());
    }
    return words.join(QLatin1Char(' '));
}

TEST(HostMenus, EntriesByHostAndFacts)
{
    vault::Host telnet;
    telnet.protocol = vault::HostProtocol::telnet;
    telnet.address = QStringLiteral("old.example");
    vault::Host serial;
    serial.protocol = vault::HostProtocol::serial;
    vault::Host bare;
    vault::Host ssh;
    ssh.address = QStringLiteral("web.example");
    MenuFacts all;
    all.writable = all.sharedVaults = all.linked = all.windows = all.forms = true;
    all.files = all.containers = all.runCommand = all.activeSessions = all.share = all.send = true;
    MenuFacts plain;
    plain.writable = plain.forms = true;
    MenuFacts readOnly = all;
    readOnly.writable = false;
    MenuFacts formless = all;
    formless.forms = false;
    const QString en = QStringLiteral("en");
    struct Case {
        const char *name;
        const vault::Host &host;
        const MenuFacts &facts;
        const char *expected;
    };
    const Case cases[] = {
        {"telnet: connect, no files, containers, run or sessions", telnet, all,
         "connect | edit duplicate move | more[window | transfer send] | remove!"},
        {"serial without address still connects", serial, all,
         "connect | edit duplicate move | more[window | transfer send] | remove!"},
        {"ssh without address cannot connect", bare, all,
         "connect(off) | edit duplicate move | more[window(off) | transfer send] | remove!"},
        {"ssh with address: everything", ssh, all,
         "connect files containers | edit duplicate move | more[run sessions window | transfer send] | remove!"},
        {"read-only vault: nothing that changes the host", ssh, readOnly,
         "connect files containers | more[run sessions window | send]"},
        {"unlinked, personal only, one window, telnet: no More", telnet, plain,
         "connect | edit duplicate move | remove!"},
        {"no forms: no edit", ssh, formless,
         "connect files containers | duplicate move | more[run sessions window | transfer send] | remove!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(hostMenuEntries(c.host, c.facts, en)), QString::fromUtf8(c.expected)) << c.name;

    vault::AppData data;
    const auto top = addGroup(data, QStringLiteral("top"));
    const auto mid = addGroup(data, QStringLiteral("mid"), top->id);
    const auto deep = addGroup(data, QStringLiteral("deep"), mid->id);
    hostsPageAddHost(data, QStringLiteral("inner"), QStringLiteral("10.0.0.1"), deep->id);
    hostsPageAddHost(data, QStringLiteral("no address"), QString(), top->id);
    MenuFacts groups = plain;
    groups.workgroups = groups.runCommand = true;
    const auto reachable = hostsInside(data, {}, {top->id});
    ASSERT_EQ(reachable.size(), 1u) << "the host two levels down, not the one without address";
    EXPECT_EQ(shape(groupMenuEntries(*top, reachable, groups, en)),
              QStringLiteral("enter connect | add edit | more[open run] | remove!"));
    EXPECT_EQ(shape(groupMenuEntries(*mid, {}, groups, en)), QStringLiteral("enter | add edit | remove!"));
    groups.forms = false;
    EXPECT_EQ(shape(groupMenuEntries(*mid, {}, groups, en)), QStringLiteral("enter | remove!"))
        << "no new server or edit without the forms";
}

// --- the page over a controller ---

class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sorting by a header writes the device settings: into a folder of the test's own.
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        hostsPageInitCore();
        controller = std::make_unique<app::AppController>(data);
    }
    void TearDown() override
    {
        window.reset();
        for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        hostsPageSettle();
        controller.reset();
        kit::parkedEditors().clear();
    }

    HostsPage &show(QSize size = QSize(1100, 640))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new HostsPage(*controller);
        column->addWidget(page);
        window->show();
        window->activateWindow();
        hostsPageSettle();
        return *page;
    }

    void click(const QString &key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        page->rebuild();
        const QRect r = page->list()->rectOf(key);
        ASSERT_FALSE(r.isEmpty()) << key.toStdString();
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, mods, r.center());
        hostsPageSettle();
    }

    // The open popup menu's action of that word, after waiting for the menu.
    static QAction *menuAction(const QString &word)
    {
        if (!spinUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, 3000))
            return nullptr;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *a : menu->actions())
            if (a->objectName() == word) return a;
        for (QMenu *sub : menu->findChildren<QMenu *>())
            for (QAction *a : sub->actions())
                if (a->objectName() == word) return a;
        return nullptr;
    }
    static QStringList menuTexts()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList out;
        if (menu)
            for (QAction *a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }

    QTemporaryDir support;
    PrefsReset prefs;
    hosts_test::TestForms forms;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    HostsPage *page = nullptr;
};

TEST_F(Page, PickingWithModifiersShowsTheBarAndCountsHosts)
{
    const auto g = addGroup(data, QStringLiteral("cluster"));
    for (int i = 0; i < 4; ++i)
        hostsPageAddHost(data, QStringLiteral("node%1").arg(i), QStringLiteral("10.1.0.%1").arg(i), g->id);
    hostsPageAddHost(data, QStringLiteral("node-x"), QString(), g->id);
    const auto a = hostsPageAddHost(data, QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    const auto b = hostsPageAddHost(data, QStringLiteral("beta"), QStringLiteral("10.0.0.2"));
    const auto c = hostsPageAddHost(data, QStringLiteral("gamma"), QStringLiteral("10.0.0.3"));
    show();

    click(QStringLiteral("server-") + a->id);
    EXPECT_EQ(page->selectedId(), a->id);
    EXPECT_FALSE(page->picking());
    click(QStringLiteral("server-") + b->id, Qt::ControlModifier);
    EXPECT_EQ(page->pickedHosts(), QStringList{b->id});
    ASSERT_NE(page->selectionBar(), nullptr);
    // While picking, a plain click picks too; shift adds the range from the anchor.
    click(QStringLiteral("group-row-") + g->id);
    EXPECT_EQ(page->pickedGroups(), QStringList{g->id});
    EXPECT_EQ(page->selectedId(), a->id) << "the selection stays";
    EXPECT_EQ(page->selectionBar()->countText(), QStringLiteral("5 servers selected"))
        << "a picked group adds its hosts with an address";
    click(QStringLiteral("server-") + c->id, Qt::ShiftModifier);
    EXPECT_EQ(page->pickedHosts(), (QStringList{b->id, a->id, c->id}));
    page->clearPicked();
    hostsPageSettle();
    EXPECT_EQ(page->selectionBar(), nullptr);

    // An empty group counts 0 and leaves the openings disabled.
    const auto empty = addGroup(data, QStringLiteral("empty"));
    data.changed();
    hostsPageSettle();
    page->toggle(empty->id, true);
    ASSERT_NE(page->selectionBar(), nullptr);
    EXPECT_EQ(page->selectionBar()->countText(), QStringLiteral("0 servers selected"));
    EXPECT_TRUE(page->selectionBar()->button(QStringLiteral("selection-move"))->hasAction());
}

TEST_F(Page, MovesRefuseDescendantsAndReportWhereTo)
{
    const auto parent = addGroup(data, QStringLiteral("parent"));
    const auto child = addGroup(data, QStringLiteral("child"), parent->id);
    const auto grandchild = addGroup(data, QStringLiteral("grandchild"), child->id);
    const auto other = addGroup(data, QStringLiteral("other"));
    const auto host = hostsPageAddHost(data, QStringLiteral("web"), QStringLiteral("10.0.0.1"), parent->id);
    show();

    // The bar's move menu offers neither the picked group nor anything below it.
    page->toggle(parent->id, true);
    hostsPageSettle();
    page->moveMenu(QPoint(100, 100));
    ASSERT_NE(menuAction(QStringLiteral("-")), nullptr);
    EXPECT_EQ(menuAction(child->id), nullptr);
    EXPECT_EQ(menuAction(grandchild->id), nullptr);
    EXPECT_EQ(menuAction(parent->id), nullptr);
    menuAction(other->id)->trigger();
    ASSERT_TRUE(spinUntil([&] { return parent->parentId == other->id; }));
    EXPECT_EQ(page->lastMessage(), QStringLiteral("1 moved to other"));
    // The move rule refuses a group into its own descendant even when asked directly.
    EXPECT_EQ(vault::HostMoves::moveToGroup(data, {}, grandchild->id, {parent->id}), 0);

    // A host's menu: "No group" moves it to the top level.
    page->chooseGroup(host, QPoint(100, 100));
    ASSERT_NE(menuAction(QStringLiteral("-")), nullptr);
    EXPECT_EQ(menuAction(parent->id), nullptr) << "its own group is not offered";
    menuAction(QStringLiteral("-"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return !host->groupId; }));
    EXPECT_EQ(page->lastMessage(), QStringLiteral("1 moved to None"));

    // Drops: not onto the host's own place, not across vaults.
    EXPECT_FALSE(page->accepts(*host, nullptr));
    EXPECT_TRUE(page->accepts(*host, other.get()));
    other->vaultId = QStringLiteral("team");
    EXPECT_FALSE(page->accepts(*host, other.get()));
}

TEST_F(Page, HostsDroppedOnGroupRowsAndTagChips)
{
    const auto target = addGroup(data, QStringLiteral("target"));
    const auto host = hostsPageAddHost(data, QStringLiteral("web"), QStringLiteral("10.0.0.1"), std::nullopt,
                                       {QStringLiteral("prod")});
    hostsPageAddHost(data, QStringLiteral("db"), QStringLiteral("10.0.0.2"));
    show();
    QWidget *viewport = page->list()->viewport();
    const QPoint at = page->list()->rectOf(QStringLiteral("group-row-") + target->id).center();
    const auto dropWith = [&](QMimeData *mime) {
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        const bool accepted = move.isAccepted();
        QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        hostsPageSettle();
        return accepted;
    };
    // Plain text naming the host is not a host drag.
    QMimeData text;
    text.setText(host->id);
    EXPECT_FALSE(dropWith(&text));
    EXPECT_FALSE(host->groupId);
    QMimeData hostsDrag;
    hostsDrag.setData(QString::fromLatin1(hostDragMime), host->id.toUtf8());
    EXPECT_TRUE(dropWith(&hostsDrag));
    EXPECT_EQ(host->groupId, target->id);
    EXPECT_EQ(page->lastMessage(), QStringLiteral("1 moved to target"));

    // A tag chip filters; the chosen tag hides the groups.
    auto *chip = page->findChild<QWidget *>(QStringLiteral("tag-chip-prod"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    hostsPageSettle();
    EXPECT_EQ(page->view().tagFilter, QStringList{QStringLiteral("prod")});
    EXPECT_TRUE(page->arranged().groups.empty());
    ASSERT_EQ(page->arranged().hostCount(), 1);
    auto *clear = page->findChild<kit::ButtonFrame *>(QStringLiteral("tag-filter-clear"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    hostsPageSettle();
    EXPECT_TRUE(page->view().tagFilter.isEmpty());
}

TEST_F(Page, PressesDiscardOnlyTheBlankEntriesThisPageLeft)
{
    const auto blank = hostsPageAddHost(data, QString());
    const auto elsewhere = hostsPageAddHost(data, QString()); // another window's unfinished host
    hostsPageAddHost(data, QStringLiteral("kept"), QStringLiteral("10.0.0.9"));
    show();
    // The page duplicates a blank host: that copy is its own.
    page->hostMenu(blank, QPoint(50, 50));
    ASSERT_NE(menuAction(QStringLiteral("duplicate")), nullptr);
    menuAction(QStringLiteral("duplicate"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return data.hosts.size() == 4; }));
    const auto copy = data.hosts.back();
    hostsPageSettle();
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page->list()->rectOf(QStringLiteral("list-empty-area")).center());
    hostsPageSettle();
    EXPECT_FALSE(data.host(copy->id)) << "the blank copy this page made is gone";
    EXPECT_TRUE(data.host(elsewhere->id)) << "a blank host another window is making stays";
    EXPECT_TRUE(data.host(blank->id));
}

TEST_F(Page, InspectorOpensTheFormAndFollowsTheSelection)
{
    const auto a = hostsPageAddHost(data, QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    const auto b = hostsPageAddHost(data, QStringLiteral("beta"), QStringLiteral("10.0.0.2"));
    data.setVaults({vault::VaultRef{QStringLiteral("team"), QStringLiteral("shared"), QStringLiteral("Team"),
                                    QStringLiteral("Member")}});
    const auto readOnly = hostsPageAddHost(data, QStringLiteral("theirs"), QStringLiteral("10.0.0.3"));
    readOnly->vaultId = QStringLiteral("team");
    show();
    click(QStringLiteral("server-") + a->id);
    EXPECT_EQ(page->editor(), nullptr) << "selecting alone opens no inspector";
    page->editSelected();
    hostsPageSettle();
    ASSERT_NE(page->editor(), nullptr);
    EXPECT_EQ(page->editor()->itemId(), a->id);
    ASSERT_NE(page->inspector(), nullptr);
    EXPECT_EQ(page->inspector()->objectName(), QStringLiteral("inspector")) << "the form's own frame";
    // An unchanged editor follows a click on another host; a read-only one closes it.
    click(QStringLiteral("server-") + b->id);
    ASSERT_NE(page->editor(), nullptr);
    EXPECT_EQ(page->editor()->itemId(), b->id);
    click(QStringLiteral("server-") + readOnly->id);
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(page->selectedId(), readOnly->id);
    page->editEntry(readOnly);
    hostsPageSettle();
    EXPECT_EQ(page->editor(), nullptr) << "no editor for a vault the user may not write";
    // An open request reaches the inspector without selecting; the lock closes a clean editor.
    PageLink::of(*controller).openItem(a);
    ASSERT_TRUE(spinUntil([&] { return page->editor() && page->editor()->itemId() == a->id; }));
    EXPECT_EQ(page->selectedId(), readOnly->id);
    app::LockClosers::of(*controller).closeAll();
    EXPECT_EQ(page->editor(), nullptr);
}

// The menus' Edit, and a group's New server and Edit, hand the inspector a maker that holds the
// item: once the editor is closed, the item is held as often as before. (Made inside the
// awaited call, g++ 12 destroyed that maker's copy of the item twice: one reference too few, and
// the vault's item freed while the vault still listed it.)
TEST_F(Page, MenuEditorsLeaveTheirItemHeldAsBefore)
{
    const auto host = hostsPageAddHost(data, QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("racks");
    data.groups.push_back(group);
    data.changed();
    show();
    const struct {
        const char *name;
        std::function<void()> openMenu;
        const char *word;
        long (*held)(const vault::AppData &, const HostPtr &, const GroupPtr &);
    } cases[] = {
        {"host edit", [&] { page->hostMenu(host, QPoint(50, 50)); }, "edit",
         [](const vault::AppData &, const HostPtr &h, const GroupPtr &) { return h.use_count(); }},
        {"group edit", [&] { page->groupMenu(group, QPoint(50, 50)); }, "edit",
         [](const vault::AppData &, const HostPtr &, const GroupPtr &g) { return g.use_count(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const long before = c.held(data, host, group);
        c.openMenu();
        QAction *action = menuAction(QString::fromLatin1(c.word));
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_TRUE(spinUntil([&] { return page->editor() != nullptr; }));
        testing_support::awaitTask(page->closeEditor());
        hostsPageSettle();
        ASSERT_EQ(page->editor(), nullptr);
        EXPECT_EQ(c.held(data, host, group), before);
    }
}

// Without the forms area the page offers no editing at all: no inspector opens, and the menus, the
// header and the empty state leave out what would open one.
TEST_F(Page, WithoutTheFormsNothingOffersOrOpensAnEditor)
{
    const testing_support::KeptPoint<ServerForm> noForm{serverForm()};
    const auto host = hostsPageAddHost(data, QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    show();
    click(QStringLiteral("server-") + host->id);
    page->editSelected();
    page->editEntry(host);
    page->newHost(QStringLiteral("10.0.0.9"));
    hostsPageSettle();
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(page->inspector(), nullptr);
    EXPECT_EQ(window->findChild<kit::Inspector *>(), nullptr) << "no frame with a notice in it";
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("page-unavailable")), nullptr);
    EXPECT_EQ(data.hosts.size(), 1u);
    page->hostMenu(host, QPoint(50, 50));
    ASSERT_NE(menuAction(QStringLiteral("connect")), nullptr);
    EXPECT_EQ(menuAction(QStringLiteral("edit")), nullptr);
    QApplication::activePopupWidget()->close();
    hostsPageSettle();
    auto *add = page->findChild<QWidget *>(QStringLiteral("add-server"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isVisible()) << "adding a server opens its form";
    // The empty state of a fresh vault offers the imports, not an address for a form.
    data.hosts.clear();
    data.changed();
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget *>(QStringLiteral("empty-import-ssh")) != nullptr; }));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("first-address")), nullptr);
}

// An editor with changes, as the host form makes one; its save is refused while `valid` is off.
class ChangedEditor final : public ServerEditor {
public:
    using ServerEditor::ServerEditor;
    static inline bool valid = true;
    static inline int saves = 0;
    bool dirty() const override { return _dirty; }
    bool save(vault::AppData &) override
    {
        ++saves;
        if (valid) _dirty = false;
        return valid;
    }

private:
    bool _dirty = true;
};

TEST_F(Page, ChangedEditorsAskBeforeTheyAreLeft)
{
    forms.makeHosts([](HostPtr host, bool isNew) -> std::unique_ptr<ServerEditor> {
        return std::make_unique<ChangedEditor>(std::move(host), isNew);
    });
    ChangedEditor::valid = true;
    ChangedEditor::saves = 0;
    const auto a = hostsPageAddHost(data, QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    const auto b = hostsPageAddHost(data, QStringLiteral("beta"), QStringLiteral("10.0.0.2"));
    show();
    const auto answer = [&](const char *key) {
        kit::ButtonFrame *button = nullptr;
        // The newest dialog's button: an answered one may still be fading out.
        ASSERT_TRUE(spinUntil([&] {
            const auto all = window->findChildren<kit::ButtonFrame *>(QString::fromLatin1(key));
            button = all.isEmpty() ? nullptr : all.last();
            return button && button->isVisible() && button->isEnabled();
        }));
        button->click();
        hostsPageSettle();
    };
    click(QStringLiteral("server-") + a->id);
    page->editSelected();
    hostsPageSettle();
    ASSERT_TRUE(page->editor() && page->editor()->itemId() == a->id);

    click(QStringLiteral("server-") + b->id);
    answer("unsaved-cancel");
    EXPECT_EQ(page->editor()->itemId(), a->id) << "cancel keeps the form";
    EXPECT_EQ(page->selectedId(), a->id) << "and the selection";

    ChangedEditor::valid = false;
    click(QStringLiteral("server-") + b->id);
    answer("unsaved-save");
    EXPECT_EQ(ChangedEditor::saves, 1);
    EXPECT_EQ(page->editor()->itemId(), a->id) << "a refused save keeps the form";
    EXPECT_EQ(page->selectedId(), a->id);

    click(QStringLiteral("server-") + b->id);
    answer("unsaved-discard");
    EXPECT_EQ(page->editor()->itemId(), b->id) << "don't save follows the click";
    EXPECT_EQ(page->selectedId(), b->id);

    // The lock leaves a changed editor open; leaving the page parks it for the next page.
    app::LockClosers::of(*controller).closeAll();
    ASSERT_NE(page->editor(), nullptr);
    window.reset();
    hostsPageSettle();
    show();
    ASSERT_NE(page->editor(), nullptr) << "the changed form comes back";
    EXPECT_EQ(page->editor()->itemId(), b->id);
    // Escape asks too; saving (now valid) closes the form.
    ChangedEditor::valid = true;
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Escape);
    answer("unsaved-save");
    EXPECT_EQ(page->editor(), nullptr);
}

// An auto-saving editor holding a change its saver has not written yet.
class AutoSavingEditor final : public ServerEditor {
public:
    using ServerEditor::ServerEditor;
    static inline int flushes = 0;
    static inline int writes = 0;
    // As the server edit counts it: a change its saver will write is not an unsaved one.
    static inline bool pendingIsDirty = true;
    bool dirty() const override { return pendingIsDirty && _pending; }
    void flushAutoSave() override
    {
        ++flushes;
        if (_pending) ++writes;
        _pending = false;
    }

private:
    bool _pending = true;
};

TEST_F(Page, LeavingWritesThePendingAutoSaveAndParksOnlyWhatIsUnsaved)
{
    forms.makeHosts([](HostPtr host, bool isNew) -> std::unique_ptr<ServerEditor> {
        return std::make_unique<AutoSavingEditor>(std::move(host), isNew);
    });
    AutoSavingEditor::flushes = AutoSavingEditor::writes = 0;
    const auto a = hostsPageAddHost(data, QStringLiteral("alpha"), QStringLiteral("10.0.0.1"));
    show();
    click(QStringLiteral("server-") + a->id);
    page->editSelected();
    hostsPageSettle();
    ASSERT_NE(page->editor(), nullptr);
    auto *inspector = window->findChild<kit::Inspector *>(QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr) << "the form sits in the inspector frame";
    // The page goes away with the change still waiting for its saver: it is written, not parked.
    window.reset();
    hostsPageSettle();
    EXPECT_EQ(AutoSavingEditor::writes, 1);
    EXPECT_EQ(kit::parkedEditors().count(QStringLiteral("hosts")), 0u);
    show();
    EXPECT_EQ(page->editor(), nullptr) << "nothing to bring back";

    // Escape closes through the inspector: the pending change is written first and nothing is asked.
    click(QStringLiteral("server-") + a->id);
    page->editSelected();
    hostsPageSettle();
    ASSERT_NE(page->editor(), nullptr);
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Escape);
    hostsPageSettle();
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(AutoSavingEditor::writes, 2);
    EXPECT_TRUE(window->findChildren<QWidget *>(QStringLiteral("unsaved-dialog")).isEmpty());

    // A click below the rows and a pick close a clean editor: what its saver holds is written first.
    AutoSavingEditor::pendingIsDirty = false;
    page->editSelected();
    hostsPageSettle();
    ASSERT_NE(page->editor(), nullptr);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page->list()->rectOf(QStringLiteral("list-empty-area")).center());
    hostsPageSettle();
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(AutoSavingEditor::writes, 3);
    click(QStringLiteral("server-") + a->id);
    page->editSelected();
    hostsPageSettle();
    ASSERT_NE(page->editor(), nullptr);
    page->toggle(a->id, false);
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(AutoSavingEditor::writes, 4);
    AutoSavingEditor::pendingIsDirty = true;
}

TEST_F(Page, ConnectToAllAsksBeforeManySessions)
{
    const auto g = addGroup(data, QStringLiteral("fleet"));
    for (int i = 0; i < manySessions + 1; ++i)
        hostsPageAddHost(data, QStringLiteral("n%1").arg(i), QStringLiteral("127.0.0.1"), g->id);
    show();
    page->groupMenu(g, QPoint(60, 60));
    ASSERT_NE(menuAction(QStringLiteral("connect")), nullptr);
    menuAction(QStringLiteral("connect"))->trigger();
    kit::ButtonFrame *cancel = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        cancel = window->findChild<kit::ButtonFrame *>(QStringLiteral("ask-cancel"));
        return cancel != nullptr;
    }));
    EXPECT_TRUE(controller->tabs().empty()) << "nothing opens before the answer";
    cancel->click();
    hostsPageSettle();
    EXPECT_TRUE(controller->tabs().empty());
}

TEST_F(Page, KeysOpenEnterAndQuickConnect)
{
    const auto g = addGroup(data, QStringLiteral("edge"));
    const auto saved = hostsPageAddHost(data, QStringLiteral("saved"), QStringLiteral("203.0.113.7"));
    show();
    ASSERT_FALSE(page->list()->rectOf(QStringLiteral("this-mac")).isEmpty()) << "the local terminal entry";
    // Return on a selected group enters it; the local entry is not shown inside a group.
    click(QStringLiteral("group-row-") + g->id);
    QTest::keyClick(page->list(), Qt::Key_Return);
    hostsPageSettle();
    EXPECT_EQ(page->view().groupId, g->id);
    EXPECT_TRUE(page->list()->rectOf(QStringLiteral("this-mac")).isEmpty());
    click(QStringLiteral("group-up"));
    EXPECT_FALSE(page->view().groupId);

    // Return in the search field connects to what was typed; a bracketed IPv6 address works and
    // a bad port does nothing.
    QLineEdit *field = page->searchField()->editor();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ssh ops@[::1] -p 70000"));
    QTest::keyClick(field, Qt::Key_Return);
    hostsPageSettle();
    EXPECT_TRUE(controller->tabs().empty());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("ssh ops@[::1] -p 1"));
    QTest::keyClick(field, Qt::Key_Return);
    hostsPageSettle();
    ASSERT_EQ(controller->tabs().size(), 1u);
    const auto host = controller->tabs()[0]->pane().host();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->address, QStringLiteral("::1"));
    EXPECT_EQ(host->ssh.port, 1);
    EXPECT_EQ(data.identity(host->ssh.identityId)->username, QStringLiteral("ops"));
    EXPECT_FALSE(data.host(host->id)) << "a typed address is not saved";
    EXPECT_EQ(field->text(), QStringLiteral("ssh ops@[::1] -p 1")) << "the search text stays";
    field->clear();
    QTest::keyClicks(field, QStringLiteral("saved"));
    QTest::keyClick(field, Qt::Key_Return);
    hostsPageSettle();
    ASSERT_EQ(controller->tabs().size(), 2u);
    EXPECT_EQ(controller->tabs()[1]->pane().host(), saved) << "a saved host's label connects to it";
    // ssh's own order and the host:port a card shows connect as well.
    for (const QString &typed :
         {QStringLiteral("ssh -p 2222 ops@web.example"), QStringLiteral("ops@web.example:2222")}) {
        field->clear();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        hostsPageSettle();
        const auto opened = controller->tabs().back()->pane().host();
        ASSERT_TRUE(opened) << typed.toStdString();
        EXPECT_EQ(opened->address, QStringLiteral("web.example"));
        EXPECT_EQ(opened->ssh.port, 2222);
    }
    EXPECT_EQ(controller->tabs().size(), 4u);
}

// Each case presses the row of host b and changes the rows before the press is let go: the press
// stays with b wherever its row now stands, so letting go on b's row clicks b, and a press whose row
// went clicks nothing.
TEST(HostListRows, APressStaysWithItsRowThroughAChange)
{
    std::map<QString, HostPtr> made;
    const auto host = [&](const char *name) {
        HostPtr &h = made[QString::fromLatin1(name)];
        if (!h) {
            h = std::make_shared<vault::Host>();
            h->label = QString::fromLatin1(name);
        }
        ListRow row;
        row.host = h;
        return row;
    };
    const struct {
        const char *name;
        std::vector<const char *> next;
        std::optional<QString> clicked;
    } cases[] = {
        {"nothing else changes", {"a", "b", "c"}, QStringLiteral("b")},
        {"a host comes above", {"n", "a", "b", "c"}, QStringLiteral("b")},
        {"a host above goes", {"b", "c"}, QStringLiteral("b")},
        {"a host below goes", {"a", "b"}, QStringLiteral("b")},
        {"the pressed host goes", {"a", "c"}, std::nullopt},
    };
    for (const auto &c : cases) {
        std::optional<QString> clicked;
        HostList::Actions actions;
        actions.click = [&](const ListRow &row, Qt::KeyboardModifiers) {
            if (row.host) clicked = row.host->label;
        };
        actions.cells = [](const ListRow &row) {
            RowCells cells;
            if (row.host) cells.name = row.host->label;
            return cells;
        };
        HostList list(actions);
        list.resize(900, 400);
        list.setRows({host("a"), host("b"), host("c")}, {});
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        const QString b = QStringLiteral("server-") + made[QStringLiteral("b")]->id;
        // The name cell, clear of the pick box at the row's start.
        const QPoint pressAt = list.rectOf(b).center();
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, pressAt);
        std::vector<ListRow> next;
        for (const char *name : c.next) next.push_back(host(name));
        list.setRows(std::move(next), {});
        const QRect now = list.rectOf(b);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, now.isEmpty() ? pressAt : now.center());
        EXPECT_EQ(clicked, c.clicked) << c.name;
    }
}

// A host newly listed arrives; the hosts of the first build and those of a changed view do not.
TEST(HostListRows, NewRowsArrive)
{
    kit::Motion::setReduced(false);
    std::vector<ListRow> rows;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ListRow row;
            row.host = std::make_shared<vault::Host>();
            row.host->label = QStringLiteral("web-%1").arg(rows.size());
            rows.push_back(row);
        }
    };
    HostList::Actions actions;
    actions.cells = [](const ListRow &row) {
        RowCells cells;
        if (row.host) cells.name = row.host->label;
        return cells;
    };
    HostList list(actions);
    add(10);
    list.setRows(rows, {});
    EXPECT_FALSE(list.arrivals().running());
    add(1);
    list.setRows(rows, {});
    EXPECT_TRUE(list.arrivals().step(HostList::arrivalKey(rows.back())));
    EXPECT_FALSE(list.arrivals().step(HostList::arrivalKey(rows.front())));
    ASSERT_TRUE(spinUntil([&] { return !list.arrivals().running(); }));
    rows.clear();
    add(12);
    list.setRows(rows, {});
    EXPECT_FALSE(list.arrivals().running()) << "another view of the list shows still";
}

TEST_F(Page, HeaderSortsAndWidthsPickColumns)
{
    hostsPageAddHost(data, QStringLiteral("b"), QStringLiteral("10.0.0.1"));
    hostsPageAddHost(data, QStringLiteral("a"), QStringLiteral("10.0.0.2"));
    show();
    EXPECT_EQ(HostList::columnsAt(500), (std::vector<int>{0, 2, 6}));
    EXPECT_EQ(HostList::columnsAt(640), (std::vector<int>{0, 1, 2, 6}));
    click(QStringLiteral("header-nameAsc"));
    EXPECT_EQ(page->choice().sort, vault::ItemSort::nameDesc);
    click(QStringLiteral("header-nameAsc"));
    EXPECT_EQ(page->choice().sort, vault::ItemSort::nameAsc);
    click(QStringLiteral("header-address"));
    click(QStringLiteral("header-address"));
    EXPECT_EQ(page->choice().sort, vault::ItemSort::address) << "a second click keeps the address order";
    EXPECT_EQ(vault::ListChoices::of(vault::ListKind::servers()).sort, vault::ItemSort::address) << "kept per device";
}

TEST_F(Page, AGroupTagInTheListIsCappedAndLeavesRoomForTheBadges)
{
    // Where the badges go: the tag last, never wider than its cap however long the name.
    RowCells cells;
    cells.badges = QStringList{QStringLiteral("Mosh")};
    cells.groupTag = QStringLiteral("a group name far longer than any tag would show in a list cell");
    auto boxes = badgeBoxes(cells, 100, 0, 36, 1000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].width(), kit::DeskGroupTag::defaultMaxWidth);
    EXPECT_EQ(boxes[1].left(), boxes[0].right() + 6);
    // A narrow cell narrows the tag, which elides its name, or leaves it out.
    const double tagLeft = boxes[1].left();
    boxes = badgeBoxes(cells, 100, 0, 36, tagLeft + 70);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].right(), tagLeft + 70);
    EXPECT_EQ(badgeBoxes(cells, 100, 0, 36, tagLeft + 20).size(), 1u);
    cells.groupTag = QStringLiteral("db");
    boxes = badgeBoxes(cells, 100, 0, 36, 1000);
    EXPECT_LT(boxes[1].width(), kit::DeskGroupTag::defaultMaxWidth);
    // The vault chip comes after the tag, and takes the tag's place when the tag is left out.
    cells.vaultChip = QStringLiteral("Team");
    boxes = badgeBoxes(cells, 100, 0, 36, 1000);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].left(), boxes[1].right() + 6);
    cells.groupTag.reset();
    boxes = badgeBoxes(cells, 100, 0, 36, 1000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].left(), boxes[0].right() + 6);
    cells.vaultChip.reset();
    cells.groupTag = QStringLiteral("db");

    // On the page: a host of a sub-group listed inside its parent, in both appearances.
    appdata::DevicePrefs::shared().serversInGroups = true;
    const auto ops = addGroup(data, QStringLiteral("ops"));
    const auto deep = addGroup(data, QStringLiteral("frankfurt-datacentre-replicas-of-the-reporting-warehouse"),
                               ops->id);
    const auto web = hostsPageAddHost(data, QStringLiteral("web-01"), QStringLiteral("10.0.0.11"), deep->id);
    web->ssh.useMosh = true;
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        show(QSize(900, 360));
        page->enter(ops->id);
        hostsPageSettle();
        ASSERT_FALSE(page->list()->rectOf(QStringLiteral("server-") + web->id).isEmpty());
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(window->grab().save(hostsPageOutputPath(QStringLiteral("hosts-list-group-tag") + suffix)));
    }
    kit::T::usePalette(kit::Brightness::dark);
}

// --- the main road through a real vault and the real core ---

class RealPage : public real_vault_test::RealVault {
protected:
    void TearDown() override
    {
        window.reset();
        if (controller)
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        hostsPageSettle();
        controller.reset();
        if (model) write(model->data);
        model.reset();
        RealVault::TearDown();
    }
    PrefsReset prefs;
    hosts_test::TestForms forms;
    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
};

TEST_F(RealPage, AddFindMoveAndOpenAHostAgainstSshd)
{
    qv::test::TestSshd sshd;
    sshd.start();
    model = open();
    auto &data = model->data;
    const auto group = addGroup(data, QStringLiteral("Loopback servers"));
    hostsPageAddHost(data, QStringLiteral("decoy"), QStringLiteral("192.0.2.1"));
    ASSERT_TRUE(write(data));
    controller = std::make_unique<app::AppController>(data);
    auto asker = std::make_shared<TrustingAsker>();
    controller->setAsker(asker);

    window = std::make_unique<QWidget>();
    window->resize(1100, 640);
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = new HostsPage(*controller);
    column->addWidget(page);
    window->show();
    window->activateWindow();
    hostsPageSettle();

    // Add: a host as the form writes it, with its login and key.
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("test key");
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    data.keys.push_back(key);
    auto login = std::make_shared<vault::Identity>();
    login->username = QString::fromStdString(sshd.userName());
    login->keyId = key->id;
    data.identities.push_back(login);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("sshd on loopback");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = login->id;
    data.hosts.push_back(host);
    data.changed();
    hostsPageSettle();
    // Written, the key is held as a reference to the vault's copy; the core signs in with that.
    ASSERT_TRUE(write(data));
    ASSERT_TRUE(vault::SecretRefs::isSecretRef(key->privateKey));

    // Find it by typing into the search field.
    page->searchField()->editor()->setFocus();
    QTest::keyClicks(page->searchField()->editor(), QStringLiteral("loopb"));
    hostsPageSettle();
    ASSERT_EQ(page->arranged().hostCount(), 1);
    EXPECT_EQ(page->arranged().sections[0].items[0]->id, host->id);
    EXPECT_EQ(page->arranged().groups.size(), 1u) << "the group matches the search too";

    // Move it to the group through its context menu.
    const QRect row = page->list()->rectOf(QStringLiteral("server-") + host->id);
    ASSERT_FALSE(row.isEmpty());
    page->hostMenu(host, page->list()->viewport()->mapToGlobal(row.center()));
    ASSERT_TRUE(spinUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }));
    QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *move = nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("move")) move = a;
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(menu->isVisible());
    move->trigger();
    QAction *target = nullptr;
    const bool shown = spinUntil([&] {
        for (QMenu *groups : page->window()->findChildren<QMenu *>())
            if (groups->isVisible() && groups != menu.data())
                for (QAction *a : groups->actions())
                    if (a->objectName() == group->id) target = a;
        return target != nullptr;
    });
    ASSERT_TRUE(shown) << "menus: " << page->window()->findChildren<QMenu *>().size();
    target->trigger();
    ASSERT_TRUE(spinUntil([&] { return host->groupId == group->id; }));
    EXPECT_EQ(page->lastMessage(), QStringLiteral("1 moved to Loopback servers"));

    // Open it in a tab by a double click on its row.
    const QRect found = page->list()->rectOf(QStringLiteral("server-") + host->id);
    ASSERT_FALSE(found.isEmpty()) << "still found by the search after the move";
    QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier, found.center());
    ASSERT_EQ(controller->tabs().size(), 1u);
    auto &pane = controller->tabs()[0]->pane();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto state = pane.session().state();
            return state == terminal::SessionState::connected || state == terminal::SessionState::closed;
        },
        20000));
    EXPECT_EQ(pane.session().state(), terminal::SessionState::connected)
        << pane.session().error().value_or(QString()).toStdString();
    EXPECT_EQ(pane.host()->id, host->id);
    EXPECT_EQ(asker->keyQuestions, 1);

    // The move is in the vault.
    ASSERT_TRUE(write(data));
    auto again = open();
    const auto stored = std::find_if(again->data.hosts.begin(), again->data.hosts.end(),
                                     [&](const auto &h) { return h->label == host->label; });
    ASSERT_NE(stored, again->data.hosts.end());
    const auto storedGroup = again->data.group((*stored)->groupId);
    ASSERT_TRUE(storedGroup);
    EXPECT_EQ(storedGroup->label, group->label);
}

TEST_F(RealPage, ListScreenshotsDarkAndLight)
{
    model = open();
    auto &data = model->data;
    {
        // The empty page: its first-address field is shown whole.
        controller = std::make_unique<app::AppController>(data);
        window = std::make_unique<QWidget>();
        window->resize(1200, 560);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new HostsPage(*controller));
        window->show();
        hostsPageSettle();
        auto *field = window->findChild<QWidget *>(QStringLiteral("first-address"));
        ASSERT_TRUE(field);
        EXPECT_GE(field->height(), field->minimumSizeHint().height());
        EXPECT_TRUE(qv::test::savedReadable(window.get(), hostsPageOutputPath(QStringLiteral("hosts-empty-dark.png"))));
        window.reset();
        controller.reset();
    }
    const auto prod = addGroup(data, QStringLiteral("Production web"));
    prod->environment = QStringLiteral("production");
    addGroup(data, QStringLiteral("Databases"));
    const auto web = hostsPageAddHost(data, QStringLiteral("web-01"), QStringLiteral("10.0.0.11"), std::nullopt,
                                      {QStringLiteral("eu")});
    web->environment = QStringLiteral("production");
    web->lastConnected = QDateTime::fromString(QStringLiteral("2026-12-01T09:30:00Z"), Qt::ISODate);
    const auto staging = hostsPageAddHost(data, QStringLiteral("staging-api"), QStringLiteral("10.0.1.20"));
    staging->environment = QStringLiteral("staging");
    staging->ssh.port = 2222;
    const auto serial = hostsPageAddHost(data, QString(), QString());
    serial->protocol = vault::HostProtocol::serial;
    hostsPageAddHost(data, QStringLiteral("a very long server name that must be cut off before the next column"),
                     QStringLiteral("build.internal.example.com"), std::nullopt, {QStringLiteral("ci")});
    ASSERT_TRUE(write(data));
    controller = std::make_unique<app::AppController>(data);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        window = std::make_unique<QWidget>();
        window->resize(1200, 560);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new HostsPage(*controller);
        column->addWidget(page);
        window->show();
        hostsPageSettle();
        page->select(web->id, false);
        page->toggle(staging->id, false);
        hostsPageSettle();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(qv::test::savedReadable(window.get(), hostsPageOutputPath(QStringLiteral("hosts-list") + suffix)));
        // The inspector beside the list, below the header band, drawn without its slide.
        kit::Motion::setReduced(true);
        page->clearPicked();
        page->select(web->id, false);
        hostsPageSettle();
        page->editSelected();
        hostsPageSettle();
        auto *inspector = window->findChild<kit::Inspector *>(QStringLiteral("inspector"));
        ASSERT_TRUE(inspector && inspector->isVisible());
        inspector->setGraphicsEffect(nullptr); // the panel's fade draws nothing into an image offscreen
        EXPECT_TRUE(
            qv::test::savedReadable(window.get(), hostsPageOutputPath(QStringLiteral("hosts-inspector") + suffix)));
        kit::Motion::setReduced(false);
        window.reset();
    }
    kit::T::usePalette(kit::Brightness::dark);
}

} // namespace
