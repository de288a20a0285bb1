// The tunnel manager over a core of the test's own: the checks before any connection, the events
// that drive a rule's state, a second start while one is on its way, a stop while the side
// connection still opens (which then goes again unused), a failed stop (shown, and the state
// cleared), a set-up error, a rule beyond loopback that asks once per rule on this device, a
// deleted rule's tunnel, and leaving the vault; then through the controller and the real core
// against a throw-away sshd: a local forward that carries a connection, ends and leaves no
// listener and no side connection. Beside them the wizard's rules, which both shells' wizards
// follow.

#include "app/tunnels/service/TunnelManager.h"
#include "app/connections/tools/ToolConnection.h"
#include "app/sessions/AppController.h"
#include "app/tunnels/service/TunnelRules.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "core_api/CoreErrors.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"
#include "l10n/gen/Texts.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/tunnels/LoopbackHttp.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testing_support::awaitTask;
using testing_support::spinUntil;
using tunnels::TunnelCore;
using tunnels::TunnelManager;
using tunnels::TunnelStatus;

namespace tunnel_manager_test {

// Opens when told to, so that a test can act while a start waits for its connection.
class Gate final : public QObject {
    Q_OBJECT
public:
    void release() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class TunnelFakeCore final : public TunnelCore {
public:
    bool holdOpen = false;
    bool failStop = false;
    std::optional<std::string> openError;
    Gate gate;
    int opens = 0;
    std::vector<uint64_t> closed; // connection ids
    std::vector<uint64_t> stopped;
    std::vector<core::EventStream<wire::TunnelEvent>> streams;
    struct Start {
        uint64_t toolId, connection;
        uint8_t kind;
        QString bind;
        uint16_t port;
        QString destination;
        uint16_t destinationPort;
    };
    std::vector<Start> starts;
    uint64_t nextId = 100;

    QCoro::Task<std::shared_ptr<app::ToolConnection>> open(app::ToolConnections &,
                                                           std::shared_ptr<vault::Host> host) override
    {
        ++opens;
        if (holdOpen) co_await qCoro(&gate, &Gate::opened);
        if (openError) throw app::ToolConnectionError(*openError);
        co_return std::make_shared<app::ToolConnection>(++nextId, host, std::nullopt);
    }
    uint64_t newToolId() override { return ++nextId; }
    core::EventStream<wire::TunnelEvent> start(uint64_t toolId, uint64_t connection, uint8_t kind, const QString &bind,
                                               uint16_t port, const QString &destination,
                                               uint16_t destinationPort) override
    {
        starts.push_back({toolId, connection, kind, bind, port, destination, destinationPort});
        streams.emplace_back();
        return streams.back();
    }
    QCoro::Task<void> stop(uint64_t toolId) override
    {
        stopped.push_back(toolId);
        if (failStop) throw core::CoreError("the core could not stop it");
        co_return;
    }
    QCoro::Task<void> close(std::shared_ptr<app::ToolConnection> connection) override
    {
        closed.push_back(connection->id());
        co_return;
    }
};

class TunnelManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("db box");
        host->address = QStringLiteral("10.0.0.5");
        data.hosts.push_back(host);
        appdata::DevicePrefs::shared().tunnelsExposed.clear();
    }
    std::shared_ptr<vault::PortRule> rule(vault::ForwardKind kind, int destPort = 5432)
    {
        auto r = std::make_shared<vault::PortRule>();
        r->kind = kind;
        r->hostId = host->id;
        r->bindPort = 15432;
        r->destAddress = kind == vault::ForwardKind::dynamic ? QString() : QStringLiteral("localhost");
        r->destPort = kind == vault::ForwardKind::dynamic ? 0 : destPort;
        data.portRules.push_back(r);
        return r;
    }
    void start(const std::shared_ptr<vault::PortRule> &r) { awaitTask(manager.start(r)); }
    // Lets queued stream events reach the manager.
    void settle()
    {
        spinUntil([] { return false; }, 20);
    }

    vault::AppData data;
    app::AppController controller{data};
    std::shared_ptr<TunnelFakeCore> fake = std::make_shared<TunnelFakeCore>();
    TunnelManager manager{controller, fake};
    std::shared_ptr<vault::Host> host;
};

