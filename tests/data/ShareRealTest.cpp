// Sharing a terminal through the real core and a real quorvane-sync on loopback: the host shares a
// session of the test sshd, guests join by link and by code in their own guest sessions, and the
// relay in between sees only sealed bytes. A relay that swaps keys shows up in the check codes and
// fails a link join; ends and refusals come on the server's test clock.

#include "RealVaultFixture.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/modules/Sensitive.h"
#include "core_api/modules/Share.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Vault.h"
#include "data/sharing/GuestShare.h"
#include "data/sharing/ShareHost.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/sshd/TestSshd.h"

#include <QObject>
#include <QRegularExpression>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <regex>
#include <thread>
#include <variant>

namespace real_vault_test {

using testing_support::spinUntil;

namespace {

constexpr const char *kSecret = "Tr0ub4dorZ3x";

class TrustingDelegate final : public terminal::SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
};

template<class E> struct Events {
    std::vector<E> got;
    std::string error;
    bool done = false;
    template<class V> const V *last() const
    {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (const auto *v = std::get_if<V>(&*it)) return v;
        return nullptr;
    }
    template<class V> bool has() const { return last<V>() != nullptr; }
};

template<class E> void follow(QObject *context, const core::EventStream<E> &stream, Events<E> &into)
{
    stream.listen(
        context, [&into](const E &e) { into.got.push_back(e); },
        [&into](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                into.error = e.what();
            }
            into.done = true;
        },
        [&into] { into.done = true; });
}

QString screen(terminal::TerminalSession &s) { return s.screenRows().join(QLatin1Char('\n')); }

// Every cell text the guest's session received.
QString received(const terminal::TerminalSession &session)
{
    QString text;
    for (const auto &[row, runs] : session.renderer().rowRuns())
        for (const auto &run : runs)
            for (const auto &cell : run.cells) text += cell.text;
    return text;
}

