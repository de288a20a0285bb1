// The phone servers page and the server picker over a vault kept by the real libzelvik.so: what
// the page lists, search, group pages, quick connect, selection and moving, dragging, the menus
// and importing; screenshots in dark and light at phone size.

#include "mobile/hosts/ServersPage.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServerPickerSheet.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Timers.h"
#include "mobile/kit/Ws.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/mobile/hosts/ServersPointsDoubles.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace mobile;
using namespace mobile::hosts;

namespace {

// A manual clock for the kit's timers.
class StepTimers final : public Timers {
public:
    StepTimers() { Timers::use(this); }
    ~StepTimers() override { Timers::use(nullptr); }
    int start(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        _due.emplace(++_next, std::make_pair(_now + delay.count(), std::move(callback)));
        return _next;
    }
    void cancel(int id) override { _due.erase(id); }
    void advance(std::chrono::milliseconds by)
    {
        const long long until = _now + by.count();
        for (;;) {
            auto next = _due.end();
            for (auto it = _due.begin(); it != _due.end(); ++it)
                if (it->second.first <= until && (next == _due.end() || it->second.first < next->second.first))
                    next = it;
            if (next == _due.end()) break;
            _now = next->second.first;
            auto callback = std::move(next->second.second);
            _due.erase(next);
            callback();
        }
        _now = until;
    }

private:
    long long _now = 0;
    int _next = 0;
    std::map<int, std::pair<long long, std::function<void()>>> _due;
};

QString serversPageShotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The file a user would pick; a plain coroutine, so the path lives in its frame.
QCoro::Task<std::optional<QString>> chosenFile(QString path) { co_return path; }

class PhoneServers : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        kit::buildTheme();
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) {
            p.listViews2.clear();
            p.serversInGroups = false;
        });
        vault::ListChoices::set(vault::ListKind::servers(), vault::ItemView::list, vault::ItemSort::nameAsc,
                                vault::ItemGroupBy::group);
        Haptic::setPlayer([this](HapticKind kind) { haptics.push_back(kind); });
        // The vault is written by the core and read back, as the root opens it.
        {
            auto first = open();
            seed(first->data);
            ASSERT_TRUE(write(first->data));
        }
        model = open();
        ASSERT_EQ(model->data.hosts.size(), 5u);
        controller = std::make_unique<app::AppController>(model->data);
        core = std::make_shared<FakeCore>();
        controller->setSessionCore(core);
        controller->setControllerCore(std::make_shared<FakeControllerCore>());
        ServersHooks::instance() = ServersHooks{};
        mobile::hosts::terminalOpening().provide<servers_test::ShownTabs>(shownTabs);
        mobile::hosts::hostForms().provide<servers_test::NotedServerForms>(formEdited);
        window.resize(390, 844);
        use(kit::Brightness::dark);
        navigator = new PhoneNavigator(&window);
        navigator->setGeometry(window.rect());
        page = new ServersPage(*controller, &menu);
        navigator->push(page);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    void TearDown() override
    {
        window.hide();
        delete navigator;
        navigator = nullptr;
        // A write on its way to the core ends before its model and store go.
        if (model) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !model->store.busy(); }, 30000));
        }
        controller.reset();
        model.reset();
        ServersHooks::instance() = ServersHooks{};
        Haptic::setPlayer({});
        RealVault::TearDown();
    }

    static void seed(vault::AppData &data)
    {
        auto prod = std::make_shared<vault::HostGroup>();
        prod->label = QStringLiteral("Production");
        prod->environment = QStringLiteral("production");
        data.groups.push_back(prod);
        auto db = std::make_shared<vault::HostGroup>();
        db->label = QStringLiteral("Databases");
        db->parentId = prod->id;
        data.groups.push_back(db);
        const auto add = [&](const char *label, const char *address, std::optional<QString> group,
                             QStringList tags = {}) {
            auto h = std::make_shared<vault::Host>();
            h->label = QString::fromUtf8(label);
            h->address = QString::fromUtf8(address);
            h->groupId = std::move(group);
            h->tags = std::move(tags);
            h->createdAt = QDateTime::currentDateTimeUtc();
            data.hosts.push_back(h);
            return h;
        };
        add("web-1", "10.0.0.11", prod->id, {QStringLiteral("web")});
        add("web-2", "10.0.0.12", prod->id, {QStringLiteral("web")});
        add("pg-main", "10.0.1.5", db->id, {QStringLiteral("db")});
        auto laptop = add("laptop", "192.168.1.20", std::nullopt);
        laptop->lastConnected = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
        auto router = add("router", "192.168.1.1", std::nullopt, {QStringLiteral("net")});
        router->protocol = vault::HostProtocol::telnet;
        data.changed();
    }

    void use(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisibleTo(&window)) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void clickKey(const QString &key) { click(find(key)); }
    ActionSheet *sheet() const
    {
        for (ActionSheet *s : window.findChildren<ActionSheet *>())
            if (s->isVisibleTo(&window)) return s;
        return nullptr;
    }
    QStringList sheetKeys() const
    {
        QStringList keys;
        if (ActionSheet *s = sheet())
            for (ActionSheetRow *r : s->rows()) keys << r->action().key;
        return keys;
    }
    void choose(const QString &key)
    {
        ActionSheet *s = sheet();
        ASSERT_TRUE(s) << "no sheet for " << key.toStdString();
        for (ActionSheetRow *r : s->rows())
            if (r->action().key == key) {
                click(r);
                return;
            }
        FAIL() << "no entry " << key.toStdString() << " in " << sheetKeys().join(u' ').toStdString();
    }
    void type(const QString &text)
    {
        QLineEdit *field = page->searchField();
        field->setFocus();
        field->setText(text);
        settle();
    }
    std::shared_ptr<vault::Host> host(const QString &label) const
    {
        for (const auto &h : model->data.hosts)
            if (h->label == label) return h;
        return nullptr;
    }
    std::shared_ptr<vault::HostGroup> group(const QString &label) const
    {
        for (const auto &g : model->data.groups)
            if (g->label == label) return g;
        return nullptr;
    }
    ServersPage *topPage() const { return qobject_cast<ServersPage *>(navigator->top()); }
    void shoot(const QString &name)
    {
        settle();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        EXPECT_TRUE(image.save(serversPageShotPath(name)));
    }
    // A press held still until the card lifts, then moved to a point and released there.
    void drag(QWidget *from, QWidget *to, StepTimers &timers, int stepsPx = 40)
    {
        const QPoint start = from->mapToGlobal(from->rect().center());
        const QPoint end = to->mapToGlobal(to->rect().center());
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(from->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(from, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        timers.advance(std::chrono::milliseconds(400));
        settle();
        const int steps = std::max(1, (end - start).manhattanLength() / stepsPx);
        for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, start + (end - start) * i / steps, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        settle();
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<FakeCore> core;
    QWidget window;
    PhoneNavigator *navigator = nullptr;
    ServersPage *page = nullptr;
    ServersMenu menu;
    std::vector<HapticKind> haptics;
    std::vector<app::TerminalTab *> shownTabs;
    // The host of the last server form opened (the forms are the stand-in's).
    std::shared_ptr<vault::Host> formEdited;
    servers_test::ServersPointsKept kept;
};

TEST_F(PhoneServers, SectionsSearchAndGroupPages)
{
    // Top page: the top-level group, then the servers without a group, natural order.
    ASSERT_TRUE(find(QStringLiteral("section-groups")));
    EXPECT_TRUE(find(QStringLiteral("group-") + group(QStringLiteral("Production"))->id));
    EXPECT_FALSE(find(QStringLiteral("group-") + group(QStringLiteral("Databases"))->id));
    EXPECT_TRUE(find(QStringLiteral("host-") + host(QStringLiteral("laptop"))->id));
    EXPECT_FALSE(find(QStringLiteral("host-") + host(QStringLiteral("web-1"))->id));
    auto *header = find<VaultSectionHeader>(QStringLiteral("section-servers-"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->count(), 2);
    // The Telnet host is marked, a host never connected says so, the other its time.
    EXPECT_TRUE(find(QStringLiteral("unencrypted-") + host(QStringLiteral("router"))->id));
    auto *never = find<TextBlock>(QStringLiteral("last-") + host(QStringLiteral("router"))->id);
    ASSERT_TRUE(never);
    EXPECT_TRUE(never->text().contains(QStringLiteral("Never connected")));
    auto *ago = find<TextBlock>(QStringLiteral("last-") + host(QStringLiteral("laptop"))->id);
    ASSERT_TRUE(ago);
    EXPECT_TRUE(ago->text().contains(QStringLiteral("3 hours ago")));
    shoot(QStringLiteral("servers-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("servers-light"));
    use(kit::Brightness::dark);
    vault::ListChoices::set(vault::ListKind::servers(), vault::ItemView::tiles, std::nullopt, std::nullopt);
    settle();
    EXPECT_TRUE(find(QStringLiteral("last-") + host(QStringLiteral("laptop"))->id));
    shoot(QStringLiteral("servers-tiles-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("servers-tiles-light"));
    use(kit::Brightness::dark);
    vault::ListChoices::set(vault::ListKind::servers(), vault::ItemView::list, std::nullopt, std::nullopt);
    settle();

    // A search reaches every level and shows the tag row while filtering.
    type(QStringLiteral("pg"));
    EXPECT_TRUE(find(QStringLiteral("host-") + host(QStringLiteral("pg-main"))->id));
    EXPECT_FALSE(find(QStringLiteral("host-") + host(QStringLiteral("laptop"))->id));
    EXPECT_TRUE(find(QStringLiteral("tag-filter")));
    type(QStringLiteral("nothing like this"));
    EXPECT_TRUE(find(QStringLiteral("empty-view")));
    type(QString());
    ASSERT_TRUE(find(QStringLiteral("tag-chip-web")));
    EXPECT_EQ(find(QStringLiteral("tag-chip-web"))->accessibleName(), QStringLiteral("#web")) << "read as it shows";
    clickKey(QStringLiteral("tag-chip-web"));
    EXPECT_EQ(page->tagFilter(), QSet<QString>{QStringLiteral("web")});
    EXPECT_TRUE(find(QStringLiteral("host-") + host(QStringLiteral("web-2"))->id));
    EXPECT_FALSE(find(QStringLiteral("host-") + host(QStringLiteral("laptop"))->id));
    clickKey(QStringLiteral("tag-filter-clear"));
    EXPECT_TRUE(page->tagFilter().isEmpty());
    page->searchField()->clearFocus();
    settle();

    // Entering a group pushes its own page; its subgroup and its own servers show there.
    const auto prod = group(QStringLiteral("Production"));
    clickKey(QStringLiteral("group-") + prod->id);
    ASSERT_EQ(navigator->depth(), 2);
    ServersPage *inner = topPage();
    ASSERT_TRUE(inner && inner->groupId() == prod->id);
    settle();
    EXPECT_TRUE(find(QStringLiteral("group-bar")));
    EXPECT_EQ(find<TextBlock>(QStringLiteral("group-title"))->text(), QStringLiteral("Production"));
    EXPECT_TRUE(find(QStringLiteral("group-") + group(QStringLiteral("Databases"))->id));
    EXPECT_TRUE(find(QStringLiteral("host-") + host(QStringLiteral("web-1"))->id));
    // Production is the page's environment: its servers carry no production badge again.
    EXPECT_FALSE(find(QStringLiteral("env-") + host(QStringLiteral("web-1"))->id));
    // Grouping no longer by group closes the group page.
    vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, std::nullopt, vault::ItemGroupBy::none);
    settle();
    settle();
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(PhoneServers, QuickConnectRefusesBadPortsAndOpensGoodOnes)
{
    struct Case {
        const char *text;
        bool offered;
    };
    const Case cases[] = {
        {"ssh root@new.example -p 2200", true},  {"ssh root@new.example -p 70000", false},
        {"ssh root@new.example -p 0", false},    {"a@b@new.example", false},
        {"ssh ops@[2001:db8::7] -p 2222", true}, {"new.example:22", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        type(QString::fromUtf8(c.text));
        EXPECT_EQ(find(QStringLiteral("quick-connect")) != nullptr, c.offered);
        // Submitting opens only what the row would offer.
        const size_t tabs = controller->tabs().size();
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        settle();
        EXPECT_EQ(controller->tabs().size(), tabs + (c.offered ? 1 : 0));
        if (c.offered) {
            EXPECT_TRUE(page->searchField()->text().isEmpty());
            EXPECT_EQ(shownTabs.back(), controller->tabs().back().get());
        }
    }
    // The bracketed address is kept without its brackets; the typed user and port go with it.
    const auto &last = controller->tabs().back();
    ASSERT_TRUE(last->host);
    EXPECT_EQ(last->host->address, QStringLiteral("2001:db8::7"));
    EXPECT_EQ(last->host->ssh.port, 2222);
    // A bare saved label opens the saved host.
    type(QStringLiteral("laptop"));
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(controller->tabs().back()->host, host(QStringLiteral("laptop")));
}

TEST_F(PhoneServers, SelectionMovesHostsAndTheMoveIsStored)
{
    StepTimers timers;
    int runs = 0;
    mobile::hosts::commandOnHosts().provide<servers_test::CountedCommandRuns>(runs);
    ASSERT_TRUE(menu.action);
    menu.action();
    settle();
    EXPECT_TRUE(page->selecting());
    auto *connect = find<PhoneButton>(QStringLiteral("selection-connect"));
    ASSERT_TRUE(connect);
    EXPECT_FALSE(connect->actionable());
    clickKey(QStringLiteral("host-") + host(QStringLiteral("laptop"))->id);
    clickKey(QStringLiteral("host-") + host(QStringLiteral("router"))->id);
    EXPECT_EQ(page->selected().size(), 2);
    EXPECT_EQ(find<TextBlock>(QStringLiteral("selection-count"))->text(), QStringLiteral("2 selected"));
    // Only a Telnet and an SSH host: "Run command" stays possible for the SSH one.
    EXPECT_TRUE(find<PhoneButton>(QStringLiteral("selection-run"))->actionable());
    // Every shown host is picked: the button reads "Select none" and empties the selection.
    clickKey(QStringLiteral("selection-all"));
    EXPECT_TRUE(page->selected().isEmpty());
    clickKey(QStringLiteral("selection-all"));
    EXPECT_EQ(page->selected().size(), 2);
    clickKey(QStringLiteral("selection-move"));
    const auto db = group(QStringLiteral("Databases"));
    EXPECT_TRUE(sheetKeys().contains(QStringLiteral("move-to-none")));
    choose(QStringLiteral("move-to-") + db->id);
    EXPECT_FALSE(page->selecting());
    EXPECT_EQ(host(QStringLiteral("laptop"))->groupId, db->id);
    auto *toast = PhoneToast::current(&window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->request().text, QStringLiteral("2 moved to Databases"));
    // What the page changed reaches the core's vault.
    ASSERT_TRUE(write(model->data));
    auto reread = open();
    for (const auto &h : reread->data.hosts)
        if (h->label == QLatin1String("laptop") || h->label == QLatin1String("router")) {
            EXPECT_EQ(h->groupId, db->id) << h->label.toStdString();
        }
}

TEST_F(PhoneServers, HostMenuMovesIntoANewGroupAndUndoTakesItBack)
{
    StepTimers timers;
    const auto laptop = host(QStringLiteral("laptop"));
    auto *card = find(QStringLiteral("host-") + laptop->id);
    ASSERT_TRUE(card);
    // A long press released where it began opens the host menu.
    drag(card, card, timers);
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(sheetKeys().contains(QStringLiteral("host-menu-connect")));
    EXPECT_TRUE(sheetKeys().contains(QStringLiteral("host-menu-files")));
    choose(QStringLiteral("host-menu-move"));
    EXPECT_FALSE(sheetKeys().contains(QStringLiteral("move-no-group")));
    choose(QStringLiteral("move-new-group"));
    auto *field = find<QLineEdit>(QString());
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        if (edit != page->searchField() && edit->isVisibleTo(&window)) field = edit;
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("Home lab"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    const auto made = group(QStringLiteral("Home lab"));
    ASSERT_TRUE(made);
    EXPECT_EQ(laptop->groupId, made->id);
    EXPECT_EQ(page->flashedId(), laptop->id);
    timers.advance(std::chrono::milliseconds(1300));
    EXPECT_FALSE(page->flashedId());
    auto *toast = PhoneToast::current(&window);
    ASSERT_TRUE(toast && toast->actionButton());
    click(toast->actionButton());
    EXPECT_FALSE(laptop->groupId);
    EXPECT_FALSE(group(QStringLiteral("Home lab")));
}

TEST_F(PhoneServers, DraggingAHostOntoAGroupMovesIt)
{
    StepTimers timers;
    const auto laptop = host(QStringLiteral("laptop"));
    const auto prod = group(QStringLiteral("Production"));
    auto *card = find(QStringLiteral("host-") + laptop->id);
    auto *target = find(QStringLiteral("group-") + prod->id);
    ASSERT_TRUE(card && target);
    drag(card, target, timers);
    EXPECT_EQ(laptop->groupId, prod->id);
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(std::find(haptics.begin(), haptics.end(), HapticKind::medium) != haptics.end());
}

TEST_F(PhoneServers, ConnectToAllAsksAboveSixteenAndOpensAFewAtATime)
{
    StepTimers timers;
    const auto prod = group(QStringLiteral("Production"));
    for (int i = 0; i < 18; ++i) {
        auto h = std::make_shared<vault::Host>();
        h->label = QStringLiteral("node-%1").arg(i);
        h->address = QStringLiteral("10.1.0.%1").arg(i);
        h->groupId = prod->id;
        model->data.hosts.push_back(h);
    }
    model->data.changed();
    settle();
    auto *card = find<VaultCard>(QStringLiteral("group-") + prod->id);
    ASSERT_TRUE(card);
    drag(card, card, timers);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->rows().size(), sheetKeys().size());
    choose(QStringLiteral("group-connect-") + prod->id);
    // 21 servers: the user is asked first.
    AlertBox *alert = nullptr;
    for (AlertBox *a : window.findChildren<AlertBox *>())
        if (a->isVisibleTo(&window)) alert = a;
    ASSERT_TRUE(alert);
    EXPECT_EQ(controller->tabs().size(), 0u);
    clickKey(QStringLiteral("many-open"));
    EXPECT_EQ(controller->tabs().size(), 4u);
    ASSERT_EQ(shownTabs.size(), 1u);
    EXPECT_EQ(shownTabs[0], controller->tabs()[0].get());
    timers.advance(std::chrono::seconds(5));
    EXPECT_EQ(controller->tabs().size(), 21u);
}

TEST_F(PhoneServers, ImportThroughTheCoreAndAFailureChangesNothing)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Host imported-one\n  HostName 10.7.7.7\n  User deploy\n  ProxyCommand touch " +
                   dir.filePath(QStringLiteral("ran")).toUtf8() + "\n");
    }
    ServersHooks::instance().pickFile = [config](QWidget *, QString) { return chosenFile(config); };
    const size_t hostsBefore = model->data.hosts.size();
    clickKey(QStringLiteral("servers-add"));
    EXPECT_FALSE(sheetKeys().contains(QStringLiteral("add-import-cloud"))) << "no cloud accounts are lent";
    clickKey(QStringLiteral("sheet-cancel"));
    settle();
    QStringList connected;
    mobile::hosts::cloudAccounts().provide<servers_test::NotedCloudAccounts>(connected);
    clickKey(QStringLiteral("servers-add"));
    EXPECT_TRUE(sheetKeys().contains(QStringLiteral("add-import-cloud")));
    choose(QStringLiteral("add-import-ssh"));
    // The core reads the file; its host arrives with its login, and the toast counts it with the
    // line the reader passed over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->data.hosts.size() != hostsBefore; }, 30000));
    settle();
    const auto imported = host(QStringLiteral("imported-one"));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->address, QStringLiteral("10.7.7.7"));
    EXPECT_EQ(model->data.identity(imported->ssh.identityId)->username, QStringLiteral("deploy"));
    auto *toast = PhoneToast::current(&window);
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->request().text.startsWith(QStringLiteral("1 server imported")))
        << toast->request().text.toStdString();

    // A file the core cannot read changes nothing and says why.
    ServersHooks::instance().pickFile = [missing = dir.filePath(QStringLiteral("missing"))](QWidget *, QString) {
        return chosenFile(missing);
    };
    const size_t hostsNow = model->data.hosts.size();
    clickKey(QStringLiteral("servers-add"));
    choose(QStringLiteral("add-import-ssh"));
    AlertBox *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (AlertBox *a : window.findChildren<AlertBox *>())
                if (a->isVisibleTo(&window)) alert = a;
            return alert != nullptr;
        },
        30000))
        << "a failed import tells why";
    EXPECT_EQ(model->data.hosts.size(), hostsNow);
    // Nothing of the file is ever run.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ran"))));
}

