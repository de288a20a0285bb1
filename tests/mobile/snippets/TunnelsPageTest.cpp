// The phone tunnels page: route lines with bound and unset ports, the unnamed rule, sections by
// type and by server, the search's no-match view against the empty view, the hold menu and the
// removal; the rule form's refusals as a table, its untouched new form and trimmed name; the
// wizard sheet's device words, examples and Create; a local forward started from the card's
// switch through the real core against the test sshd that carries bytes, and stops; screenshots
// dark and light.

#include "mobile/tunnels/TunnelsPage.h"
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/tunnels/service/TunnelManager.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/ListChoices.h"
#include "data/vault/PortRule.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/tunnels/TunnelForm.h"
#include "mobile/tunnels/TunnelWizardSheet.h"
#include "tests/mobile/forms/PagesHarness.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/tunnels/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using mobile::snippets::TunnelForm;
using mobile::snippets::TunnelsPage;
using mobile::snippets::TunnelWizardSheet;
using pages_test::Harness;
using testing_support::awaitTask;
using testing_support::spinUntil;
using tunnels::TunnelManager;
using tunnels::TunnelStatus;

namespace phone_tunnels_test {

class AcceptingAsker final : public app::ConnectAsker {
public:
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

class Tunnels : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        choose(vault::ItemGroupBy::none, vault::ItemView::tiles);
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
        harness.openWindow();
    }
    void TearDown() override
    {
        harness.closeWindow();
        awaitTask(manager->stopAll(), 30000);
        manager.reset();
        choose(vault::ItemGroupBy::none, vault::ItemView::tiles);
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = true; });
    }
    static void choose(vault::ItemGroupBy groupBy, vault::ItemView view)
    {
        vault::ListChoices::set(vault::ListKind::tunnels(), view, vault::ItemSort::nameAsc, groupBy);
    }
    std::shared_ptr<vault::Host> host(const QString &label)
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = label + QStringLiteral(".example");
        data.hosts.push_back(h);
        return h;
    }
    std::shared_ptr<vault::PortRule> rule(const QString &label, vault::ForwardKind kind, std::optional<QString> hostId,
                                          int bind, const QString &dest = {}, int destPort = 0)
    {
        auto r = std::make_shared<vault::PortRule>();
        r->label = label;
        r->kind = kind;
        r->hostId = std::move(hostId);
        r->bindPort = bind;
        r->destAddress = dest;
        r->destPort = destPort;
        data.portRules.push_back(r);
        return r;
    }
    TunnelsPage *open()
    {
        auto *page = new TunnelsPage(*controller, manager.get());
        harness.push(page);
        return page;
    }
    void tapSheet(const QString &key)
    {
        QWidget *row = harness.find(key);
        ASSERT_TRUE(row) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
        harness.settle();
    }
    // A finger's tap: the window finds what lies under it, as it does for a real tap.
    static void tapThroughWindow(QWidget *w)
    {
        QWidget *top = w->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
    }
    mobile::hosts::VaultCard *card(const QString &label) const
    {
        return harness.find<mobile::hosts::VaultCard>(QStringLiteral("tunnel-") + label);
    }

    vault::AppData data;
    std::unique_ptr<app::AppController> controller = std::make_unique<app::AppController>(data);
    std::unique_ptr<TunnelManager> manager = std::make_unique<TunnelManager>(*controller);
    Harness harness;
};