// One guest's line to the relay, on a loopback port of its own: it can hold back what the relay
// sends (the guest stops reading), or cut the guest's sockets while its plain requests still pass
// (its line to the relay's sockets is down).
class GuestLine {
public:
    explicit GuestLine(uint16_t target) : _target(target)
    {
        _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (_listen < 0 || ::bind(_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(_listen, 16) != 0 || ::getsockname(_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        _acceptor = std::thread([this] { acceptAll(); });
    }
    ~GuestLine()
    {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            for (auto &pipe : _pipes) cut(pipe);
        }
        _changed.notify_all();
        ::shutdown(_listen, SHUT_RDWR);
        if (_acceptor.joinable()) _acceptor.join();
        for (auto &pipe : _pipes) {
            if (pipe.up.joinable()) pipe.up.join();
            if (pipe.down.joinable()) pipe.down.join();
            ::close(pipe.client);
            if (pipe.upstream >= 0) ::close(pipe.upstream);
        }
        if (_listen >= 0) ::close(_listen);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(_port); }
    void stall(bool on)
    {
        {
            std::lock_guard lock(_mutex);
            _stalled = on;
        }
        _changed.notify_all();
    }
    void cutSockets(bool on)
    {
        std::lock_guard lock(_mutex);
        _socketsCut = on;
        if (on)
            for (auto &pipe : _pipes) cut(pipe);
    }

private:
    struct Pipe {
        int client = -1;
        int upstream = -1;
        std::thread up;
        std::thread down;
    };
    static sockaddr_in loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    static void cut(Pipe &pipe)
    {
        ::shutdown(pipe.client, SHUT_RDWR);
        if (pipe.upstream >= 0) ::shutdown(pipe.upstream, SHUT_RDWR);
    }
    void acceptAll()
    {
        for (;;) {
            const int client = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::lock_guard lock(_mutex);
            if (_stopping) {
                ::close(client);
                return;
            }
            Pipe &pipe = _pipes.emplace_back();
            pipe.client = client;
            pipe.up = std::thread([this, &pipe] { serve(pipe); });
        }
    }
    void serve(Pipe &pipe)
    {
        // A socket's upgrade is a GET; the guest's other requests are POSTs.
        char first[4] = {};
        if (::recv(pipe.client, first, sizeof first, MSG_PEEK | MSG_WAITALL) != sizeof first) return;
        const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small window: what the guest does not read soon waits at the relay, not in here.
        const int window = 4096;
        ::setsockopt(upstream, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        const sockaddr_in target = loopback(_target);
        {
            std::lock_guard lock(_mutex);
            pipe.upstream = upstream;
            if (_stopping || (_socketsCut && std::string_view(first, 4) == "GET ")) {
                cut(pipe);
                return;
            }
        }
        if (::connect(upstream, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
            std::lock_guard lock(_mutex);
            cut(pipe);
            return;
        }
        pipe.down = std::thread([this, &pipe] { pass(pipe.upstream, pipe.client, true, pipe); });
        pass(pipe.client, upstream, false, pipe);
    }
    void pass(int from, int to, bool fromRelay, Pipe &pipe)
    {
        char buffer[16384];
        for (;;) {
            if (fromRelay) {
                std::unique_lock lock(_mutex);
                _changed.wait(lock, [this] { return !_stalled || _stopping; });
                if (_stopping) break;
            }
            const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            if (::send(to, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got) break;
        }
        std::lock_guard lock(_mutex);
        cut(pipe);
    }

    const uint16_t _target;
    int _listen = -1;
    uint16_t _port = 0;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _stalled = false;
    bool _socketsCut = false;
    bool _stopping = false;
    std::list<Pipe> _pipes;
    std::thread _acceptor;
};

class ShareReal : public RealVault {
public:
    void SetUp() override
    {
        RealVault::SetUp();
        setenv("QUORVANE_SHARE_SITES", "127.0.0.1", 1);
    }

    void startServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<qvsync::test::ServerProcess>(args);
        ASSERT_NE(server->port(), 0) << server->banner();
        address = "http://127.0.0.1:" + std::to_string(server->port());
        const std::string email = "ann@example.com";
        awaitTask(core::vault::accountSendCode(address, email, std::nullopt));
        const std::string body = server->get("/test/v1/outbox?to=" + email).json()["mails"].back()["body"];
        std::smatch code;
        ASSERT_TRUE(std::regex_search(body, code, std::regex(R"(\b(\d{6})\b)")));
        awaitTask(core::vault::accountRegister(address, email, code[1].str(), kVaultPassword,
                                               "0123456789abcdef0123456789abcdef", "desk"),
                  30000);
    }

    void openHost()
    {
        sshd.start();
        host = std::make_unique<terminal::TerminalSession>(QStringLiteral("loopback"));
        host->hooks().delegate = std::make_shared<TrustingDelegate>();
        wire::SshOpenOptions options;
        options.hop.address = sshd.address();
        options.hop.port = sshd.port();
        options.hop.username = sshd.userName();
        options.hop.auths = {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}};
        host->openSsh(options);
        ASSERT_TRUE(spinUntil([&] { return host->state() != terminal::SessionState::connecting; }, 20000));
        ASSERT_EQ(host->state(), terminal::SessionState::connected);
        host->resize(80, 24, 8, 16);
        ASSERT_TRUE(spinUntil(
            [&] {
                return screen(*host).contains(
                    QRegularExpression(QStringLiteral("[$#] *$"), QRegularExpression::MultilineOption));
            },
            20000))
            << screen(*host).toStdString();
    }

    void share()
    {
        follow(&context, core::share::shareHostStart(host->id(), "ann", false, true, false, true, false), hostEvents);
        ASSERT_TRUE(spinUntil([&] { return hostEvents.has<wire::ShareHostEventStarted>() || hostEvents.done; }, 20000));
        ASSERT_TRUE(hostEvents.has<wire::ShareHostEventStarted>()) << hostEvents.error;
    }

    struct Guest {
        std::unique_ptr<terminal::TerminalSession> session;
        Events<wire::ShareGuestEvent> events;
        // Its stream delivers no more once the guest is gone (declared last: it goes first), so a
        // share's late end, spun out in tear-down, never writes into freed events.
        QObject context;
    };
    // `through` is the guest's own line to the relay, when it has one.
    std::unique_ptr<Guest> join(const std::string &entry, const std::string &name, const GuestLine *through = nullptr)
    {
        auto guest = std::make_unique<Guest>();
        guest->session = std::make_unique<terminal::TerminalSession>(QStringLiteral("guest"));
        guest->session->openShared();
        follow(&guest->context,
               core::share::shareGuestJoin(guest->session->id(), entry, through ? through->address() : address, name),
               guest->events);
        return guest;
    }
    // Joins by the code of a new invite and is let in.
    std::unique_ptr<Guest> admitted(const std::string &name, const GuestLine *through = nullptr)
    {
        const auto invite = awaitTask(core::share::shareHostInvite(host->id()));
        auto guest = join(invite.code, name, through);
        EXPECT_TRUE(spinUntil([&] { return knocking(name).has_value(); }, 20000)) << guest->events.error;
        if (const auto knock = knocking(name)) core::share::shareHostAdmit(host->id(), knock->id);
        EXPECT_TRUE(spinUntil([&] { return guest->events.has<wire::ShareGuestEventAdmitted>(); }, 20000)) << name;
        return guest;
    }

    // The guest that knocks with this name, as the host lists it.
    std::optional<wire::ShareGuest> knocking(const std::string &name)
    {
        if (const auto *list = hostEvents.last<wire::ShareHostEventGuests>())
            for (const auto &g : list->guests)
                if (g.name == name) return g;
        return std::nullopt;
    }

    // How the host's stream ended, once it has. It may end after a guest's: the relay can pass the
    // host's end on to the guests before the host's own stream is read.
    std::string hostEnd(int timeoutMs = 20000)
    {
        if (!spinUntil([&] { return hostEvents.done; }, timeoutMs)) return "(not ended)";
        if (const auto *ended = hostEvents.last<wire::ShareHostEventEnded>()) return ended->reason;
        return "(no end: " + hostEvents.error + ")";
    }

    void expectEnded(Guest &guest, const std::string &reason, int timeoutMs = 20000)
    {
        EXPECT_TRUE(spinUntil([&] { return guest.events.done; }, timeoutMs)) << reason;
        if (reason == "refused") {
            EXPECT_TRUE(guest.events.has<wire::ShareGuestEventRefused>());
        } else if (const auto *ended = guest.events.last<wire::ShareGuestEventEnded>()) {
            EXPECT_EQ(ended->reason, reason);
        } else {
            EXPECT_NE(guest.events.error.find("|" + reason + "|"), std::string::npos)
                << reason << ": " << guest.events.error;
        }
    }

    QObject context;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    std::string address;
    qv::test::TestSshd sshd;
    std::unique_ptr<terminal::TerminalSession> host;
    Events<wire::ShareHostEvent> hostEvents;
};

} // namespace

TEST_F(ShareReal, GuestsJoinByLinkAndCodeSeeTheHostsScreenAndTheRelaySeesNothing)
{
    startServer();
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    const auto started = *hostEvents.last<wire::ShareHostEventStarted>();
    EXPECT_EQ(started.link.rfind(address + "/join/#v1.", 0), 0u) << started.link;
    EXPECT_EQ(core::share::shareEntryKind(started.link), "link");
    EXPECT_EQ(core::share::shareEntryKind(started.code), "code");
    EXPECT_EQ(core::share::shareEntryKind("https://elsewhere.example/join/#v1.x"), "");

    // By link: both sides show one check code; let in, the guest sees the host's screen.
    auto byLink = join(started.link, "Bo");
    ASSERT_TRUE(spinUntil([&] { return knocking("Bo").has_value(); }, 20000))
        << byLink->events.error << " events " << byLink->events.got.size() << " first " << byLink->events.got[0].index()
        << " last " << byLink->events.got.back().index() << " host " << hostEvents.got.size();
    ASSERT_TRUE(spinUntil([&] { return byLink->events.has<wire::ShareGuestEventWaiting>(); }, 20000));
    const auto bo = *knocking("Bo");
    ASSERT_TRUE(bo.knockCode);
    EXPECT_EQ(byLink->events.last<wire::ShareGuestEventCode>()->code, *bo.knockCode);
    EXPECT_EQ(byLink->events.last<wire::ShareGuestEventWaiting>()->hostName, "ann");
    core::share::shareHostAdmit(host->id(), bo.id);
    ASSERT_TRUE(spinUntil([&] { return byLink->events.has<wire::ShareGuestEventAdmitted>(); }, 20000));
    host->writeText(QStringLiteral("echo SHARED-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*byLink->session).contains(QStringLiteral("SHARED-42")); }, 20000))
        << screen(*byLink->session).toStdString();
    EXPECT_TRUE(spinUntil([&] { return screen(*byLink->session) == screen(*host); }, 10000))
        << screen(*byLink->session).toStdString() << "\n--- host:\n"
        << screen(*host).toStdString();

    // By code, after a new invite; the link of before is spent.
    const auto invite = awaitTask(core::share::shareHostInvite(host->id()));
    auto spent = join(started.link, "Late");
    expectEnded(*spent, "invite_gone");
    auto byCode = join(invite.code, "Cy");
    ASSERT_TRUE(spinUntil([&] { return knocking("Cy").has_value(); }, 20000)) << byCode->events.error;
    ASSERT_TRUE(spinUntil([&] { return byCode->events.has<wire::ShareGuestEventCode>(); }, 20000));
    EXPECT_EQ(byCode->events.last<wire::ShareGuestEventCode>()->code, *knocking("Cy")->knockCode);
    core::share::shareHostAdmit(host->id(), knocking("Cy")->id);
    ASSERT_TRUE(spinUntil([&] { return screen(*byCode->session).contains(QStringLiteral("SHARED-42")); }, 20000));

    // Control: typing goes to the host only from the guest who holds it.
    byCode->session->writeText(QStringLiteral("echo NOT-MINE\r"));
    core::share::shareGuestRequestControl(byLink->session->id());
    ASSERT_TRUE(spinUntil([&] { return hostEvents.has<wire::ShareHostEventControlRequested>(); }, 20000));
    core::share::shareHostGrant(host->id(), bo.id);
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto *s = byLink->events.last<wire::ShareGuestEventState>();
            return s && s->state.youControl;
        },
        20000));
    byLink->session->writeText(QStringLiteral("echo TYPED-$((7*6))\r"));
    ASSERT_TRUE(spinUntil([&] { return hostEvents.has<wire::ShareHostEventInput>(); }, 20000));
    std::string typed;
    for (const auto &e : hostEvents.got)
        if (const auto *input = std::get_if<wire::ShareHostEventInput>(&e)) {
            EXPECT_EQ(input->guest, bo.id) << "only the guest with control types";
            typed.append(input->bytes.begin(), input->bytes.end());
        }
    EXPECT_EQ(typed, "echo TYPED-$((7*6))\r");

    // A known secret printed by the host reaches the guests covered.
    core::sensitive::terminalSetSensitive(host->id(), true, false, {wire::KnownSecret{kSecret, "password"}}, {});
    host->writeText(QStringLiteral("a=Tr0ub4; b=dorZ; c=3x; clear\r"));
    host->writeText(QStringLiteral("printf 'whole %s%s%s end\\n' \"$a\" \"$b\" \"$c\"\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*byLink->session).contains(QStringLiteral("whole ")); }, 20000));
    for (const char *piece : {"Tr0ub4d", "b4dorZ", "dorZ3"})
        EXPECT_FALSE(received(*byLink->session).contains(QLatin1String(piece))) << piece;

    // The relay carried none of the output, the typing or the names.
    const auto relayed = qvsync::fromBase64(server->get("/test/v1/share-relay").json()["bytes"].get<std::string>(),
                                            64u << 20);
    ASSERT_TRUE(relayed);
    const std::string bytes(relayed->begin(), relayed->end());
    EXPECT_GT(bytes.size(), 1000u);
    for (const char *clear : {"SHARED-42", "TYPED", "echo", "whole", "Tr0ub4", "Cy\"", "ann"})
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;

    // A guest who leaves is gone from the host's list, and so is one whose session closed without
    // leaving; one removed hears it.
    awaitTask(core::share::shareGuestLeave(byCode->session->id()));
    ASSERT_TRUE(spinUntil([&] { return !knocking("Cy"); }, 20000));
    const auto third = awaitTask(core::share::shareHostInvite(host->id()));
    auto closing = join(third.code, "Di");
    ASSERT_TRUE(spinUntil([&] { return knocking("Di").has_value(); }, 20000)) << closing->events.error;
    closing->session->dispose();
    ASSERT_TRUE(spinUntil([&] { return !knocking("Di"); }, 20000));
    core::share::shareHostRemove(host->id(), bo.id);
    expectEnded(*byLink, "removed");
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    EXPECT_EQ(hostEnd(), "stopped");
    host->dispose();
}

TEST_F(ShareReal, ARelayThatSwapsKeysShowsInTheCheckCodesAndFailsLinkJoins)
{
    startServer();
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    ASSERT_EQ(server->post("/test/v1/share-swap", {{"on", true}}).status, 200);
    auto byCode = join(hostEvents.last<wire::ShareHostEventStarted>()->code, "Cy");
    ASSERT_TRUE(spinUntil([&] { return knocking("Cy").has_value(); }, 20000)) << byCode->events.error;
    ASSERT_TRUE(spinUntil([&] { return byCode->events.has<wire::ShareGuestEventCode>(); }, 20000));
    EXPECT_NE(byCode->events.last<wire::ShareGuestEventCode>()->code, *knocking("Cy")->knockCode);

    const auto invite = awaitTask(core::share::shareHostInvite(host->id()));
    auto byLink = join(invite.link, "Bo");
    expectEnded(*byLink, "invalid_link");
    EXPECT_FALSE(knocking("Bo")) << "the host never lists a guest whose link proof failed";
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    host->dispose();
}

// The app's two sides over the real core and relay: the host's ShareHost starts the share, the
// guest's GuestShare joins by code with equal check codes, is let in, asks to type and is given
// control; its command waits for the host's yes (confirmation on) and then runs on the host's
// terminal, which the guest sees; the host stops and the guest's side ends with the reason.
TEST_F(ShareReal, TheAppsHostAndGuestShareJoinTypeWithLeaveAndStop)
{
    startServer();
    openHost();
    auto shared = awaitTask(sharing::ShareHost::start(host.get(), QStringLiteral("ann"), false), 20000);
    ASSERT_TRUE(shared);
    ASSERT_TRUE(spinUntil([&] { return shared->live() && !shared->code().isEmpty(); }, 20000))
        << shared->error().value_or(core::Failure{}).text.toStdString();
    shared->setConfirmCommands(true);
    std::vector<sharing::GuestCommand> asked;
    shared->onCommand = [&asked](sharing::GuestCommand command) -> QCoro::Task<bool> {
        asked.push_back(command);
        co_return true;
    };

    auto session = std::make_unique<terminal::TerminalSession>(QStringLiteral("guest"));
    auto guest = std::make_unique<sharing::GuestShare>(shared->code(), QStringLiteral("Bo"), session.get(),
                                                       QString::fromStdString(address));
    guest->join();
    ASSERT_TRUE(spinUntil([&] { return !shared->knocking().empty() && guest->code().has_value(); }, 20000))
        << guest->error().value_or(core::Failure{}).text.toStdString();
    const wire::ShareGuest knock = shared->knocking().front();
    EXPECT_EQ(knock.name, "Bo");
    ASSERT_TRUE(knock.knockCode);
    EXPECT_EQ(guest->code()->toStdString(), *knock.knockCode) << "both sides show one check code";
    EXPECT_TRUE(guest->byCode());
    shared->admit(QString::fromStdString(knock.id));
    ASSERT_TRUE(spinUntil([&] { return guest->stage() == sharing::GuestStage::inside; }, 20000));
    host->writeText(QStringLiteral("echo APP-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*session).contains(QStringLiteral("APP-42")); }, 20000));

    guest->requestControl();
    ASSERT_TRUE(spinUntil([&] { return !shared->asking().empty(); }, 20000));
    shared->grant(QString::fromStdString(knock.id));
    ASSERT_TRUE(spinUntil([&] { return guest->state() && guest->state()->youControl; }, 20000));
    session->writeText(QStringLiteral("echo TYPED-$((7*6))\r"));
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 1; }, 20000)) << screen(*host).toStdString();
    EXPECT_TRUE(asked[0].line.contains(QStringLiteral("echo TYPED-$((7*6))"))) << asked[0].line.toStdString();
    EXPECT_EQ(asked[0].name, QStringLiteral("Bo"));
    ASSERT_TRUE(spinUntil([&] { return screen(*host).contains(QStringLiteral("\nTYPED-42")); }, 20000))
        << screen(*host).toStdString();
    EXPECT_TRUE(spinUntil([&] { return screen(*session).contains(QStringLiteral("\nTYPED-42")); }, 20000));

    awaitTask(shared->stop());
    ASSERT_TRUE(spinUntil([&] { return guest->stage() == sharing::GuestStage::ended; }, 20000));
    EXPECT_EQ(guest->endReason().value_or(QString()), QStringLiteral("stopped"));
    EXPECT_FALSE(shared->live());
    guest.reset();
    session.reset();
    host->dispose();
}

// The host stops while its line to the relay is down: the relay hears of it all the same, so the
// guest is told at once (not once the relay gives up on the host) and the terminal can be shared
// again straight away.
TEST_F(ShareReal, AStopWhileTheHostsLineIsDownEndsTheShareAtOnce)
{
    startServer();
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    auto guest = join(hostEvents.last<wire::ShareHostEventStarted>()->code, "G");
    ASSERT_TRUE(spinUntil([&] { return knocking("G").has_value(); }, 20000)) << guest->events.error;
    core::share::shareHostAdmit(host->id(), knocking("G")->id);
    ASSERT_TRUE(spinUntil([&] { return guest->events.has<wire::ShareGuestEventAdmitted>(); }, 20000));

    ASSERT_EQ(server->post("/test/v1/share-hold-hosts", {{"on", true}}).status, 200);
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto *line = hostEvents.last<wire::ShareHostEventConnection>();
            return line && !line->online;
        },
        20000));
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    expectEnded(*guest, "stopped");

    ASSERT_EQ(server->post("/test/v1/share-hold-hosts", {{"on", false}}).status, 200);
    // Shared again the moment each stop returns: the new share waits for the old one's end to reach
    // the relay, which refuses a second share of a terminal (share_active) until then.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        hostEvents = {};
        ASSERT_NO_FATAL_FAILURE(share());
        awaitTask(core::share::shareHostStop(host->id(), "stopped"));
        ASSERT_TRUE(spinUntil([&] { return hostEvents.done; }, 20000));
    }
    host->dispose();
}

