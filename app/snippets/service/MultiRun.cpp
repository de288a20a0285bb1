#include "app/snippets/service/MultiRun.h"

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/SessionQueries.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/CoreErrors.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "data/agents/DT.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/Plural.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/session/SessionDelegate.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace snippets {

namespace {

template<class... Ts> struct Overload : Ts... {
    using Ts::operator()...;
};
template<class... Ts> Overload(Ts...) -> Overload<Ts...>;

const l10n::TextRow runRows[] = {
    {"waiting", "Waiting", "En espera", "En attente", "In attesa"},
    {"connecting", "Connecting", "Conectando", "Connexion", "Connessione"},
    {"running", "Running", "En ejecución", "En cours", "In esecuzione"},
    {"succeeded", "Done, exit code 0", "Hecho, código de salida 0", "Terminé, code de sortie 0",
     "Fatto, codice di uscita 0"},
    {"exitCode", "Exit code {code}", "Código de salida {code}", "Code de sortie {code}", "Codice di uscita {code}"},
    {"signal", "Stopped by signal {signal}", "Detenido por la señal {signal}", "Arrêté par le signal {signal}",
     "Fermato dal segnale {signal}"},
    {"noLogin", "No login saved", "Sin acceso guardado", "Aucun identifiant enregistré", "Nessun accesso salvato"},
    {"couldNotRun", "Could not run", "No ejecutado", "Non exécuté", "Non eseguito"},
    {"timedOut", "Timed out", "Tiempo agotado", "Délai dépassé", "Tempo scaduto"},
    {"cancelled", "Cancelled", "Cancelado", "Annulé", "Annullato"},
    l10n::rowOf("exitOn", l10n::shared::exitOn),
    l10n::rowOf("exitSummary", l10n::shared::exitSummary),
    l10n::rowOf("title", l10n::shared::multiRun),
    {"review1", "Run on {n} server?", "¿Ejecutar en {n} servidor?", "Exécuter sur {n} serveur\u00a0?",
     "Eseguire su {n} server?"},
    {"reviewN", "Run on {n} servers?", "¿Ejecutar en {n} servidores?", "Exécuter sur {n} serveurs\u00a0?",
     "Eseguire su {n} server?"},
    {"results", "Results", "Resultados", "Résultats", "Risultati"},
    {"savedCommand", "Saved command", "Comando guardado", "Commande enregistrée", "Comando salvato"},
    {"useSaved", "Use a saved command", "Usar un comando guardado", "Utiliser une commande enregistrée",
     "Usa un comando salvato"},
    {"writtenHere", "Written here", "Escrito aquí", "Saisie ici", "Scritto qui"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"valueOf", "Value of {name}", "Valor de {name}", "Valeur de {name}", "Valore di {name}"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"addGroup", "Add a group", "Añadir un grupo", "Ajouter un groupe", "Aggiungi un gruppo"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"atOnce", "At the same time", "A la vez", "En même temps", "Insieme"},
    {"stopAfter", "Stop after", "Detener tras", "Arrêter après", "Ferma dopo"},
    {"s30", "30 seconds", "30 segundos", "30 secondes", "30 secondi"},
    {"m2", "2 minutes", "2 minutos", "2 minutes", "2 minuti"},
    {"m10", "10 minutes", "10 minutos", "10 minutes", "10 minuti"},
    {"m60", "60 minutes", "60 minutos", "60 minutes", "60 minuti"},
    {"noLimit", "No limit", "Sin límite", "Sans limite", "Nessun limite"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"review", "Review", "Revisar", "Vérifier", "Rivedi"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"run1", "Run on {n} server", "Ejecutar en {n} servidor", "Exécuter sur {n} serveur", "Esegui su {n} server"},
    {"runN", "Run on {n} servers", "Ejecutar en {n} servidores", "Exécuter sur {n} serveurs", "Esegui su {n} server"},
    {"goesTo", "It goes to", "Va a", "Destination", "Va su"},
    {"exclude", "Exclude", "Excluir", "Exclure", "Escludi"},
    {"include", "Include", "Incluir", "Inclure", "Includi"},
    l10n::rowOf("production1", l10n::shared::production1),
    l10n::rowOf("productionN", l10n::shared::productionN),
    {"note", "Each server gets its own connection, closed at the end. The output stays on this screen only.",
     "Cada servidor tiene su propia conexión, cerrada al final. La salida solo queda en esta pantalla.",
     "Chaque serveur a sa propre connexion, fermée à la fin. La sortie reste uniquement sur cet écran.",
     "Ogni server ha una connessione propria, chiusa alla fine. L'output resta solo in questa schermata."},
    {"progress", "{a} of {b} finished: {c} succeeded, {d} failed", "{a} de {b} terminados: {c} correctos, {d} fallidos",
     "{a} sur {b} terminés\u00a0: {c} réussis, {d} échoués", "{a} di {b} finiti: {c} riusciti, {d} falliti"},
    {"all", "All", "Todos", "Tous", "Tutti"},
    {"filterSucceeded", "Succeeded", "Correctos", "Réussis", "Riusciti"},
    {"filterFailed", "Failed", "Fallidos", "Échoués", "Falliti"},
    {"truncated", "Only the last part of the output is kept.", "Solo se conserva la última parte de la salida.",
     "Seule la dernière partie de la sortie est conservée.", "Si conserva solo l'ultima parte dell'output."},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"noOutput", "No output", "Sin salida", "Aucune sortie", "Nessun output"},
    l10n::rowOf("rememberTargets", l10n::shared::rememberTargets),
    l10n::rowOf("savedTargets", l10n::shared::savedTargets),
};