TEST_F(Tunnels, RoutesNamesSectionsAndTheSearch)
{
    auto db = host(QStringLiteral("db"));
    auto web = host(QStringLiteral("web"));
    rule(QStringLiteral("Postgres"), vault::ForwardKind::local, db->id, 5432, QStringLiteral("localhost"), 5432);
    rule(QStringLiteral("Any"), vault::ForwardKind::local, web->id, 0, QStringLiteral("10.0.0.9"), 80);
    rule(QStringLiteral("Proxy"), vault::ForwardKind::dynamic, web->id, 0);
    rule(QStringLiteral("Back"), vault::ForwardKind::remote, QStringLiteral("gone"), 0, QStringLiteral("127.0.0.1"),
         3000);
    rule(QString(), vault::ForwardKind::dynamic, db->id, 1080);
    TunnelsPage *page = open();

    struct Row {
        const char *label;
        const char *route;
    };
    for (const Row &row : {Row{"Postgres", "5432 \u2192 localhost:5432"}, Row{"Any", "* \u2192 10.0.0.9:80"},
                           Row{"Proxy", "SOCKS :*"}, Row{"Back", "0 \u2192 127.0.0.1:3000"}, Row{"", "SOCKS :1080"}}) {
        auto *c = card(QString::fromUtf8(row.label));
        ASSERT_TRUE(c) << row.label;
        EXPECT_EQ(c->parts().subtitle, QString::fromUtf8(row.route)) << row.label;
    }
    EXPECT_EQ(card(QString())->parts().title, QStringLiteral("New tunnel"));
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnel-switch-")));
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnel-state-Back")));
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnels-footnote")));
    harness.shootBoth(QStringLiteral("phone-tunnels"));

    choose(vault::ItemGroupBy::type, vault::ItemView::tiles);
    harness.settle();
    EXPECT_EQ(page->sectionTitles(),
              (QStringList{QStringLiteral("This device to the server"), QStringLiteral("The server to this device"),
                           QStringLiteral("SOCKS proxy")}));
    choose(vault::ItemGroupBy::server, vault::ItemView::list);
    harness.settle();
    EXPECT_EQ(page->sectionTitles(),
              (QStringList{QStringLiteral("db"), QStringLiteral("web"), QStringLiteral("no server")}));
    harness.shootBoth(QStringLiteral("phone-tunnels-by-server"));
    choose(vault::ItemGroupBy::none, vault::ItemView::tiles);

    page->searchField()->setText(QStringLiteral("10.0.0.9"));
    harness.settle();
    ASSERT_EQ(page->listed().size(), 1u);
    EXPECT_EQ(page->listed()[0]->label, QStringLiteral("Any"));
    page->searchField()->setText(QStringLiteral("nothing like it"));
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnels-no-match")));
    EXPECT_FALSE(harness.shows(QStringLiteral("tunnels-empty-add")));
    page->searchField()->clear();
    harness.settle();

    // The hold menu, then a removal that takes the rule away for good.
    page->menu(page->listed()[0]);
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnel-menu-toggle")));
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnel-menu-duplicate")));
    tapSheet(QStringLiteral("tunnel-menu-delete"));
    tapSheet(QStringLiteral("confirm-remove"));
    EXPECT_EQ(data.portRules.size(), 4u);
    data.portRules.clear();
    data.changed();
    harness.settle();
    EXPECT_TRUE(harness.shows(QStringLiteral("tunnels-empty-add")));
    EXPECT_FALSE(harness.shows(QStringLiteral("tunnels-search")));
    harness.shootBoth(QStringLiteral("phone-tunnels-empty"));
}