// What ends a share or turns a guest away, each on its own share.
TEST_F(ShareReal, SharesEndOnTheTestClockTheDataLimitAndTheSessionsClose)
{
    startServer({"--share-data-limit", "32"});
    openHost();
    struct Case {
        const char *what;
        std::function<void(ShareReal &, Guest &)> act;
        const char *reason;
    };
    const Case cases[] = {
        {"8 hours",
         [](ShareReal &t, Guest &) {
             t.server->post("/test/v1/clock", {{"offset_ms", 8ll * 3600 * 1000}});
         },
         "time_limit"},
        {"the data limit",
         [](ShareReal &t, Guest &) {
             // A screen that changes for a few seconds: frames go out all the while.
             t.host->writeText(QStringLiteral("for i in $(seq 1 400); do echo line-$i-$RANDOM; sleep 0.01; done\r"));
         },
         "data_limit"},
        {"turned away", [](ShareReal &t, Guest &) { core::share::shareHostRefuse(t.host->id(), t.knocking("G")->id); },
         "refused"},
        {"the host locks",
         [](ShareReal &t, Guest &) { awaitTask(core::share::shareHostStop(t.host->id(), "host_locked")); },
         "host_locked"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hostEvents = {};
        ASSERT_NO_FATAL_FAILURE(share());
        auto guest = join(hostEvents.last<wire::ShareHostEventStarted>()->code, "G");
        ASSERT_TRUE(spinUntil([&] { return knocking("G").has_value(); }, 20000)) << guest->events.error;
        if (std::string(c.reason) != "refused") {
            core::share::shareHostAdmit(host->id(), knocking("G")->id);
            ASSERT_TRUE(spinUntil([&] { return guest->events.has<wire::ShareGuestEventAdmitted>(); }, 20000));
        }
        c.act(*this, *guest);
        expectEnded(*guest, c.reason);
        // A guest turned away leaves the share running.
        if (std::string(c.reason) == "refused") {
            awaitTask(core::share::shareHostStop(host->id(), "stopped"));
            ASSERT_EQ(hostEnd(), "stopped");
        } else {
            ASSERT_EQ(hostEnd(30000), c.reason);
        }
    }

    // The shared session closes: the share ends for the guests too.
    hostEvents = {};
    ASSERT_NO_FATAL_FAILURE(share());
    auto guest = join(hostEvents.last<wire::ShareHostEventStarted>()->code, "G");
    ASSERT_TRUE(spinUntil([&] { return knocking("G").has_value(); }, 20000));
    core::share::shareHostAdmit(host->id(), knocking("G")->id);
    ASSERT_TRUE(spinUntil([&] { return guest->events.has<wire::ShareGuestEventAdmitted>(); }, 20000));
    host->dispose();
    expectEnded(*guest, "session_closed");
    EXPECT_EQ(hostEnd(), "session_closed");
}

} // namespace real_vault_test

