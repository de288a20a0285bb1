#include "app/connections/tools/ToolConnection.h"

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionOpeners.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "data/connections/ConnectionHistory.h"
#include "data/files/FolderPaths.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <map>

namespace app {

namespace {

template<class... Ts> struct ReplyVisitor : Ts... {
    using Ts::operator()...;
};
template<class... Ts> ReplyVisitor(Ts...) -> ReplyVisitor<Ts...>;

// The open side connections, in opening order; touched on the event loop only.
std::vector<std::shared_ptr<ToolConnection>> &openSet()
{
    static std::vector<std::shared_ptr<ToolConnection>> open;
    return open;
}

// The texts of opening failures, in the app's four languages.
QString text(const QString &language, const char *key, const QString &title = {})
{
    struct Row {
        const char *key;
        const char *en, *es, *fr, *it;
    };
    static const Row rows[] = {
        {"needsSsh", "Files and tunnels need SSH. This server uses Telnet.",
         "Los archivos y los túneles necesitan SSH. Este servidor usa Telnet.",
         "Les fichiers et les tunnels nécessitent SSH. Ce serveur utilise Telnet.",
         "File e tunnel richiedono SSH. Questo server usa Telnet."},
        {"needsUser", "Set a username for %1 first", "Primero indica un nombre de usuario para %1",
         "Indiquez d’abord un nom d’utilisateur pour %1", "Imposta prima un nome utente per %1"},
        {"closed", "Connection closed", "Conexión cerrada", "Connexion fermée", "Connessione chiusa"},
    };
    for (const Row &row : rows) {
        if (qstrcmp(row.key, key) != 0) continue;
        const char *t = language == QLatin1String("es") ? row.es
            : language == QLatin1String("fr")           ? row.fr
            : language == QLatin1String("it")           ? row.it
                                                        : row.en;
        QString out = QString::fromUtf8(t);
        return title.isNull() ? out : out.arg(title);
    }
    return QString::fromUtf8(key);
}

// The controller's connection history entry of a side connection (its kinds have the same order).
std::optional<ToolTrack> historyTrack(ToolConnections &connections, const vault::Host &host, wire::ConnectionKind kind)
{
    const auto [key, label] = connections.connectionServerOf(host);
    auto track = connections.connectionHistory().begin(appdata::ConnectionKind(int(kind)), key, label);
    if (!track) return std::nullopt;
    return ToolTrack{[track] { track->connected(); }, [track](std::optional<QString> error) { track->end(error); }};
}

// One opening: ends once, with the connection or the failure's text.
class Opening final : public QObject {
    Q_OBJECT
public:
    std::shared_ptr<ToolConnection> connection;
    std::optional<QString> failure;
    bool ended = false;
    void finish(std::shared_ptr<ToolConnection> made, std::optional<QString> why)
    {
        if (ended) return;
        ended = true;
        connection = std::move(made);
        failure = std::move(why);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

// Session homes, kept as long as the session lives.
QHash<const terminal::TerminalSession *, QString> &homes()
{
    static QHash<const terminal::TerminalSession *, QString> cache;
    return cache;
}

} // namespace

ToolConnectionHooks &toolConnectionHooks()
{
    static ToolConnectionHooks hooks;
    return hooks;
}

QCoro::Task<void> ToolConnection::close()
{
    auto &open = openSet();
    std::erase_if(open, [this](const auto &c) { return c.get() == this; });
    const uint64_t id = _id;
    if (auto track = std::exchange(_track, std::nullopt); track && track->end) track->end(std::nullopt);
    co_await core::tools::connectionClose(id);
}

std::vector<std::shared_ptr<vault::Host>> ToolConnection::openHosts()
{
    std::vector<std::shared_ptr<vault::Host>> hosts;
    for (const auto &c : openSet()) hosts.push_back(c->host());
    return hosts;
}

bool ToolConnection::anyOpen() { return !openSet().empty(); }

QCoro::Task<std::shared_ptr<ToolConnection>> openToolConnection(ToolConnections &connections,
                                                                std::shared_ptr<vault::Host> host,
                                                                std::optional<wire::ConnectionKind> recordAs)
{
    const QString language = connections.language();
    if (!host->isSsh()) throw ToolConnectionError(text(language, "needsSsh").toStdString());
    const auto hop = connections.hopFor(*host);
    if (!hop) throw ToolConnectionError(text(language, "needsUser", host->title(language)).toStdString());
    const auto jumps = connections.jumpsFor(*host);
    const uint64_t id = core::tools::newToolId();
    std::shared_ptr<terminal::SessionDelegate> delegate;
    if (connections.asker() && connections.asker()->canAsk()) delegate = connections.delegateFor();
    std::optional<ToolTrack> track;
    if (recordAs) {
        track = toolConnectionHooks().beginConnection ? toolConnectionHooks().beginConnection(*host, *recordAs)
                                                      : historyTrack(connections, *host, *recordAs);
    }

    // Deleted later, never inside its own signal: the task resumes from within done().
    auto opening = std::unique_ptr<Opening, void (*)(Opening *)>(new Opening, [](Opening *o) { o->deleteLater(); });
    Opening *o = opening.get();
    Guarded<ToolConnections> c(connections);
    auto endTrack = [track](std::optional<QString> error) mutable {
        if (track && track->end) std::exchange(track, std::nullopt)->end(std::move(error));
    };
    std::optional<core::EventStream<wire::TerminalEvent>> stream;
    try {
        stream.emplace(core::tools::connectionOpen(id, *hop, jumps));
        stream->listen(
            o,
            [o, id, host, track, delegate, c, endTrack, language](const wire::TerminalEvent &event) mutable {
                if (o->ended) return;
                std::visit(
                    ReplyVisitor{
                        [&](const wire::TerminalEventHostKeyRequest &e) {
                            terminal::HostKeyQuestion q{
                                QString::fromStdString(e.host),      e.port,
                                QString::fromStdString(e.algorithm), QString::fromStdString(e.fingerprint),
                                QString::fromStdString(e.openssh),   QString()};
                            if (c) q.vault = c->data().vaultForHop(*host, q.host, q.port).value_or(QString());
                            answerHostKey(delegate, e.requestId, std::move(q));
                        },
                        [&](const wire::TerminalEventPromptRequest &e) {
                            answerPrompts(delegate, e.requestId,
                                          {QString::fromStdString(e.name), QString::fromStdString(e.instructions),
                                           e.prompts, QString::fromStdString(e.origin), e.viaJump});
                        },
                        [&](const wire::TerminalEventDeviceSignRequest &e) {
                            const QString reason = QStringLiteral("Sign in to ") + QString::fromStdString(e.login);
                            if (auto sign = toolConnectionHooks().deviceSign) {
                                sign(
                                    e.requestId, QString::fromStdString(e.keyRef),
                                    QByteArray(reinterpret_cast<const char *>(e.data.data()), qsizetype(e.data.size())),
                                    reason);
                            } else {
                                core::terminal::answerDeviceSign(e.requestId, std::nullopt);
                            }
                        },
                        [&](const wire::TerminalEventConnected &) {
                            if (track && track->connected) track->connected();
                            auto made = std::make_shared<ToolConnection>(id, host, track);
                            openSet().push_back(made);
                            o->finish(made, std::nullopt);
                        },
                        [&](const wire::TerminalEventClosed &e) {
                            std::optional<QString> error;
                            if (e.error) error = QString::fromStdString(*e.error);
                            endTrack(error);
                            o->finish(nullptr, error && !error->isEmpty() ? *error : text(language, "closed"));
                        },
                        [](const auto &) {},
                    },
                    event);
            },
            // A stream that fails or ends before the connection is up fails the opening: nobody
            // is left waiting.
            [o, endTrack](std::exception_ptr error) mutable {
                QString why = QStringLiteral("Connection closed");
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    why = core::shownError(e);
                } catch (...) { }
                if (o->ended) return;
                endTrack(why);
                o->finish(nullptr, why);
            },
            [o, endTrack, language]() mutable {
                if (o->ended) return;
                const QString why = text(language, "closed");
                endTrack(why);
                o->finish(nullptr, why);
            });
    } catch (const std::exception &e) {
        endTrack(core::shownError(e));
        throw ToolConnectionError(e.what());
    }
    if (!o->ended) co_await qCoro(o, &Opening::done);
    // Listening stops once the opening is decided; the connection stays open in the core.
    stream->cancel();
    if (o->failure) throw ToolConnectionError(o->failure->toStdString());
    {
        auto kept = o->connection;
        co_return kept;
    }
}

QCoro::Task<std::vector<FolderEntry>> listSessionFolder(terminal::TerminalSession &session, QString path)
{
    const uint64_t id = session.id();
    QPointer<terminal::TerminalSession> alive(&session);
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        const terminal::TerminalSession *key = &session;
        QString home = homes().value(key);
        if (home.isEmpty()) {
            home = QString::fromStdString(co_await core::tools::fsHome(id));
            if (alive) {
                homes().insert(key, home);
                QObject::connect(alive.data(), &QObject::destroyed, [key] { homes().remove(key); });
            }
        }
        path = path == QLatin1String("~") ? home : files::joinPath(home, path.mid(2));
    }
    const auto items = co_await core::tools::fsList(id, path.toStdString());
    std::vector<FolderEntry> out;
    out.reserve(items.size());
    for (const auto &item : items) out.push_back({item.isDir, QString::fromStdString(item.name)});
    co_return out;
}

} // namespace app

#include "ToolConnection.moc"