TEST_F(Tunnels, TheFormRefusesInOrderAndStoresTrimmed)
{
    auto db = host(QStringLiteral("db"));
    auto remote = rule(QStringLiteral("Back"), vault::ForwardKind::remote, db->id, 8080, QStringLiteral("127.0.0.1"),
                       3000);
    struct Case {
        const char *what;
        std::function<void(vault::PortRule &)> change;
        const char *refusal;
    };
    const std::vector<Case> cases{
        {"no server", [](vault::PortRule &d) { d.hostId = QStringLiteral("gone"); }, "Server: Choose a server"},
        {"destination empty first", [](vault::PortRule &d) { d.destAddress = QStringLiteral(" "), d.destPort = 0; },
         "Destination: Required"},
        {"destination port 0", [](vault::PortRule &d) { d.destPort = 0; }, "Port: From 1 to 65535"},
        {"bind port as letters", [](vault::PortRule &d) { d.bindPort = -1; }, "Port: From 1 to 65535"},
        {"bind port too high", [](vault::PortRule &d) { d.bindPort = 65536; }, "Port: From 1 to 65535"},
    };
    for (const Case &c : cases) {
        TunnelForm form(*controller, manager.get(), remote);
        form.edit(c.change);
        EXPECT_FALSE(form.apply(true)) << c.what;
        EXPECT_EQ(form.lastRefusal(), QString::fromUtf8(c.refusal)) << c.what;
        EXPECT_EQ(remote->bindPort, 8080) << c.what;
        EXPECT_EQ(remote->destPort, 3000) << c.what;
    }
    {
        TunnelForm form(*controller, manager.get(), remote);
        form.edit([](vault::PortRule &d) { d.label = QStringLiteral("  Web app  "), d.bindPort = 0; });
        EXPECT_TRUE(form.apply(true));
        EXPECT_EQ(remote->label, QStringLiteral("Web app"));
        EXPECT_EQ(remote->bindPort, 0) << "a typed 0 is taken";
    }

    // An untouched new form leaves nothing; the sheet with a rule, dark and light.
    auto *fresh = new TunnelForm(*controller, manager.get(), nullptr);
    mobile::FittedSheet::open(&harness.window, fresh);
    harness.settle();
    harness.tap(QStringLiteral("tunnel-done"));
    EXPECT_EQ(data.portRules.size(), 1u);
    auto *form = new TunnelForm(*controller, manager.get(), remote);
    mobile::FittedSheet::open(&harness.window, form);
    harness.settle();
    form->edit([](vault::PortRule &d) { d.bindAddress = QStringLiteral("0.0.0.0"); });
    harness.settle();
    bool remoteWarning = false;
    for (auto *text : harness.window.findChildren<mobile::TextBlock *>())
        remoteWarning = remoteWarning ||
            (text->isVisibleTo(&harness.window) &&
             text->text().startsWith(QStringLiteral("Machines that reach the server")));
    EXPECT_TRUE(remoteWarning) << "a remote rule's warning speaks of the server";
    harness.shootBoth(QStringLiteral("phone-tunnel-form"));
    [](TunnelForm *f) -> QCoro::Task<void> { co_await f->removeRule(); }(form);
    harness.settle();
    tapSheet(QStringLiteral("confirm-remove"));
    EXPECT_TRUE(data.portRules.empty());
    EXPECT_FALSE(harness.shows(QStringLiteral("tunnel-form")));
}

TEST_F(Tunnels, TheWizardSpeaksOfTheDeviceAndCreates)
{
    EXPECT_EQ(mobile::snippets::deviceWording(QStringLiteral("Port on this computer"), QStringLiteral("en"), false),
              QStringLiteral("Port on this phone"));
    EXPECT_EQ(mobile::snippets::deviceWording(QStringLiteral("Port sur cet ordinateur"), QStringLiteral("fr"), true),
              QStringLiteral("Port sur cette tablette"));
    EXPECT_EQ(mobile::snippets::deviceWording(QStringLiteral("minicomputers"), QStringLiteral("en"), false),
              QStringLiteral("minicomputers"));
    auto db = host(QStringLiteral("db"));
    bool closed = false, skipped = false;
    auto *wizard = new TunnelWizardSheet(
        *controller, manager.get(), [&] { skipped = true; }, [&] { closed = true; });
    mobile::FittedSheet::open(&harness.window, wizard);
    harness.settle();
    EXPECT_FALSE(wizard->tablet());
    EXPECT_TRUE(harness.shows(QStringLiteral("wiz-kind-remote")));
    harness.shootBoth(QStringLiteral("phone-tunnel-wizard"));
    harness.tap(QStringLiteral("wiz-next"));
    EXPECT_EQ(wizard->state().step, 1);
    harness.tap(QStringLiteral("wiz-next"));
    EXPECT_EQ(wizard->state().step, 1) << "no server chosen yet";
    harness.tap(QStringLiteral("wiz-host-") + db->id);
    harness.tap(QStringLiteral("wiz-next"));
    EXPECT_EQ(wizard->state().step, 2);
    EXPECT_TRUE(harness.shows(QStringLiteral("wiz-dest")));
    harness.shootBoth(QStringLiteral("phone-tunnel-wizard-ports"));
    // The route sentence follows the ports as they are typed, and the field keeps the focus.
    for (const char *key : {"wiz-bind-port", "wiz-dest-port"}) {
        auto *row = harness.find<mobile::FieldRow>(QString::fromLatin1(key));
        ASSERT_TRUE(row) << key;
        row->field()->setFocus();
        row->field()->selectAll();
        QTest::keyClicks(row->field(), key == std::string("wiz-bind-port") ? "18022" : "2233");
    }
    auto *route = harness.find<mobile::TextBlock>(QStringLiteral("wiz-route"));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->text(), wizard->phone(wizard->state().route(data, QStringLiteral("en"))));
    EXPECT_TRUE(route->text().contains(QLatin1String("127.0.0.1:18022")) && route->text().contains(":2233"))
        << route->text().toStdString();
    EXPECT_TRUE(harness.find<mobile::FieldRow>(QStringLiteral("wiz-dest-port"))->field()->hasFocus());
    // A kind chosen after the ports resets them to its example, keeping server and name.
    wizard->back();
    wizard->back();
    wizard->chooseKind(vault::ForwardKind::dynamic);
    EXPECT_EQ(wizard->state().rule.hostId, db->id);
    EXPECT_EQ(wizard->state().rule.bindPort, 1080);
    wizard->next();
    wizard->next();
    harness.settle();
    EXPECT_FALSE(harness.shows(QStringLiteral("wiz-dest")));
    EXPECT_EQ(wizard->state().route(data, QStringLiteral("en")), QStringLiteral("SOCKS on 127.0.0.1:1080 through db"));
    wizard->setStartNow(false);
    harness.settle();
    harness.tap(QStringLiteral("wiz-next"));
    EXPECT_TRUE(closed);
    ASSERT_EQ(data.portRules.size(), 1u);
    EXPECT_EQ(data.portRules[0]->label, QStringLiteral("Dynamic (SOCKS) 1080"));
    EXPECT_EQ(manager->statusOf(data.portRules[0]->id), TunnelStatus::closed) << "not opened when asked not to";
    EXPECT_FALSE(skipped);
}