namespace real_vault_test {

// A guest that stops reading falls behind at the relay: it is dropped with that reason, which it
// hears once it reads again; its host renews the group's key without it, and the other guest keeps
// its screen.
TEST_F(ShareReal, AGuestThatStopsReadingIsDroppedWhileTheOtherKeepsItsScreen)
{
    startServer({"--share-behind-limit", "64"});
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    GuestLine line(server->port());
    auto slow = admitted("Slow", &line);
    auto fast = admitted("Fast");
    host->writeText(QStringLiteral("echo BEFORE-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*slow->session).contains(QStringLiteral("BEFORE-42")); }, 20000));

    line.stall(true);
    // Notices meant for the slow guest alone keep coming: what it does not read piles up at the
    // relay.
    const std::string slowId = knocking("Slow")->id;
    const std::string line200(200, 'x');
    int notices = 0;
    ASSERT_TRUE(spinUntil(
        [&] {
            try {
                for (int i = 0; i < 50; ++i, ++notices)
                    core::share::shareHostPending(host->id(), slowId, line200, false);
            } catch (const std::exception &) {
                // The core's host has dropped the guest; its list reaches here next.
            }
            return !knocking("Slow");
        },
        60000))
        << notices << " notices";
    EXPECT_TRUE(knocking("Fast").has_value());
    EXPECT_FALSE(slow->events.done) << "the slow guest has read nothing yet";

    host->writeText(QStringLiteral("echo AFTER-$((5*5))\r"));
    EXPECT_TRUE(spinUntil([&] { return screen(*fast->session).contains(QStringLiteral("AFTER-25")); }, 20000))
        << screen(*fast->session).toStdString() << "\n--- host:\n"
        << screen(*host).toStdString();
    line.stall(false);
    // Its end comes after all the line held back, which a sanitizer build reads slowly.
    expectEnded(*slow, "fell_behind", 90000);
    EXPECT_FALSE(screen(*slow->session).contains(QStringLiteral("AFTER-25")));
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    expectEnded(*fast, "stopped");
    host->dispose();
}

// A guest that leaves while its line to the relay's sockets is down is gone from its host's list
// at once, not only when the share ends.
TEST_F(ShareReal, AGuestLeavingWhileItsLineIsDownIsGoneFromTheHostsList)
{
    startServer();
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    GuestLine line(server->port());
    auto guest = admitted("G", &line);
    line.cutSockets(true);
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto g = knocking("G");
            return g && !g->online;
        },
        20000));
    awaitTask(core::share::shareGuestLeave(guest->session->id()));
    expectEnded(*guest, "left");
    EXPECT_TRUE(spinUntil([&] { return !knocking("G"); }, 20000)) << "still listed";
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    host->dispose();
}

} // namespace real_vault_test