const l10n::TextTable &runTable()
{
    static const l10n::TextTable table(runRows);
    return table;
}

// The core's command runs, over the open vault's hops.
class CoreRunBackend final : public RunBackend {
public:
    explicit CoreRunBackend(app::ToolConnections &connections)
        : _connections(&connections), _alive(&connections.lifetime())
    { }

    uint64_t newSessionId() override { return core::terminal::newSessionId(); }

    std::optional<core::EventStream<wire::RunEvent>> start(const vault::Host &host, uint64_t sessionId,
                                                           const QString &command,
                                                           std::optional<uint64_t> timeoutSeconds) override
    {
        if (!_alive) return std::nullopt;
        const auto hop = _connections->hopFor(host);
        if (!hop) return std::nullopt;
        wire::RunOptions options;
        options.hop = *hop;
        options.jumps = _connections->jumpsFor(host);
        options.command = command.toStdString();
        options.timeout = timeoutSeconds;
        return core::run::runCommand(sessionId, options);
    }

    void cancel(uint64_t sessionId) override
    {
        [](uint64_t id) -> QCoro::Task<void> {
            try {
                co_await core::run::runCancel(id);
            } catch (const std::exception &) { }
        }(sessionId);
    }

    QCoro::Task<void> answerHostKey(uint64_t requestId, bool accept) override
    {
        co_await core::terminal::answerHostKey(requestId, accept);
    }

    QCoro::Task<void> answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) override
    {
        co_await core::terminal::answerPrompts(requestId, answers);
    }

private:
    app::ToolConnections *_connections;
    QPointer<QObject> _alive;
};

QString streamErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return core::shownError(e);
    } catch (...) {
        return QStringLiteral("the command could not run");
    }
}

} // namespace

// --- RunItem ---

RunItem::RunItem(std::shared_ptr<vault::Host> host, QObject *parent) : QObject(parent), _host(std::move(host)) { }

void RunItem::set(RunState state)
{
    _state = state;
    Q_EMIT changed();
}

void RunItem::addOutput(QByteArray chunk)
{
    if (chunk.isEmpty()) return;
    _pendingSize += chunk.size();
    _pending.push_back(std::move(chunk));
    if (heldBytes() > outputCompactAt) compact();
    Q_EMIT changed();
}

void RunItem::compact()
{
    if (_pending.empty()) {
        if (_kept.size() > outputTail) {
            _kept.remove(0, _kept.size() - outputTail);
            _truncated = true;
        }
        return;
    }
    // Only the tail that can stay is copied out of the chunks.
    const qsizetype total = heldBytes();
    qsizetype skip = std::max<qsizetype>(0, total - outputTail);
    if (skip > 0) _truncated = true;
    QByteArray joined;
    joined.reserve(total - skip);
    auto take = [&](const QByteArray &part) {
        if (skip >= part.size()) {
            skip -= part.size();
            return;
        }
        joined.append(part.constData() + skip, part.size() - skip);
        skip = 0;
    };
    take(_kept);
    for (const QByteArray &part : _pending) take(part);
    _pending.clear();
    _pendingSize = 0;
    _kept = std::move(joined);
}