TEST_F(Tunnels, TheSwitchOpensALocalForwardThatCarriesBytes)
{
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    qv::test::LoopbackHttp http("127.0.0.1", "through the phone\n");
    controller->setAsker(std::make_shared<AcceptingAsker>());
    auto target = qv::test::addLoopbackHost(data, sshd);
    auto r = rule(QStringLiteral("web"), vault::ForwardKind::local, target->id, 0, QStringLiteral("127.0.0.1"),
                  http.port());
    open();
    auto *toggle = harness.find<mobile::HapticSwitch>(QStringLiteral("tunnel-switch-web"));
    ASSERT_TRUE(toggle);
    tapThroughWindow(toggle);
    ASSERT_TRUE(spinUntil([&] { return manager->statusOf(r->id) != TunnelStatus::closed; }, 5000))
        << "a tap on the switch starts the tunnel";
    harness.settle();
    ASSERT_TRUE(spinUntil([&] { return manager->statusOf(r->id) != TunnelStatus::opening; }, 30000));
    ASSERT_EQ(manager->statusOf(r->id), TunnelStatus::open) << manager->stateOf(r->id).error.value_or("").toStdString();
    harness.settle();
    const int port = manager->stateOf(r->id).port.value_or(0);
    ASSERT_NE(port, 0);
    EXPECT_EQ(card(QStringLiteral("web"))->parts().subtitle,
              QString::number(port) + QStringLiteral(" \u2192 127.0.0.1:") + QString::number(http.port()))
        << "the bound port in place of *";
    harness.shootBoth(QStringLiteral("phone-tunnels-open"));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ::send(fd, request.data(), request.size(), 0);
    std::string reply;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, size_t(n));
    }
    ::close(fd);
    EXPECT_NE(reply.find("through the phone"), std::string::npos) << reply;

    toggle = harness.find<mobile::HapticSwitch>(QStringLiteral("tunnel-switch-web"));
    ASSERT_TRUE(toggle);
    tapThroughWindow(toggle);
    ASSERT_TRUE(spinUntil([&] { return manager->statusOf(r->id) == TunnelStatus::closed; }, 30000));
}

} // namespace phone_tunnels_test