namespace real_vault_test {

// The relay passes the newest screen in the place of the one that waited, which can be ahead of
// the group key it was sealed under: a guest keeps such a screen until its key comes, instead of
// showing the screen of before until the next change.
TEST_F(ShareReal, AScreenThatOvertakesItsKeyShowsOnceTheKeyComes)
{
    startServer();
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    GuestLine line(server->port());
    auto slow = admitted("Slow", &line);
    auto other = admitted("Other");
    host->writeText(QStringLiteral("echo BEFORE-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*slow->session).contains(QStringLiteral("BEFORE-42")); }, 20000));
    ASSERT_TRUE(spinUntil([&] { return screen(*slow->session) == screen(*host); }, 20000));

    // The slow guest stops reading; notices for it fill the line, so what follows waits at the
    // relay, where a screen takes the place of the one before it.
    line.stall(true);
    const std::string slowId = knocking("Slow")->id;
    const std::string line200(200, 'x');
    // What the relay has carried from a byte on, decoded; and how much it has carried. The record
    // grows to megabytes: a look that fetched it whole was most of this test's time.
    const auto relayedFrom = [&](size_t from) {
        const auto bytes = qvsync::fromBase64(
            server->get("/test/v1/share-relay?from=" + std::to_string(from)).json()["bytes"].get<std::string>(),
            64u << 20);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    const auto relayed = [&] { return relayedFrom(0); };
    const auto relayedSize = [&] {
        return server->get("/test/v1/share-relay?from=" + std::to_string(SIZE_MAX)).json()["size"].get<size_t>();
    };
    // More than the relay's socket buffers hold (4 MiB at most), in steps the host's own socket
    // takes at once.
    for (int step = 0; step < 6; ++step) {
        const size_t flooded = relayedSize();
        for (int i = 0; i < 4000; ++i) core::share::shareHostPending(host->id(), slowId, line200, false);
        ASSERT_TRUE(spinUntil([&] { return relayedSize() >= flooded + 4000 * line200.size(); }, 20000));
    }
    const size_t typed = relayedSize();
    host->writeText(QStringLiteral("echo AFTER-$((5*5))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*other->session).contains(QStringLiteral("\nAFTER-25")); }, 20000));
    ASSERT_TRUE(spinUntil([&] { return screen(*other->session) == screen(*host); }, 20000));
    // Messages under the group key begin with their kind and epoch: the screens of now give the
    // epoch, the removal below renews it.
    const std::string group("\x11\0\0\0", 4);
    const std::string screens = relayed();
    const size_t at = screens.find(group, typed);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at + 4, screens.size());
    const std::string renewed = group + static_cast<char>(screens[at + 4] + 1);

    // Another guest is removed: the key is renewed, and the next screen, sealed under the new key,
    // takes the place of the screen that waits at the relay, ahead of the key.
    core::share::shareHostRemove(host->id(), knocking("Other")->id);
    expectEnded(*other, "removed");
    ASSERT_TRUE(spinUntil(
        [&] {
            // The pointers, then the screen, both under the new key.
            const std::string since = relayedFrom(screens.size());
            const size_t first = since.find(renewed);
            return first != std::string::npos && since.find(renewed, first + 1) != std::string::npos;
        },
        20000))
        << "no screen under the new key";
    line.stall(false);
    // After all the line held back, which a sanitizer build reads slowly.
    EXPECT_TRUE(spinUntil([&] { return screen(*slow->session).contains(QStringLiteral("\nAFTER-25")); }, 90000))
        << screen(*slow->session).toStdString();
    EXPECT_TRUE(spinUntil([&] { return screen(*slow->session) == screen(*host); }, 10000));
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    expectEnded(*slow, "stopped");
    host->dispose();
}

// While output floods, every row changes from one screen to the next, so each screen costs its
// covering, sealing, the relay and every guest's decoding in full: the guests get a flood at about
// thirty screens a second, not at the pace of a keystroke's echo, and its last screen all the same.
TEST_F(ShareReal, AFloodReachesTheGuestsAtThirtyScreensASecondAndEndsOnTheirScreens)
{
    startServer();
    openHost();
    ASSERT_NO_FATAL_FAILURE(share());
    auto guest = admitted("G");
    host->writeText(QStringLiteral("clear\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*guest->session) == screen(*host); }, 20000));
    const int before = guest->session->frames();
    const auto start = std::chrono::steady_clock::now();
    host->writeText(QStringLiteral("timeout 2 seq 999999999; echo FLOOD-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*guest->session).contains(QStringLiteral("FLOOD-42")); }, 60000))
        << screen(*guest->session).toStdString();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int screens = guest->session->frames() - before;
    // At most one screen per 33 ms once the flood goes on (the first few 16 ms apart); a slow
    // machine only sends fewer. At the echo's pace it would be one per 16 ms.
    EXPECT_LE(screens, ms / 25 + 5) << screens << " screens in " << ms << " ms";
    EXPECT_GT(screens, 2) << "the flood went by in one screen: " << ms << " ms";
    EXPECT_TRUE(spinUntil([&] { return screen(*guest->session) == screen(*host); }, 10000))
        << screen(*guest->session).toStdString() << "\n--- host:\n"
        << screen(*host).toStdString();
    awaitTask(core::share::shareHostStop(host->id(), "stopped"));
    expectEnded(*guest, "stopped");
    host->dispose();
}

} // namespace real_vault_test