QString RunItem::output()
{
    compact();
    return cleanOutput(QString::fromUtf8(_kept));
}

// --- MultiRun ---

// The chain of questions of one run: one at a time, in the order of their events. It outlives
// the run, so a question already shown still gets its answer sent (a refusal once the run went).
struct MultiRun::Questions {
    std::deque<std::function<QCoro::Task<void>(bool cancelled)>> queue;
    bool asking = false;
    bool cancelled = false;
};

MultiRun::MultiRun(std::shared_ptr<RunBackend> backend, std::shared_ptr<terminal::SessionDelegate> delegate,
                   VaultFinder vaultFinder, QString command, std::vector<std::shared_ptr<vault::Host>> hosts,
                   int concurrency, std::optional<std::chrono::seconds> timeout, QObject *parent)
    : QObject(parent), _backend(std::move(backend)), _delegate(std::move(delegate)),
      _vaultFinder(std::move(vaultFinder)), _command(std::move(command)), _concurrency(std::max(1, concurrency)),
      _timeout(timeout), _questions(std::make_shared<Questions>())
{
    for (auto &host : hosts) _items.push_back(new RunItem(std::move(host), this));
}

MultiRun::~MultiRun()
{
    if (!finished() && !_cancelled) cancel();
    _questions->cancelled = true;
    // The streams' listeners go with the items; the core was told to cancel.
    for (auto &[item, stream] : _streams) stream.cancel();
}

void MultiRun::start()
{
    if (_started) return;
    _started = true;
    fill();
}

void MultiRun::fill()
{
    while (!_cancelled && _running < _concurrency && _next < _items.size()) runItem(_items[_next++]);
    Q_EMIT changed();
}

void MultiRun::runItem(RunItem *item)
{
    item->set(RunState::connecting);
    const uint64_t session = _backend->newSessionId();
    std::optional<uint64_t> seconds;
    if (_timeout) seconds = uint64_t(std::max<int64_t>(_timeout->count(), 1));
    std::optional<core::EventStream<wire::RunEvent>> stream;
    try {
        stream = item->host() ? _backend->start(*item->host(), session, _command, seconds) : std::nullopt;
    } catch (const std::exception &e) {
        item->error = core::shownError(e);
        item->set(RunState::failed);
        return;
    }
    if (!stream) {
        item->error = QString::fromLatin1(loginMarker);
        item->set(RunState::failed);
        return;
    }
    ++_running;
    item->_live = true;
    _sessions[item] = session;
    _streams.emplace(item, *stream);
    QPointer<MultiRun> self(this);
    stream->listen(
        item,
        [self, item](const wire::RunEvent &event) {
            if (self) self->onEvent(item, event);
        },
        [self, item](std::exception_ptr error) {
            if (!self) return;
            if (!item->error) item->error = streamErrorText(error);
            if (!item->finished()) item->set(RunState::failed);
            self->endItem(item);
        },
        [self, item] {
            if (self) self->endItem(item);
        });
}