TEST_F(PhoneServers, PickerSearchRecentAndScreenshots)
{
    const auto laptop = host(QStringLiteral("laptop"));
    const auto web = host(QStringLiteral("web-1"));
    web->lastConnected = QDateTime::currentDateTimeUtc().addSecs(-120);
    model->data.changed();
    std::shared_ptr<vault::Host> picked;
    bool done = false;
    // A named closure: the coroutine reads its captures for as long as it runs.
    auto pickOne = [&]() -> QCoro::Task<void> {
        picked = co_await pickServerForFiles(page, *controller, laptop->id);
        done = true;
    };
    auto task = pickOne();
    settle();
    auto *recent = find(QStringLiteral("picker-recent"));
    ASSERT_TRUE(recent);
    // Newest first, each with its time.
    auto *first = find(QStringLiteral("picker-recent-") + web->id);
    auto *second = find(QStringLiteral("picker-recent-") + laptop->id);
    ASSERT_TRUE(first && second);
    EXPECT_LT(first->mapTo(&window, QPoint()).y(), second->mapTo(&window, QPoint()).y());
    EXPECT_TRUE(find(QStringLiteral("picker-current")));
    // The Telnet host is not offered.
    EXPECT_FALSE(find(QStringLiteral("picker-host-") + host(QStringLiteral("router"))->id));
    shoot(QStringLiteral("picker-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("picker-light"));
    use(kit::Brightness::dark);

    auto *search = find<QLineEdit>(QStringLiteral("picker-search"));
    ASSERT_TRUE(search);
    search->setText(QStringLiteral("pg"));
    settle();
    EXPECT_FALSE(find(QStringLiteral("picker-recent")));
    EXPECT_TRUE(find(QStringLiteral("picker-host-") + host(QStringLiteral("pg-main"))->id));
    search->setText(QStringLiteral("zzz"));
    settle();
    ASSERT_TRUE(find<TextBlock>(QStringLiteral("picker-empty")));
    EXPECT_EQ(find<TextBlock>(QStringLiteral("picker-empty"))->text(), QStringLiteral("No server matches."));
    QTest::keyClick(search, Qt::Key_Return);
    settle();
    EXPECT_FALSE(done);
    // Sorting in the picker is the servers list's own choice.
    clickKey(QStringLiteral("picker-sort"));
    choose(QStringLiteral("picker-sort-nameDesc"));
    EXPECT_EQ(vault::ListChoices::of(vault::ListKind::servers()).sort, vault::ItemSort::nameDesc);
    search->setText(QStringLiteral("web"));
    settle();
    QTest::keyClick(search, Qt::Key_Return);
    for (int i = 0; i < 20 && !done; ++i) settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(picked, host(QStringLiteral("web-2"))); // Z to A: web-2 first
}

// A change to another server while the picker is open keeps the other tiles' widgets (the one
// under the finger, the place scrolled to); the changed one shows its change.
TEST_F(PhoneServers, PickerKeepsATileAsAnotherServerChanges)
{
    const auto pg = host(QStringLiteral("pg-main"));
    const auto web = host(QStringLiteral("web-1"));
    const auto other = host(QStringLiteral("web-2"));
    bool done = false;
    auto pickOne = [&]() -> QCoro::Task<void> {
        co_await pickServerForFiles(page, *controller, std::nullopt);
        done = true;
    };
    auto task = pickOne();
    settle();
    const QString pgKey = QStringLiteral("picker-host-") + pg->id;
    const QPointer<QWidget> tile = find(pgKey);
    ASSERT_TRUE(tile);
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed", [&] { web->label = QStringLiteral("web-one"); }},
        {"another is added",
         [&] {
             auto h = std::make_shared<vault::Host>();
             h->label = QStringLiteral("cache");
             h->address = QStringLiteral("10.0.2.1");
             model->data.hosts.push_back(h);
         }},
        {"another is removed",
         [&] {
             auto &hosts = model->data.hosts;
             hosts.erase(std::remove(hosts.begin(), hosts.end(), other), hosts.end());
         }},
    };
    for (const auto &c : cases) {
        c.change();
        model->data.changed();
        settle();
        EXPECT_EQ(find(pgKey), tile.data()) << c.name;
    }
    EXPECT_FALSE(find(QStringLiteral("picker-host-") + other->id));
    QWidget *renamed = find(QStringLiteral("picker-host-") + web->id);
    ASSERT_TRUE(renamed);
    QStringList texts;
    for (const TextBlock *text : renamed->findChildren<TextBlock *>()) texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("web-one"))) << "its own change shows";
    clickKey(QStringLiteral("picker-cancel"));
    for (int i = 0; i < 20 && !done; ++i) settle();
    EXPECT_TRUE(done);
}

} // namespace