TEST_F(TunnelManagerTest, ARuleWithoutHostOrDestinationFailsBeforeAnyConnection)
{
    struct Case {
        const char *name;
        vault::ForwardKind kind;
        bool hasHost;
        QString destination;
        int destPort;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"no host", vault::ForwardKind::local, false, QStringLiteral("localhost"), 5432,
         QStringLiteral("Choose a host for this rule")},
        {"port 0", vault::ForwardKind::local, true, QStringLiteral("localhost"), 0,
         QStringLiteral("Set the destination address and port")},
        {"no address", vault::ForwardKind::remote, true, QString(), 3000,
         QStringLiteral("Set the destination address and port")},
        {"dynamic needs none", vault::ForwardKind::dynamic, true, QString(), 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rule(c.kind);
        r->destAddress = c.destination;
        r->destPort = c.destPort;
        if (!c.hasHost) r->hostId = QStringLiteral("gone");
        const int opensBefore = fake->opens;
        start(r);
        EXPECT_EQ(manager.stateOf(r->id).error, c.error);
        EXPECT_EQ(fake->opens, opensBefore + (c.error ? 0 : 1));
        EXPECT_EQ(manager.statusOf(r->id), c.error ? TunnelStatus::failed : TunnelStatus::opening);
    }
}

TEST_F(TunnelManagerTest, EventsDriveTheStateAndAFailureClosesTheConnection)
{
    auto r = rule(vault::ForwardKind::local);
    r->bindPort = 0;
    int notices = 0;
    QObject::connect(&manager, &TunnelManager::changed, [&notices] { ++notices; });
    start(r);
    ASSERT_EQ(fake->starts.size(), 1u);
    const auto &s = fake->starts[0];
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.bind, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.destination, QStringLiteral("localhost"));
    EXPECT_EQ(s.destinationPort, 5432);
    EXPECT_EQ(manager.stateOf(r->id).toolId, s.toolId);

    fake->streams[0].push(wire::TunnelEventActive{43001});
    settle();
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::open);
    EXPECT_EQ(manager.stateOf(r->id).port, 43001);
    EXPECT_EQ(manager.openCount(), 1);

    const int before = notices;
    fake->streams[0].push(wire::TunnelEventConnections{3});
    settle();
    EXPECT_GT(notices, before) << "a count changes nothing but is told";
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::open);

    fake->streams[0].push(wire::TunnelEventFailed{"listener \x1b[31mbroke\u202e"});
    settle();
    const auto &state = manager.stateOf(r->id);
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::failed);
    EXPECT_EQ(state.error, QStringLiteral("listener broke"));
    EXPECT_FALSE(state.port.has_value());
    EXPECT_EQ(fake->closed, std::vector<uint64_t>{s.connection});
    EXPECT_EQ(manager.openCount(), 0);

    // A later start clears the error.
    start(r);
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::opening);
    EXPECT_FALSE(manager.stateOf(r->id).error.has_value());
}

TEST_F(TunnelManagerTest, StartingARuleThatIsStartingOrOpenDoesNothing)
{
    auto r = rule(vault::ForwardKind::dynamic);
    fake->holdOpen = true;
    auto first = manager.start(r);
    auto second = manager.start(r);
    EXPECT_EQ(fake->opens, 1);
    fake->gate.release();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    fake->streams[0].push(wire::TunnelEventActive{1080});
    settle();
    start(r);
    EXPECT_EQ(fake->opens, 1);
    EXPECT_EQ(fake->starts.size(), 1u);
}

TEST_F(TunnelManagerTest, AStopWhileTheConnectionOpensLetsItGoUnused)
{
    auto r = rule(vault::ForwardKind::local);
    fake->holdOpen = true;
    auto starting = manager.start(r);
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::opening);
    awaitTask(manager.stop(r->id));
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::closed);
    fake->gate.release();
    awaitTask(std::move(starting));
    EXPECT_TRUE(fake->starts.empty()) << "no tunnel after a stop";
    ASSERT_EQ(fake->closed.size(), 1u) << "the half-open connection is closed";
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::closed);
    EXPECT_FALSE(manager.stateOf(r->id).connection);
}

TEST_F(TunnelManagerTest, AFailedStopIsShownAndTheStateCleared)
{
    auto r = rule(vault::ForwardKind::local);
    start(r);
    fake->streams[0].push(wire::TunnelEventActive{15432});
    settle();
    fake->failStop = true;
    awaitTask(manager.stop(r->id));
    const auto &state = manager.stateOf(r->id);
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.error, QStringLiteral("the core could not stop it"));
    EXPECT_EQ(fake->closed.size(), 1u);
    EXPECT_TRUE(fake->streams[0].isCancelled());
}

TEST_F(TunnelManagerTest, SetUpAndConnectionErrorsBecomeTheRulesError)
{
    auto r = rule(vault::ForwardKind::remote);
    start(r);
    // What the core's set-up refusal is: the message as it is written.
    fake->streams[0].fail(std::make_exception_ptr(core::CoreError("the tunnel id 7 is already in use")));
    settle();
    EXPECT_EQ(manager.stateOf(r->id).error, QStringLiteral("the tunnel id 7 is already in use"));
    EXPECT_EQ(fake->closed.size(), 1u);

    fake->openError = "Connection closed";
    start(r);
    EXPECT_EQ(manager.stateOf(r->id).error, QStringLiteral("Connection closed"));
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::failed);
}

