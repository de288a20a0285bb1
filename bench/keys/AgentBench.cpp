// The app's SSH agent against OpenSSH's `ssh-agent` holding the same keys, in one run: eight
// clients at once asking for signatures over the agent protocol, an Ed25519 and an RSA-3072 key
// in turn, while one request of a third key waits for an approval nobody gives. Requests per
// second and the latency of each signature (p50, p99) for both agents.
#include "app/keys/SshAgentService.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/keys/KeyAgentChoice.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 8;
constexpr int kPerClient = 250; // signatures per client and key

bool runUntil(const std::function<bool()> &done, int timeoutMs = 300000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void await(QCoro::Task<void> task)
{
    bool done = false;
    auto wrap = [&](QCoro::Task<void> inner) -> QCoro::Task<void> {
        co_await std::move(inner);
        done = true;
    };
    wrap(std::move(task));
    if (!runUntil([&] { return done; })) throw std::runtime_error("timed out");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putU32(std::string &out, uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}
void putString(std::string &out, const std::string &s)
{
    putU32(out, uint32_t(s.size()));
    out += s;
}

// One connection speaking the agent protocol's sign request.
class AgentClient {
public:
    explicit AgentClient(const std::string &path)
    {
        _fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("no agent at " + path);
    }
    ~AgentClient() { ::close(_fd); }
    AgentClient(const AgentClient &) = delete;
    AgentClient &operator=(const AgentClient &) = delete;

    // True for a signature, false for the agent's refusal.
    bool sign(const std::string &blob, uint32_t flags)
    {
        std::string body(1, char(13)); // SSH_AGENTC_SIGN_REQUEST
        putString(body, blob);
        putString(body, "the data to sign, as a client would send it");
        putU32(body, flags);
        std::string message;
        putU32(message, uint32_t(body.size()));
        message += body;
        writeAll(message);
        unsigned char length[4];
        readAll(length, 4);
        const uint32_t n = uint32_t(length[0]) << 24 | uint32_t(length[1]) << 16 | uint32_t(length[2]) << 8 | length[3];
        std::string reply(n, '\0');
        readAll(reply.data(), n);
        return n > 0 && reply[0] == char(14); // SSH_AGENT_SIGN_RESPONSE
    }

private:
    void writeAll(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(_fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) throw std::runtime_error("write to the agent failed");
            done += size_t(n);
        }
    }
    void readAll(void *into, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(_fd, static_cast<char *>(into) + done, size - done);
            if (n <= 0) throw std::runtime_error("the agent closed the connection");
            done += size_t(n);
        }
    }
    int _fd = -1;
};

struct Key {
    QString file;
    std::string blob;
    uint32_t flags = 0;
};

Key makeKey(const QTemporaryDir &dir, const QString &name, const QStringList &kind)
{
    Key key;
    key.file = dir.filePath(name);
    QProcess::execute(
        QStringLiteral("ssh-keygen"),
        QStringList{QStringLiteral("-q")} + kind +
            QStringList{QStringLiteral("-N"), QString(), QStringLiteral("-C"), name, QStringLiteral("-f"), key.file});
    const QByteArray pub = readAll(key.file + QStringLiteral(".pub")).trimmed();
    key.blob = QByteArray::fromBase64(pub.split(' ').value(1)).toStdString();
    if (pub.startsWith("ssh-rsa")) key.flags = 2; // rsa-sha2-256
    return key;
}

struct Figures {
    double perSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int refused = 0;
};

// Eight clients at once, each a connection of its own, signing `perClient` times; the event loop
// turns meanwhile (the app's agent asks the app on its way).
Figures hammer(const std::string &socket, const Key &key)
{
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> refused{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            try {
                AgentClient client(socket);
                latencies[size_t(c)].reserve(kPerClient);
                for (int i = 0; i < kPerClient; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    if (!client.sign(key.blob, key.flags)) ++refused;
                    latencies[size_t(c)].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
            } catch (const std::exception &error) {
                std::fprintf(stderr, "client: %s\n", error.what());
                ++refused;
            }
            ++finished;
        });
    runUntil([&] { return finished == kClients; });
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    for (auto &t : clients) t.join();
    std::vector<double> all;
    for (const auto &each : latencies) all.insert(all.end(), each.begin(), each.end());
    std::sort(all.begin(), all.end());
    Figures f;
    f.perSecond = double(all.size()) / seconds;
    f.p50 = all.empty() ? 0 : all[all.size() / 2];
    f.p99 = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.refused = refused;
    return f;
}