namespace {

// A server row swiped open stays while the vault changes (a sync, another device); the list
// follows once it shuts. Its actions take the server as it is now: none when it went meanwhile.
TEST_F(PhoneServers, ARowSwipedOpenStaysWhileTheVaultChanges)
{
    // Rows open and shut at once, so a tap's shut and its rebuild come in the same turns.
    struct Reduced {
        Reduced() { kit::Motion::setReduced(true); }
        ~Reduced() { kit::Motion::setReduced(false); }
    } reduced;
    const auto swipeOpen = [&](const QString &id) -> QPointer<SwipeRow> {
        auto *row = find<SwipeRow>(QStringLiteral("swipe-") + id);
        if (!row) return nullptr;
        row->dragStart();
        row->dragUpdate(-200);
        row->dragEnd(0);
        settle();
        return row;
    };
    const auto stays = [&](const QPointer<SwipeRow> &row) {
        return row && row->isVisibleTo(&window) && row->value() > 0;
    };
    const auto drop = [&](const std::shared_ptr<vault::Host> &gone) {
        auto &hosts = model->data.hosts;
        hosts.erase(std::remove(hosts.begin(), hosts.end(), gone), hosts.end());
        Q_EMIT model->data.updated();
        settle();
    };
    const auto laptop = host(QStringLiteral("laptop"));
    const auto router = host(QStringLiteral("router"));

    // Deleted on another device while open: Edit opens nothing, and the row shuts and goes.
    QPointer<SwipeRow> row = swipeOpen(laptop->id);
    ASSERT_TRUE(stays(row));
    drop(laptop);
    ASSERT_TRUE(stays(row)) << "the open row was rebuilt away";
    static_cast<QAbstractButton *>(row->actionButtons()[0])->click();
    settle();
    EXPECT_FALSE(formEdited) << "a form opened on a server that is gone";
    EXPECT_FALSE(find(QStringLiteral("swipe-") + laptop->id));

    // Another server goes while this one is open: its Edit works, then the list follows.
    auto extra = std::make_shared<vault::Host>(*router);
    extra->id = QStringLiteral("extra-host");
    extra->label = QStringLiteral("quince");
    model->data.hosts.push_back(extra);
    Q_EMIT model->data.updated();
    settle();
    ASSERT_TRUE(find(QStringLiteral("host-") + extra->id));
    row = swipeOpen(router->id);
    ASSERT_TRUE(stays(row));
    drop(extra);
    ASSERT_TRUE(stays(row)) << "the open row was rebuilt away";
    EXPECT_TRUE(find(QStringLiteral("host-") + extra->id)) << "the list waits for the row to shut";
    static_cast<QAbstractButton *>(row->actionButtons()[0])->click();
    settle();
    EXPECT_EQ(formEdited, router) << "the open row's own server";
    EXPECT_FALSE(find(QStringLiteral("host-") + extra->id));
}

TEST_F(PhoneServers, MenusOfferOnlyWhatTheVaultAllows)
{
    StepTimers timers;
    // A Telnet host of a vault where the user is a member, on a device without an account.
    auto vaults = model->data.vaults();
    vault::VaultRef team;
    team.id = QStringLiteral("team-vault");
    team.kind = QStringLiteral("shared");
    team.name = QStringLiteral("Ops");
    team.role = QStringLiteral("Member");
    vaults.push_back(team);
    const auto router = host(QStringLiteral("router"));
    router->vaultId = team.id;
    model->data.setVaults(vaults);
    Q_EMIT model->data.updated();
    settle();
    auto *card = find(QStringLiteral("host-") + router->id);
    ASSERT_TRUE(card);
    // No swipe actions for a host the user may not change.
    EXPECT_FALSE(find(QStringLiteral("swipe-") + router->id));
    drag(card, card, timers);
    EXPECT_EQ(sheetKeys(), QStringList{QStringLiteral("host-menu-connect")});
    clickKey(QStringLiteral("sheet-cancel"));
    EXPECT_FALSE(sheet());

    // An SSH host with an empty address: Files, but no Containers; no run or sessions entries.
    const auto laptop = host(QStringLiteral("laptop"));
    laptop->address.clear();
    Q_EMIT model->data.updated();
    settle();
    card = find(QStringLiteral("host-") + laptop->id);
    ASSERT_TRUE(card);
    drag(card, card, timers);
    const QStringList keys = sheetKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("host-menu-files")));
    EXPECT_FALSE(keys.contains(QStringLiteral("host-menu-containers")));
    EXPECT_TRUE(keys.contains(QStringLiteral("host-menu-delete")));
    // Its More sheet only shares it with the team: nothing runs on a host without an address.
    choose(QStringLiteral("host-menu-more"));
    EXPECT_EQ(sheetKeys(), QStringList{QStringLiteral("host-menu-transfer")});
    clickKey(QStringLiteral("sheet-cancel"));
    EXPECT_FALSE(sheet());
    drag(find(QStringLiteral("host-") + laptop->id), find(QStringLiteral("host-") + laptop->id), timers);
    // Editing opens the host form with that host.
    std::shared_ptr<vault::Host> edited;
    auto before = mobile::hosts::hostForms().provide(std::make_unique<servers_test::NotedServerForms>(edited));
    choose(QStringLiteral("host-menu-edit"));
    mobile::hosts::hostForms().provide(std::move(before));
    EXPECT_EQ(edited, laptop);
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace

namespace {

TEST_F(PhoneServers, ImportRisksStayOffUntilSwitchedOn)
{
    wire::ImportResult result;
    wire::ImportedHost web;
    web.label = "web";
    web.address = "10.0.0.1";
    web.forwardAgent = true;
    web.forwards.push_back(wire::ImportedForward{"local", std::string("0.0.0.0"), 8080, std::nullopt, std::nullopt});
    result.hosts.push_back(web);
    struct Case {
        bool flipAgent;
        const char *button;
        std::optional<QSet<QString>> expected;
    };
    const Case cases[] = {
        {false, "import-risks-go", QSet<QString>{}},
        {true, "import-risks-go", QSet<QString>{QStringLiteral("web|agent")}},
        {true, "import-risks-cancel", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        std::optional<std::optional<QSet<QString>>> answer;
        auto ask = [&]() -> QCoro::Task<void> {
            answer = co_await confirmImportRisks(page, result, QStringLiteral("en"));
        };
        auto task = ask();
        settle();
        ASSERT_TRUE(find(QStringLiteral("import-risk-web|agent")));
        ASSERT_TRUE(find(QStringLiteral("import-risk-web|local|0.0.0.0|8080")));
        if (c.flipAgent) clickKey(QStringLiteral("import-risk-switch-web|agent"));
        clickKey(QString::fromLatin1(c.button));
        for (int i = 0; i < 10 && !answer; ++i) settle();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
    }
    // Without risky settings nothing is asked.
    std::optional<std::optional<QSet<QString>>> quiet;
    wire::ImportResult plain;
    plain.hosts.push_back(wire::ImportedHost{});
    auto askQuietly = [&]() -> QCoro::Task<void> {
        quiet = co_await confirmImportRisks(page, plain, QStringLiteral("en"));
    };
    auto task = askQuietly();
    settle();
    ASSERT_TRUE(quiet && *quiet);
    EXPECT_TRUE((*quiet)->isEmpty());
}

} // namespace

namespace {

TEST_F(PhoneServers, ServersInGroupsListsEveryServerWithItsGroupTag)
{
    clickKey(QStringLiteral("list-options-servers"));
    // The view entries show a grid and a bulleted list, the switch the group glyph; sorts and
    // groupings have none.
    const std::map<QString, std::optional<kit::AnyIcon::Source>> icons{
        {QStringLiteral("list-view-tiles"), kit::AnyIcon::Source(char32_t(0xe9b0))},
        {QStringLiteral("list-view-list"), kit::AnyIcon::Source(char32_t(0xe241))},
        {QStringLiteral("list-servers-in-groups"), kit::AnyIcon::Source(kit::QvGlyph::group)},
        {QStringLiteral("list-sort-address"), std::nullopt},
    };
    ASSERT_TRUE(sheet());
    for (ActionSheetRow *row : sheet()->rows()) {
        if (const auto it = icons.find(row->action().key); it != icons.end()) {
            EXPECT_EQ(row->action().icon, it->second) << it->first.toStdString();
        }
    }
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        use(brightness);
        shoot(brightness == kit::Brightness::dark ? QStringLiteral("list-options-dark")
                                                  : QStringLiteral("list-options-light"));
    }
    choose(QStringLiteral("list-servers-in-groups"));
    settle();
    EXPECT_TRUE(appdata::DevicePrefs::shared().serversInGroups);
    const auto web = host(QStringLiteral("web-1"));
    EXPECT_TRUE(find(QStringLiteral("host-") + web->id));
    EXPECT_TRUE(find(QStringLiteral("group-tag-") + web->id));
    EXPECT_FALSE(find(QStringLiteral("group-tag-") + host(QStringLiteral("laptop"))->id));
    // Sorting from the same sheet is the servers list's stored choice.
    clickKey(QStringLiteral("list-options-servers"));
    choose(QStringLiteral("list-sort-address"));
    EXPECT_EQ(vault::ListChoices::of(vault::ListKind::servers()).sort, vault::ItemSort::address);
}

} // namespace