TEST_F(TunnelManagerTest, ARuleBeyondLoopbackAsksOncePerRuleOnThisDevice)
{
    auto open = rule(vault::ForwardKind::local);
    open->bindAddress = QStringLiteral("0.0.0.0");
    auto remote = rule(vault::ForwardKind::remote);
    remote->bindAddress = QStringLiteral("*");
    auto loopback = rule(vault::ForwardKind::local);
    loopback->bindAddress = QStringLiteral("::1");
    std::vector<QString> asked;
    bool answer = false;
    manager.setExposureQuestion([&](const vault::PortRule &r, const QString &server) -> QCoro::Task<bool> {
        asked.push_back(r.id + QLatin1Char('@') + server);
        co_return answer;
    });

    start(open);
    EXPECT_EQ(asked, std::vector<QString>{open->id + QStringLiteral("@db box")});
    EXPECT_EQ(fake->opens, 0) << "refused: nothing opens";
    EXPECT_EQ(manager.statusOf(open->id), TunnelStatus::failed);

    answer = true;
    start(open);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(fake->opens, 1);
    awaitTask(manager.stop(open->id));
    start(open);
    EXPECT_EQ(asked.size(), 2u) << "asked once per rule";
    EXPECT_EQ(fake->opens, 2);

    start(remote);
    EXPECT_EQ(asked.size(), 3u) << "another rule asks again";
    start(loopback);
    EXPECT_EQ(asked.size(), 3u) << "loopback never asks";

    // An address changed on another device is asked about again.
    awaitTask(manager.stop(open->id));
    open->bindAddress = QStringLiteral("192.168.1.20");
    start(open);
    EXPECT_EQ(asked.size(), 4u);
}

TEST_F(TunnelManagerTest, ADeletedRulesTunnelStopsAndLeavingTheVaultStopsAll)
{
    auto kept = rule(vault::ForwardKind::dynamic);
    auto deleted = rule(vault::ForwardKind::local);
    start(kept);
    start(deleted);
    for (auto &stream : fake->streams) stream.push(wire::TunnelEventActive{2000});
    settle();
    EXPECT_EQ(manager.openCount(), 2);

    std::erase(data.portRules, deleted);
    data.changed();
    spinUntil([&] { return manager.statusOf(deleted->id) == TunnelStatus::closed; }, 2000);
    EXPECT_EQ(manager.statusOf(deleted->id), TunnelStatus::closed);
    EXPECT_EQ(fake->stopped.size(), 1u);

    fake->failStop = true; // leaving ignores the core's failures
    awaitTask(manager.stopAll());
    EXPECT_EQ(manager.statusOf(kept->id), TunnelStatus::closed);
    EXPECT_EQ(fake->closed.size(), 2u);
    EXPECT_EQ(manager.openCount(), 0);
}

// Whether anything accepts a connection on 127.0.0.1:`port` now.
bool listening(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return connected;
}

TEST(TunnelManagerLive, ALocalForwardThroughTheRealCoreOpensCarriesAndLeavesNothing)
{
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    qv::test::LoopbackHttp http("127.0.0.1", "through the manager\n");
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    vault::AppData data;
    app::AppController controller{data};
    auto asker = std::make_shared<FakeAsker>();
    controller.setAsker(asker);
    auto host = qv::test::addLoopbackHost(data, sshd);
    auto r = std::make_shared<vault::PortRule>();
    r->hostId = host->id;
    r->destAddress = QStringLiteral("127.0.0.1");
    r->destPort = http.port();
    data.portRules.push_back(r);

    TunnelManager manager(controller);
    awaitTask(manager.start(r), 30000);
    ASSERT_TRUE(spinUntil([&] { return manager.statusOf(r->id) != TunnelStatus::opening; }, 30000));
    ASSERT_EQ(manager.statusOf(r->id), TunnelStatus::open) << manager.stateOf(r->id).error.value_or("").toStdString();
    const uint16_t port = static_cast<uint16_t>(manager.stateOf(r->id).port.value_or(0));
    ASSERT_NE(port, 0);
    EXPECT_TRUE(app::ToolConnection::anyOpen());

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ::send(fd, request.data(), request.size(), 0);
    std::string reply;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    EXPECT_NE(reply.find("through the manager"), std::string::npos) << reply;

    awaitTask(manager.stopAll(), 30000);
    EXPECT_EQ(manager.statusOf(r->id), TunnelStatus::closed);
    EXPECT_FALSE(listening(port));
    EXPECT_TRUE(spinUntil([] { return !app::ToolConnection::anyOpen(); }, 10000));
}