void MultiRun::onEvent(RunItem *item, const wire::RunEvent &event)
{
    if (item->_ended) return;
    std::visit(
        Overload{
            [&](const wire::RunEventStage &e) {
                if (e.field0 == "Running") item->set(RunState::running);
                else Q_EMIT item->changed();
            },
            [&](const wire::RunEventOutput &e) {
                // Both streams together, in the order they came.
                item->addOutput(QByteArray(reinterpret_cast<const char *>(e.data.data()), qsizetype(e.data.size())));
            },
            [&](const wire::RunEventFinished &e) {
                item->exitCode = e.exitCode;
                if (e.signal) item->signal = QString::fromStdString(*e.signal);
                item->elapsed = std::chrono::milliseconds(e.elapsedMs);
                item->set(e.cancelled                          ? RunState::cancelled
                              : e.timedOut                     ? RunState::timedOut
                              : e.exitCode && *e.exitCode == 0 ? RunState::succeeded
                                                               : RunState::failed);
                endItem(item);
            },
            [&](const wire::RunEventFailed &e) {
                item->error = core::shownFromServer(QString::fromStdString(e.error));
                item->set(RunState::failed);
                endItem(item);
            },
            [&](const wire::RunEventHostKeyRequest &e) {
                terminal::HostKeyQuestion question{
                    QString::fromStdString(e.host),      e.port,
                    QString::fromStdString(e.algorithm), QString::fromStdString(e.fingerprint),
                    QString::fromStdString(e.openssh),   QString()};
                if (_vaultFinder && item->host())
                    question.vault = _vaultFinder(*item->host(), question.host, question.port).value_or(QString());
                const uint64_t request = e.requestId;
                ask([backend = _backend, delegate = _delegate, question, request](bool cancelled) -> QCoro::Task<void> {
                    bool accept = false;
                    // A delegate that fails refuses: the core must hear an answer, or the
                    // item would wait for ever without a time limit.
                    if (!cancelled && delegate) {
                        try {
                            auto asking = delegate->trustHostKey(question);
                            accept = (co_await std::move(asking)).value_or(false);
                        } catch (const std::exception &e) {
                            qDebug().noquote() << "Run question failed:" << e.what();
                        }
                    }
                    co_await backend->answerHostKey(request, accept);
                });
            },
            [&](const wire::RunEventPromptRequest &e) {
                terminal::PromptQuestion question{QString::fromStdString(e.name),
                                                  QString::fromStdString(e.instructions), e.prompts,
                                                  QString::fromStdString(e.origin), e.viaJump};
                const uint64_t request = e.requestId;
                ask([backend = _backend, delegate = _delegate, question, request](bool cancelled) -> QCoro::Task<void> {
                    std::optional<std::vector<std::string>> answers;
                    if (!cancelled && delegate) {
                        try {
                            auto asking = delegate->answerPrompts(question);
                            if (const auto given = co_await std::move(asking)) {
                                answers.emplace();
                                for (const QString &a : *given) answers->push_back(a.toStdString());
                            }
                        } catch (const std::exception &e) {
                            qDebug().noquote() << "Run question failed:" << e.what();
                            answers.reset();
                        }
                    }
                    co_await backend->answerPrompts(request, std::move(answers));
                });
            },
        },
        event);
}

void MultiRun::endItem(RunItem *item)
{
    if (item->_ended) return;
    item->_ended = true;
    if (item->_live) {
        item->_live = false;
        --_running;
    }
    _sessions.erase(item);
    _streams.erase(item);
    if (!item->finished()) {
        if (!item->error) item->error = QString::fromLatin1(closedMarker);
        item->set(RunState::failed);
    }
    fill();
}

void MultiRun::ask(std::function<QCoro::Task<void>(bool cancelled)> question)
{
    _questions->queue.push_back(std::move(question));
    if (!_questions->asking) askInTurn(_questions);
}

QCoro::Task<void> MultiRun::askInTurn(std::shared_ptr<Questions> questions)
{
    questions->asking = true;
    while (!questions->queue.empty()) {
        auto question = std::move(questions->queue.front());
        questions->queue.pop_front();
        try {
            auto asking = question(questions->cancelled);
            co_await std::move(asking);
        } catch (const std::exception &e) {
            qDebug().noquote() << "Run question failed:" << e.what();
        }
    }
    questions->asking = false;
}

void MultiRun::cancel()
{
    _cancelled = true;
    _questions->cancelled = true;
    for (RunItem *item : _items)
        if (item->state() == RunState::waiting) {
            item->_ended = true;
            item->set(RunState::cancelled);
        }
    for (const auto &[item, session] : _sessions) _backend->cancel(session);
    Q_EMIT changed();
}

bool MultiRun::finished() const
{
    return std::all_of(_items.begin(), _items.end(), [](const RunItem *i) { return i->finished(); });
}

int MultiRun::finishedCount() const
{
    return int(std::count_if(_items.begin(), _items.end(), [](const RunItem *i) { return i->finished(); }));
}

int MultiRun::succeeded() const
{
    return int(std::count_if(_items.begin(), _items.end(),
                             [](const RunItem *i) { return i->state() == RunState::succeeded; }));
}

int MultiRun::failed() const
{
    return int(std::count_if(_items.begin(), _items.end(), [](const RunItem *i) {
        return i->state() == RunState::failed || i->state() == RunState::timedOut;
    }));
}

std::shared_ptr<RunBackend> coreRunBackend(app::ToolConnections &connections)
{
    return std::make_shared<CoreRunBackend>(connections);
}