// A server named, addressed and signed in with long texts: the page, in either view, asks for no
// more than the phone's width, so the bar's "+" and the other cards stay on the screen.
// The sending area's row of items others sent, as a plain stand-in.
class WaitingSends final : public CopiesToPeople {
public:
    QCoro::Task<void> send(QWidget *, ServersServices, QStringList, QStringList) override { co_return; }
    QWidget *waitingRow(QWidget *, ServersServices) override
    {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("sends-waiting"));
        row->setFixedHeight(44);
        return row;
    }
};

TEST_F(PhoneServers, ReceivedSendsShowInSelectionAndOverAnEmptyVault)
{
    copiesToPeople().provide<WaitingSends>();
    model->data.changed();
    settle();
    EXPECT_TRUE(find(QStringLiteral("sends-waiting")));
    page->startSelecting();
    settle();
    EXPECT_TRUE(find(QStringLiteral("sends-waiting"))) << "also while selecting";
    clickKey(QStringLiteral("selection-done"));
    // Someone sent servers to a person whose vault is still empty: the row comes first.
    model->data.hosts.clear();
    model->data.groups.clear();
    model->data.changed();
    settle();
    ASSERT_TRUE(find(QStringLiteral("servers-empty-add")));
    QWidget *row = find(QStringLiteral("sends-waiting"));
    ASSERT_TRUE(row);
    EXPECT_LT(row->mapTo(&window, QPoint()).y(),
              find(QStringLiteral("servers-empty-add"))->mapTo(&window, QPoint()).y());
}

TEST_F(PhoneServers, ALongNamedServerKeepsThePageWithinThePhone)
{
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("administrator-with-long-name");
    model->data.identities.push_back(identity);
    auto h = std::make_shared<vault::Host>();
    h->label = QStringLiteral("Production database primary replica in the Frankfurt datacenter rack 42");
    h->address = QStringLiteral("very-long-hostname-of-a-build-box.internal.example-datacenter-eu-west.localdomain");
    h->ssh.identityId = identity->id;
    model->data.hosts.push_back(h);
    for (const vault::ItemView view : {vault::ItemView::list, vault::ItemView::tiles}) {
        vault::ListChoices::set(vault::ListKind::servers(), view, vault::ItemSort::nameAsc, vault::ItemGroupBy::none);
        model->data.changed();
        settle();
        ASSERT_TRUE(find(QStringLiteral("host-") + h->id));
        EXPECT_LE(page->minimumSizeHint().width(), window.width())
            << (view == vault::ItemView::tiles ? "tiles" : "list");
        EXPECT_LE(navigator->minimumSizeHint().width(), window.width());
    }
}