void print(const char *agent, const char *kind, const Figures &f)
{
    std::printf("  %-10s %-10s %8.0f signatures/s   p50 %6.2f ms   p99 %6.2f ms%s\n", agent, kind, f.perSecond, f.p50,
                f.p99, f.refused ? "   (some refused)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("QUORVANE_APP_SUPPORT", runtime.filePath(QStringLiteral("support")).toUtf8());
    QApplication application(argc, argv);
    std::thread waiter;
    try {
        await(core::Zelvik::instance().init());
        const Key ed = makeKey(runtime, QStringLiteral("ed"), {QStringLiteral("-t"), QStringLiteral("ed25519")});
        const Key rsa = makeKey(
            runtime, QStringLiteral("rsa"),
            {QStringLiteral("-t"), QStringLiteral("rsa"), QStringLiteral("-b"), QStringLiteral("3072")});
        const Key waiting = makeKey(runtime, QStringLiteral("waiting"),
                                    {QStringLiteral("-t"), QStringLiteral("ed25519")});

        // Ours: the vault's three keys; the two measured ones remembered after one approval, the
        // third asking each time, its question left unanswered.
        vault::AppData data;
        std::vector<std::pair<QString, keys::AgentPolicy>> choices;
        for (const auto &[key, label, policy] :
             {std::tuple{&ed, QStringLiteral("ed"), keys::AgentPolicy::remember},
              std::tuple{&rsa, QStringLiteral("rsa"), keys::AgentPolicy::remember},
              std::tuple{&waiting, QStringLiteral("waiting"), keys::AgentPolicy::ask}}) {
            auto stored = std::make_shared<vault::SshKey>();
            stored->label = label;
            stored->privateKey = QString::fromUtf8(readAll(key->file));
            stored->publicKey = QString::fromUtf8(readAll(key->file + QStringLiteral(".pub"))).trimmed();
            data.keys.push_back(stored);
            choices.emplace_back(stored->id, policy);
        }
        await(app::SshAgentService::sharedPrefs().load());
        app::SshAgentService::sharedPrefs().change([&](keys::SshAgentPrefs &p) {
            p.agentOn = true;
            p.keys.clear();
            p.always.clear();
            for (const auto &[id, policy] : choices) {
                keys::KeyAgentChoice choice;
                choice.policy = policy;
                choice.minutes = 60;
                p.keys.emplace_back(id, choice);
            }
        });
        app::AppController controller(data);
        auto *lock = new app::AppLock(&controller);
        QWidget window;
        window.resize(900, 640);
        window.show();
        int unanswered = 0;
        auto &prompts = app::SshAgentService::prompts();
        prompts.window = [&window]() -> QWidget * { return &window; };
        prompts.front = [] {};
        app::SshAgentService::hasTouchId = []() -> QCoro::Task<bool> { co_return false; };
        app::SshAgentService::confirmPresence = [](QString) -> QCoro::Task<bool> { co_return true; };
        prompts.ask =
            [&unanswered](QWidget *, uint64_t, app::AgentApproval approval, bool,
                          std::function<QCoro::Task<bool>()> onAllow,
                          std::function<void(std::function<void()>)> closer) -> QCoro::Task<std::optional<bool>> {
            if (approval.key != QStringLiteral("waiting")) {
                auto allowing = onAllow();
                const bool allowed = co_await std::move(allowing);
                co_return allowed;
            }
            // Nobody answers this one; it ends when the agent ends it.
            ++unanswered;
            QTimer ended;
            ended.setSingleShot(true);
            closer([&ended] { ended.start(0); });
            co_await qCoro(&ended, &QTimer::timeout);
            co_return std::nullopt;
        };
        await(app::SshAgentService::startKeyServices(controller, lock));
        app::SshAgentService &service = app::SshAgentService::of(controller);
        if (!service.running() || !service.socketPath()) throw std::runtime_error("the app's agent did not start");
        const std::string ours = service.socketPath()->toStdString();

        // One approval of each measured key, remembered for the run.
        for (const Key *key : {&ed, &rsa}) {
            std::atomic<bool> ok{false}, done{false};
            std::thread once([&] {
                try {
                    ok = AgentClient(ours).sign(key->blob, key->flags);
                } catch (const std::exception &) { }
                done = true;
            });
            runUntil([&] { return done.load(); });
            once.join();
            if (!ok) throw std::runtime_error("the first signature was refused");
        }

        // Then the waiting request, on a thread of its own.
        waiter = std::thread([&] {
            try {
                AgentClient client(ours);
                client.sign(waiting.blob, waiting.flags);
            } catch (const std::exception &) { }
        });
        runUntil([&] { return unanswered > 0; });
        // Theirs: OpenSSH's agent with the same keys.
        const QString theirs = runtime.filePath(QStringLiteral("openssh-agent.sock"));
        QProcess sshAgent;
        sshAgent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), theirs});
        runUntil([&] { return QFile::exists(theirs); }, 10000);
        QProcess add;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), theirs);
        add.setProcessEnvironment(env);
        add.start(QStringLiteral("ssh-add"), {ed.file, rsa.file});
        add.waitForFinished();

        std::printf("%d clients at once, %d signatures each, while one approval waits in ours:\n", kClients,
                    kPerClient);
        for (int round = 0; round < 3; ++round) {
            for (const auto &[key, kind] : {std::pair{&ed, "Ed25519"}, std::pair{&rsa, "RSA-3072"}}) {
                print("ours", kind, hammer(ours, *key));
                print("ssh-agent", kind, hammer(theirs.toStdString(), *key));
            }
        }
        std::printf("  the waiting request was still unanswered: %s\n", unanswered == 1 ? "yes" : "no");

        sshAgent.terminate();
        sshAgent.waitForFinished();
        await(app::SshAgentService::vaultLeft(controller));
        waiter.join();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "agent bench: %s\n", error.what());
        if (waiter.joinable()) waiter.detach();
        return 1;
    }
    return 0;
}