// The wizard's rules, apart from both shells' screens.
TEST(TunnelWizardRules, StepsExamplesNamesAndCopies)
{
    vault::AppData data;
    auto ssh = std::make_shared<vault::Host>();
    ssh->label = QStringLiteral("db");
    ssh->address = QStringLiteral("10.0.0.5");
    auto telnet = std::make_shared<vault::Host>(*ssh);
    telnet->id = vault::Models::newId();
    telnet->protocol = vault::HostProtocol::telnet;
    auto serial = std::make_shared<vault::Host>(*ssh);
    serial->id = vault::Models::newId();
    serial->protocol = vault::HostProtocol::serial;
    auto noAddress = std::make_shared<vault::Host>();
    noAddress->label = QStringLiteral("empty");
    data.hosts = {ssh, telnet, serial, noAddress};
    const auto offered = tunnels::wizardHosts(data);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], ssh);

    tunnels::TunnelWizardState state;
    EXPECT_TRUE(state.ready(data));
    EXPECT_EQ(state.route(data, QStringLiteral("en")),
              QStringLiteral("127.0.0.1:5432 to localhost:5432 through no server"));
    state.step = 1;
    EXPECT_FALSE(state.ready(data)) << "no server yet";
    state.rule.hostId = ssh->id;
    EXPECT_TRUE(state.ready(data));
    state.rule.label = QStringLiteral("App");
    state.chooseKind(vault::ForwardKind::remote);
    EXPECT_EQ(state.rule.label, QStringLiteral("App"));
    EXPECT_EQ(state.rule.hostId, ssh->id);
    EXPECT_EQ(state.rule.bindPort, 8080);
    EXPECT_EQ(state.rule.destAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(state.rule.destPort, 3000);
    EXPECT_EQ(state.route(data, QStringLiteral("fr")), QStringLiteral("db port 8080 vers 127.0.0.1:3000"));

    struct Ports {
        vault::ForwardKind kind;
        int bind;
        QString dest;
        int destPort;
        bool ready;
    };
    const Ports ports[] = {
        {vault::ForwardKind::local, 5432, "localhost", 5432, true},
        {vault::ForwardKind::local, 0, "localhost", 5432, false},
        {vault::ForwardKind::local, 65536, "localhost", 5432, false},
        {vault::ForwardKind::local, 5432, "  ", 5432, false},
        {vault::ForwardKind::remote, 8080, "127.0.0.1", 0, false},
        {vault::ForwardKind::dynamic, 1080, "", 0, true},
        {vault::ForwardKind::dynamic, 0, "", 0, false},
    };
    state.step = 2;
    for (const Ports &p : ports) {
        state.rule.kind = p.kind;
        state.rule.bindPort = p.bind;
        state.rule.destAddress = p.dest;
        state.rule.destPort = p.destPort;
        EXPECT_EQ(state.ready(data), p.ready) << p.bind << " " << p.dest.toStdString() << " " << p.destPort;
    }

    struct Named {
        vault::ForwardKind kind;
        QString language;
        QString label;
    };
    const Named names[] = {{vault::ForwardKind::local, "en", "Local 5432"},
                           {vault::ForwardKind::dynamic, "en", "Dynamic (SOCKS) 1080"},
                           {vault::ForwardKind::remote, "it", "Remoto 8080"},
                           {vault::ForwardKind::dynamic, "es", "Dinámico (SOCKS) 1080"}};
    for (const Named &n : names) {
        tunnels::TunnelWizardState named;
        named.chooseKind(n.kind);
        named.rule.label = QStringLiteral("  ");
        named.nameIfUnnamed(tunnels::TunnelTexts(n.language));
        EXPECT_EQ(named.rule.label, n.label);
    }

    const std::pair<QString, QString> copies[] = {
        {"en", "Web copy"}, {"es", "Copia de Web"}, {"fr", "Copie de Web"}, {"it", "Copia di Web"}};
    vault::PortRule web = tunnels::tunnelExample(vault::ForwardKind::remote, ssh->id);
    web.label = QStringLiteral("Web");
    web.vaultId = QStringLiteral("team");
    for (const auto &[language, label] : copies) {
        const l10n::AppLocalizations words(language);
        auto copy = tunnels::duplicateRule(data, web, [&words](const QString &n) { return words.hostCopyName(n); });
        EXPECT_EQ(copy->label, label);
        EXPECT_NE(copy->id, web.id);
        EXPECT_EQ(copy->vaultId, web.vaultId);
        EXPECT_EQ(copy->destPort, 3000);
    }
    EXPECT_EQ(data.portRules.size(), 4u);
}

} // namespace tunnel_manager_test

#include "TunnelManagerTest.moc"
