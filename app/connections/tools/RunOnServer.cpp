#include "app/connections/tools/RunOnServer.h"

#include "app/lock/service/AppLock.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionOpeners.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <qcoro/qcorosignal.h>

namespace app {

namespace {

template<class... Ts> struct Overload : Ts... {
    using Ts::operator()...;
};
template<class... Ts> Overload(Ts...) -> Overload<Ts...>;

// The length of `bytes` without a UTF-8 sequence cut off at its end.
qsizetype wholeUtf8(const char *bytes, qsizetype n)
{
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto b = uchar(bytes[n - back]);
        if ((b & 0xC0) == 0x80) continue; // a continuation byte: look further back
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// One run's state: the collected bytes and its result, which comes once.
class RunState final : public QObject {
    Q_OBJECT
public:
    QByteArray bytes; // collected output, or the undecoded tail of streamed output
    std::optional<ServerRun> result;
    std::function<void(const QString &)> onOutput;

    // Decodes piece by piece; malformed bytes become replacement characters. Only a character
    // cut by the chunk's end waits for the next one: the chunk itself is decoded where it lies.
    void pass(const char *chunk, qsizetype size)
    {
        QString text;
        if (bytes.isEmpty()) {
            const qsizetype whole = wholeUtf8(chunk, size);
            text = QString::fromUtf8(chunk, whole);
            bytes = QByteArray(chunk + whole, size - whole);
        } else {
            bytes.append(chunk, size);
            const qsizetype whole = wholeUtf8(bytes.constData(), bytes.size());
            text = QString::fromUtf8(bytes.constData(), whole);
            bytes.remove(0, whole);
        }
        if (!text.isEmpty()) onOutput(text);
    }
    void end(std::optional<QString> error, std::optional<int> exitCode = std::nullopt, bool keepOutput = true)
    {
        if (result) return;
        ServerRun run;
        if (onOutput) {
            // A trailing incomplete character arrives as a replacement character.
            if (!bytes.isEmpty()) onOutput(QString::fromUtf8(bytes));
        } else if (keepOutput) {
            run.output = QString::fromUtf8(bytes);
        }
        bytes.clear();
        run.error = std::move(error);
        run.exitCode = exitCode;
        result = std::move(run);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

// What ended a finished run, when it did not end by itself.
std::optional<QString> endError(const wire::RunEventFinished &e)
{
    if (e.timedOut) return QStringLiteral("timed out");
    if (e.cancelled) return QStringLiteral("cancelled");
    if (e.signal) return QStringLiteral("killed by signal ") + QString::fromStdString(*e.signal);
    return std::nullopt;
}

} // namespace

uint64_t runTimeoutSeconds(std::chrono::milliseconds timeout)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    return seconds < 1 ? 1 : uint64_t(seconds);
}

QCoro::Task<ServerRun> runOnServer(ToolConnections &connections, const vault::Host &host, QString command,
                                   ServerRunOptions options)
{
    const auto hop = connections.hopFor(host);
    if (!hop) co_return ServerRun{QString(), QStringLiteral("login")};
    std::shared_ptr<terminal::SessionDelegate> delegate = options.delegate;
    if (!delegate && !options.noDelegate && connections.asker() && connections.asker()->canAsk())
        delegate = connections.delegateFor();

    wire::RunOptions run;
    run.hop = *hop;
    run.jumps = connections.jumpsFor(host);
    run.command = command.toStdString();
    run.timeout = runTimeoutSeconds(options.timeout);
    run.stdin = options.stdinBytes;

    // Deleted later, never inside its own signal: the task resumes from within done().
    auto state = std::unique_ptr<RunState, void (*)(RunState *)>(new RunState, [](RunState *s) { s->deleteLater(); });
    RunState *s = state.get();
    s->onOutput = std::move(options.onOutput);
    const auto hostCopy = std::make_shared<vault::Host>(host);
    Guarded<ToolConnections> c(connections);
    std::optional<core::EventStream<wire::RunEvent>> stream;
    try {
        const uint64_t runId = options.runId ? *options.runId : core::terminal::newSessionId();
        stream.emplace(core::run::runCommand(runId, run));
        stream->listen(
            s,
            [s, delegate, runId, c, hostCopy](const wire::RunEvent &event) {
                if (s->result) return;
                std::visit(
                    Overload{
                        [&](const wire::RunEventOutput &e) {
                            const auto *data = reinterpret_cast<const char *>(e.data.data());
                            const auto size = qsizetype(e.data.size());
                            if (s->onOutput) {
                                s->pass(data, size);
                                return;
                            }
                            const QByteArray chunk(data, size);
                            if (s->bytes.size() + chunk.size() > serverRunOutputLimit) {
                                s->end(QStringLiteral("too much output"), std::nullopt, false);
                                [](uint64_t id) -> QCoro::Task<void> {
                                    try {
                                        co_await core::run::runCancel(id);
                                    } catch (const std::exception &) { }
                                }(runId);
                                return;
                            }
                            s->bytes.append(chunk);
                        },
                        [&](const wire::RunEventFinished &e) {
                            s->end(endError(e), e.exitCode ? std::optional<int>(int(*e.exitCode)) : std::nullopt);
                        },
                        [&](const wire::RunEventFailed &e) {
                            s->end(QString::fromStdString(e.error), std::nullopt, false);
                        },
                        [&](const wire::RunEventHostKeyRequest &e) {
                            terminal::HostKeyQuestion q{
                                QString::fromStdString(e.host),      e.port,
                                QString::fromStdString(e.algorithm), QString::fromStdString(e.fingerprint),
                                QString::fromStdString(e.openssh),   QString()};
                            if (c) q.vault = c->data().vaultForHop(*hostCopy, q.host, q.port).value_or(QString());
                            answerHostKey(delegate, e.requestId, std::move(q));
                        },
                        [&](const wire::RunEventPromptRequest &e) {
                            answerPrompts(delegate, e.requestId,
                                          {QString::fromStdString(e.name), QString::fromStdString(e.instructions),
                                           e.prompts, QString::fromStdString(e.origin), e.viaJump});
                        },
                        [](const wire::RunEventStage &) {},
                    },
                    event);
            },
            // A stream that fails ends the run with its message (a set-up the core refused).
            [s](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    s->end(core::shownError(e));
                } catch (...) {
                    s->end(QStringLiteral("closed"));
                }
            },
            [s] { s->end(QStringLiteral("closed")); });
    } catch (const std::exception &e) {
        co_return ServerRun{QString(), core::shownError(e)};
    }
    if (!s->result) co_await qCoro(s, &RunState::done);
    // Events after the result are not handled.
    stream->cancel();
    {
        auto kept = *s->result;
        co_return kept;
    }
}

HostRuns hostRuns(ToolConnections &connections, std::shared_ptr<vault::Host> host)
{
    Guarded<ToolConnections> guarded(connections);
    HostRuns runs;
    runs.run = [guarded, host](QString command, ServerRunOptions options) -> QCoro::Task<ServerRun> {
        if (!guarded) co_return ServerRun{QString(), QStringLiteral("closed")};
        co_return co_await runOnServer(*guarded, *host, std::move(command), std::move(options));
    };
    runs.cancel = [](uint64_t runId) {
        [](uint64_t id) -> QCoro::Task<void> {
            try {
                co_await core::run::runCancel(id);
            } catch (const std::exception &) {
                // A run that is gone already needs no cancel.
            }
        }(runId);
    };
    runs.newRunId = [] { return core::terminal::newSessionId(); };
    runs.lock = connections.appLock();
    if (runs.lock) runs.locked = [lock = runs.lock] { return lock && lock->locked(); };
    return runs;
}

} // namespace app

#include "RunOnServer.moc"