std::unique_ptr<MultiRun> newMultiRun(app::ToolConnections &connections, QString command,
                                      std::vector<std::shared_ptr<vault::Host>> hosts, int concurrency,
                                      std::optional<std::chrono::seconds> timeout)
{
    QPointer<QObject> alive(&connections.lifetime());
    app::ToolConnections *c = &connections;
    VaultFinder finder = [alive, c](const vault::Host &host, const QString &address, int port) {
        return alive ? c->data().vaultForHop(host, address, port) : std::nullopt;
    };
    return std::make_unique<MultiRun>(coreRunBackend(connections), connections.delegateFor(), std::move(finder),
                                      std::move(command), std::move(hosts), concurrency, timeout);
}

// --- texts ---

QString cleanOutput(const QString &text)
{
    static const QRegularExpression escapes(
        QStringLiteral(R"(\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(\x07|\x1b\\)|\x1b[@-Z\\-_])"));
    QString out = text;
    out.remove(escapes);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Every other control goes, tab and line feed aside, and so do the bidi controls, which would
    // show the output in another order than the server printed it.
    QString kept;
    kept.reserve(out.size());
    for (const QChar c : std::as_const(out))
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || !core::isHiddenControl(c.unicode())) kept.append(c);
    return kept;
}

QString runText(const QString &language, const char *key, std::initializer_list<std::pair<QString, QString>> values)
{
    return runTable().text(language, QString::fromLatin1(key), values);
}

QString runPluralText(const QString &language, const char *key, qint64 n)
{
    const bool one = l10n::pluralCategory(language, n) == l10n::PluralCategory::One;
    const QString name = QString::fromLatin1(key) + (one ? QStringLiteral("1") : QStringLiteral("N"));
    return runTable().text(language, name, {{QStringLiteral("n"), QString::number(n)}});
}

QString runStateText(const QString &language, const RunItem &item)
{
    switch (item.state()) {
    case RunState::waiting:
        return runText(language, "waiting");
    case RunState::connecting:
        return runText(language, "connecting");
    case RunState::running:
        return runText(language, "running");
    case RunState::succeeded:
        return runText(language, "succeeded");
    case RunState::failed:
        if (item.exitCode)
            return runText(language, "exitCode", {{QStringLiteral("code"), QString::number(*item.exitCode)}});
        if (item.signal)
            return runText(language, "signal", {{QStringLiteral("signal"), core::shownFromServer(*item.signal)}});
        if (item.error == QLatin1String(loginMarker)) return runText(language, "noLogin");
        return runText(language, "couldNotRun");
    case RunState::timedOut:
        return runText(language, "timedOut");
    case RunState::cancelled:
        return runText(language, "cancelled");
    }
    return {};
}

std::optional<QString> exitSummary(const QString &language, const std::vector<RunItem *> &items)
{
    std::map<uint32_t, int> counts;
    for (const RunItem *item : items)
        if (item->exitCode) ++counts[*item->exitCode];
    if (counts.empty()) return std::nullopt;
    std::vector<std::pair<uint32_t, int>> sorted(counts.begin(), counts.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QStringList entries;
    for (const auto &[code, n] : sorted)
        entries << runText(
            language, "exitOn",
            {{QStringLiteral("code"), QString::number(code)}, {QStringLiteral("n"), QString::number(n)}});
    return runText(language, "exitSummary", {{QStringLiteral("list"), entries.join(QStringLiteral(", "))}});
}

QStringList runWarnings(const QString &language, const QString &command)
{
    const agents::DT dt(language);
    QStringList out;
    for (const QString &raw : command.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        const auto warning = app::SessionQueries::commandWarning(line);
        if (!warning) continue;
        // The rule's title and detail in the user's language, as every other warning shows them.
        const QString text = core::shownFromServer(dt.line(*warning));
        if (!out.contains(text)) out << text;
    }
    return out;
}

QString itemOutputText(const QString &language, RunItem &item)
{
    QStringList parts;
    if (item.error && *item.error != QLatin1String(loginMarker) && *item.error != QLatin1String(closedMarker))
        parts << *item.error;
    const QString output = item.output();
    if (item.truncated()) parts << runText(language, "truncated");
    parts << output;
    return parts.join(QLatin1Char('\n')).trimmed();
}

} // namespace snippets
