// The session's life: construction, the event stream, frames and their notifications, the
// questions to the user, and dispose.
#include "terminal/session/TerminalSession.h"

#include "core_api/ShownText.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/AppAway.h"
#include "terminal/session/HeldKeyRepeat.h"
#include "terminal/session/SessionLog.h"

#include "core_api/CoreErrors.h"
#include "core_api/wire/InputRefusal.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <limits>
#include <type_traits>
#include <utility>

Q_LOGGING_CATEGORY(qvTerminalLog, "qv.terminal")

namespace terminal {
namespace {

constexpr l10n::TextRow localRows[] = {l10n::rowOf("localTerminal", l10n::shared::localTerminal)};

// One stopwatch for every session's frame notifications, started at its first use.
qint64 applyClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString fromStd(const std::string &s) { return QString::fromStdString(s); }

std::optional<QString> fromStd(const std::optional<std::string> &s)
{
    if (!s) return std::nullopt;
    return QString::fromStdString(*s);
}

// Some event variants have a single unnamed field.
template<class T> const auto &only(const T &event) { return event.field0; }

} // namespace

TerminalSession::TerminalSession(QString name, TerminalFont font, TerminalTheme theme,
                                 std::shared_ptr<SessionCore> core, QObject *parent)
    : QObject(parent), _core(std::move(core)), _name(std::move(name)),
      _lastNotify(std::numeric_limits<qint64>::min() / 2)
{
    _id = _core->newSessionId();
    _renderer = new TerminalRenderer(std::move(font), std::move(theme), this);
    for (QTimer *t : {&_progressTimer, &_notifyTimer, &_outputTimer}) t->setSingleShot(true);
    connect(&_progressTimer, &QTimer::timeout, this, [this] {
        if (_disposed) return;
        _progress.reset();
        notify();
    });
    connect(&_notifyTimer, &QTimer::timeout, this, [this] {
        if (_disposed) return;
        _lastNotify = applyClock();
        notifyOfFrames();
    });
    connect(&_outputTimer, &QTimer::timeout, this, [this] {
        if (_disposed || !_outputPending) return;
        _outputPending = false;
        outputAway();
    });
    connect(&AppAway::instance(), &AppAway::changed, this, [this](bool away) { awayChanged(away); });
}

void TerminalSession::awayChanged(bool away)
{
    // Held off screen, the core stays away until the hold is released, which redraws.
    if (_disposed || !_started || _state != SessionState::connected || _offScreenHolds > 0) return;
    // While away the core only notes output and the frames it already sent are dropped here, so
    // coming back brings the whole screen: nothing dropped stays lost.
    _core->setAway(_id, away);
    if (away) return;
    redrawFromCore();
    frameArrived();
}

TerminalSession::~TerminalSession()
{
    if (!_disposed) dispose();
}

QString TerminalSession::displayName(const QString &language) const
{
    if (_name != QLatin1String("Local Terminal")) return _name;
    static const l10n::TextTable table(localRows);
    return table.text(language, QStringLiteral("localTerminal"));
}

void TerminalSession::setStage(const QString &stage)
{
    if (stage == _stage) return;
    _stage = stage;
    notify();
}

void TerminalSession::setAwaitingConfirmation(bool waiting)
{
    if (waiting == _awaitingConfirmation) return;
    _awaitingConfirmation = waiting;
    notify();
}

void TerminalSession::setAgentState(QVariant state)
{
    if (_disposed) return;
    _agentState = std::move(state);
    Q_EMIT agentStateChanged();
}

void TerminalSession::notify()
{
    // A change told from inside the news of frames is a change of its own.
    const bool frames = std::exchange(_tellingOfFrames, false);
    if (!_disposed) Q_EMIT changed();
    _tellingOfFrames = frames;
}

void TerminalSession::log(const QString &text)
{
    if (int(_connectLog.size()) < maxLogEntries) _connectLog.push_back(LogEntry{QDateTime::currentDateTime(), text});
}

void TerminalSession::start(const Opener &opener)
{
    _started = true;
    _renderer->resetSeq();
    _state = SessionState::connecting;
    _error.reset();
    _connectLog.clear();
    if (_events) _events->cancel();
    _events.reset();
    try {
        _events = opener();
    } catch (const std::exception &e) {
        // The bindings refuse before the core is loaded; the session ends with the reason.
        onStreamError(std::current_exception());
        return;
    }
    _events->listen(
        this, [this](const wire::TerminalEvent &event) { onEvent(event); },
        [this](std::exception_ptr error) { onStreamError(error); }, [this] { onStreamEnd(); });
}

void TerminalSession::onStreamEnd()
{
    if (_disposed) return;
    if (_state != SessionState::closed) _state = SessionState::closed;
    notify();
}

void TerminalSession::onStreamError(std::exception_ptr error)
{
    // An error on the stream (the opener is not available in this build, the id is in use, the
    // set-up failed) ends the session with the core's text, so that the pane shows why instead
    // of waiting for ever.
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        text = core::shownError(e);
    } catch (...) {
        text = QStringLiteral("the session failed");
    }
    qCWarning(qvTerminalLog) << "session" << _id << "stream failed:" << text;
    if (_disposed) return;
    if (_state != SessionState::closed) {
        log(text);
        _state = SessionState::closed;
        _error = text;
        setProgress(std::nullopt);
    }
    notify();
}

void TerminalSession::onEvent(const wire::TerminalEvent &event)
{
    if (_disposed) return;
    std::visit(
        [this](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, wire::TerminalEventStage>) {
                _stage = fromStd(only(e));
                if (_state == SessionState::connecting) log(_stage);
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventConnected>) {
                _state = SessionState::connected;
                log(QStringLiteral("Connected"));
                if (frameless()) _core->setAway(_id, true);
                pushTheme();
                _core->resize(_id, uint16_t(_cols), uint16_t(_rows));
                if (_hooks.onResize) _hooks.onResize(_cols, _rows);
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventFrame>) {
                _typedLine.clear();
                const auto &bytes = only(e);
                applyFrame(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
                _newOutput = true;
                if (AppAway::instance().value()) {
                    outputAway();
                    return;
                }
                if (_hooks.onOutput) _hooks.onOutput();
                if (!_disposed) frameArrived();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventOutput>) {
                _newOutput = true;
                if (AppAway::instance().value()) {
                    outputAway();
                    return;
                }
                // Held off screen: told as a frame would be, without one.
                _typedLine.clear();
                if (_hooks.onOutput) _hooks.onOutput();
                if (!_disposed) frameArrived();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventTitle>) {
                _title = fromStd(only(e));
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventBell>) {
                if (_settings.bellSound) QApplication::beep();
                if (_hooks.onBell) _hooks.onBell();
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventClipboard>) {
                askClipboard(fromStd(only(e)));
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventCommand>) {
                if (_hooks.onCommand) _hooks.onCommand(fromStd(e.text), e.typed);
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventNotice>) {
                if (e.title == wire::kInputRefusedTitle) {
                    Q_EMIT inputRefused(fromStd(e.body));
                    return;
                }
                if (_hooks.onNotice) _hooks.onNotice(fromStd(e.title), fromStd(e.body));
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventProgress>) {
                setProgress(TermProgress::of(e.state, e.value));
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventCommandEnded>) {
                const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max());
                const auto duration = std::chrono::milliseconds(int64_t(std::min(e.durationMs, limit)));
                std::optional<int> code;
                if (e.exitCode) code = *e.exitCode;
                if (_hooks.onCommandEnded) _hooks.onCommandEnded(fromStd(e.command), code, duration);
            } else if constexpr (std::is_same_v<E, wire::TerminalEventProgramStatus>) {
                if (e.state.empty()) {
                    _programStatus.reset();
                } else {
                    std::optional<int> progress;
                    if (e.progress) progress = *e.progress;
                    _programStatus = ProgramStatus{fromStd(e.state), fromStd(e.kind), fromStd(e.app),
                                                   fromStd(e.title), fromStd(e.msg),  progress};
                }
                if (_hooks.onProgramStatus) _hooks.onProgramStatus();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventClosed>) {
                if (e.error) log(fromStd(*e.error));
                _state = SessionState::closed;
                _error = fromStd(e.error);
                setProgress(std::nullopt);
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventHostKeyRequest>) {
                log(QStringLiteral("Server key ") + fromStd(e.algorithm) + QLatin1Char(' ') + fromStd(e.fingerprint) +
                    QStringLiteral(", asked"));
                HostKeyQuestion q{fromStd(e.host),    e.port, fromStd(e.algorithm), fromStd(e.fingerprint),
                                  fromStd(e.openssh), {}};
                if (_hooks.vaultForHop) q.vault = _hooks.vaultForHop(q.host, q.port);
                else q.vault = _settings.knownHostVault.value_or(QString());
                askHostKey(e.requestId, std::move(q));
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventPromptRequest>) {
                askPrompts(
                    e.requestId,
                    PromptQuestion{fromStd(e.name), fromStd(e.instructions), e.prompts, fromStd(e.origin), e.viaJump});
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventBanner>) {
                _banner = fromStd(e.text);
                _bannerClosed = false;
                notify();
            } else if constexpr (std::is_same_v<E, wire::TerminalEventDeviceSignRequest>) {
                answerDeviceSign(e);
                notify();
            }
        },
        event);
}

bool TerminalSession::frameless() const { return AppAway::instance().value() || _offScreenHolds > 0; }

void TerminalSession::holdOffScreen()
{
    if (_offScreenHolds++ == 0 && !AppAway::instance().value() && _started && !_disposed) _core->setAway(_id, true);
}

void TerminalSession::releaseOffScreen()
{
    if (_offScreenHolds == 0 || --_offScreenHolds > 0) return;
    if (AppAway::instance().value() || !_started || _disposed) return;
    // The screen as it is now, before the core sends frames again (it sends a whole one first).
    redrawFromCore();
    _core->setAway(_id, false);
}

void TerminalSession::applyFrame(const QByteArray &bytes)
{
    if (frameless()) return;
    QString why;
    std::optional<TermFrame> frame = TermFrame::decode(bytes, &why);
    if (!frame) {
        // A frame that does not decode is dropped, never fatal: the screen is brought back by a
        // complete frame.
        qCWarning(qvTerminalLog) << "session" << _id << "dropped a frame:" << why;
        redrawFromCore();
        return;
    }
    const uint32_t held = _renderer->seq();
    if (frame->seq != 0 && frame->seq == held) return;
    if (frame->seq != 0 && held != 0 && isNewer(held, frame->seq) && _started) {
        if (auto redraw = _core->redrawNow(_id)) {
            const QByteArray full(reinterpret_cast<const char *>(redraw->data()), qsizetype(redraw->size()));
            if (auto decoded = TermFrame::decode(full, &why)) frame = std::move(decoded);
            else qCWarning(qvTerminalLog) << "session" << _id << "redraw does not decode:" << why;
        }
    }
    applyDecoded(*frame);
}

void TerminalSession::redrawFromCore()
{
    if (!_started) return;
    auto redraw = _core->redrawNow(_id);
    if (!redraw) return;
    QString why;
    const QByteArray bytes(reinterpret_cast<const char *>(redraw->data()), qsizetype(redraw->size()));
    if (auto frame = TermFrame::decode(bytes, &why)) applyDecoded(*frame);
    else qCWarning(qvTerminalLog) << "session" << _id << "redraw does not decode either:" << why;
}

void TerminalSession::applyDecoded(const TermFrame &frame)
{
    const TerminalRenderer &r = *_renderer;
    const bool full = frame.full || frame.scrolled != 0 || frame.cols != r.cols() || frame.rows != r.rows() ||
        frame.scrollOffset != r.scrollOffset() || frame.aboveRow.has_value();
    _damage.full = full;
    _damage.rows.clear();
    if (!full)
        for (const auto &[row, runs] : frame.changedRows) _damage.rows.push_back(row);
    _renderer->apply(frame);
    ++_frames;
    Q_EMIT framesChanged(_frames);
}

bool TerminalSession::isNewer(uint32_t a, uint32_t b)
{
    const uint32_t d = a - b;
    return d != 0 && d < 0x80000000u;
}

void TerminalSession::frameArrived()
{
    if (_notifyTimer.isActive()) return;
    const qint64 now = applyClock();
    if (_lastNotify + notifyIntervalMs > now) {
        _notifyTimer.start(int(_lastNotify + notifyIntervalMs - now));
        return;
    }
    _lastNotify = now;
    notifyOfFrames();
}

void TerminalSession::notifyOfFrames()
{
    if (_disposed) return;
    _tellingOfFrames = true;
    Q_EMIT changed();
    _tellingOfFrames = false;
}

void TerminalSession::outputAway()
{
    if (_outputTimer.isActive()) {
        _outputPending = true;
        return;
    }
    if (_hooks.onOutput) _hooks.onOutput();
    if (!_disposed) _outputTimer.start(outputIntervalMs);
}

void TerminalSession::setProgress(std::optional<TermProgress> progress)
{
    _progressTimer.stop();
    _progress = progress;
    if (progress) _progressTimer.start(progressExpiryMs);
}

QCoro::Task<void> TerminalSession::askHostKey(uint64_t requestId, HostKeyQuestion question)
{
    QPointer<TerminalSession> self(this);
    std::shared_ptr<SessionCore> core = _core;
    const std::shared_ptr<SessionDelegate> delegate = _hooks.delegate;
    ++_questions;
    notify();
    bool accepted = false;
    if (delegate) {
        try {
            accepted = (co_await delegate->trustHostKey(std::move(question))).value_or(false);
        } catch (const std::exception &e) {
            qCWarning(qvTerminalLog) << "host-key question failed:" << e.what();
        }
    }
    if (self) {
        --self->_questions;
        self->notify();
    }
    co_await core->answerHostKey(requestId, accepted);
}

QCoro::Task<void> TerminalSession::askPrompts(uint64_t requestId, PromptQuestion question)
{
    QPointer<TerminalSession> self(this);
    std::shared_ptr<SessionCore> core = _core;
    const std::shared_ptr<SessionDelegate> delegate = _hooks.delegate;
    ++_questions;
    notify();
    std::optional<QStringList> answers;
    if (delegate) {
        try {
            answers = co_await delegate->answerPrompts(std::move(question));
        } catch (const std::exception &e) {
            qCWarning(qvTerminalLog) << "login question failed:" << e.what();
        }
    }
    if (self) {
        --self->_questions;
        self->notify();
    }
    std::optional<std::vector<std::string>> reply;
    if (answers) {
        reply.emplace();
        for (const QString &a : *answers) reply->push_back(a.toStdString());
    }
    co_await core->answerPrompts(requestId, std::move(reply));
}

QCoro::Task<void> TerminalSession::askClipboard(QString text)
{
    if (!_hooks.clipboardQuestion || _clipboardAsking) co_return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (_clipboardRefusedAt && now - *_clipboardRefusedAt < clipboardQuietMs) co_return;
    QPointer<TerminalSession> self(this);
    _clipboardAsking = true;
    try {
        const wire::PasteCheck check = _core->checkPaste(text.toStdString());
        if (check.hidden) text = QString::fromStdString(_core->pasteWithoutHidden(text.toStdString()));
        const auto question = _hooks.clipboardQuestion;
        const bool yes = co_await question(text, check);
        if (self) {
            if (yes) {
                _clipboardRefusedAt.reset();
                QGuiApplication::clipboard()->setText(text);
            } else {
                _clipboardRefusedAt = QDateTime::currentMSecsSinceEpoch();
            }
        }
    } catch (...) {
        if (self) _clipboardAsking = false;
        throw;
    }
    if (self) _clipboardAsking = false;
}

void TerminalSession::answerDeviceSign(const wire::TerminalEventDeviceSignRequest &request)
{
    const QString login = fromStd(request.login);
    const QString reason = _hooks.signReason ? _hooks.signReason(login) : QStringLiteral("Sign in to ") + login;
    const QByteArray data(reinterpret_cast<const char *>(request.data.data()), qsizetype(request.data.size()));
    if (_hooks.deviceSign) {
        _hooks.deviceSign(request.requestId, fromStd(request.keyRef), data, reason);
        return;
    }
    // Nobody here can sign: say so at once, so that the core tries the next way to sign in.
    _core->answerDeviceSign(request.requestId, std::nullopt);
}

void TerminalSession::endBeforeStart(const QString &text)
{
    if (_disposed || _state == SessionState::closed) return;
    _state = SessionState::closed;
    _error = text;
    log(text);
    notify();
}

void TerminalSession::close()
{
    if (_started) _core->close(_id);
}

void TerminalSession::pushTheme()
{
    const TerminalTheme::CoreColours c = _renderer->theme().coreColours();
    _core->setTheme(_id, wire::TerminalTheme{c.foreground, c.background, c.cursor, c.palette});
}

void TerminalSession::dispose()
{
    if (_disposed) return;
    // Changes stop being told first, so that nothing below reaches a listener.
    _disposed = true;
    _repeat.reset();
    _hooks.onOutput = nullptr;
    _hooks.onBell = nullptr;
    _hooks.onCommandEnded = nullptr;
    _hooks.onProgramStatus = nullptr;
    _agentState = QVariant();
    auto callbacks = std::move(_hooks.onDispose);
    _hooks.onDispose.clear();
    for (auto &callback : callbacks) {
        try {
            if (callback) callback();
        } catch (const std::exception &e) {
            qCWarning(qvTerminalLog) << "a dispose callback failed:" << e.what();
        } catch (...) { }
    }
    _progressTimer.stop();
    _notifyTimer.stop();
    _outputTimer.stop();
    if (_events) _events->cancel();
    _events.reset();
    close();
}

} // namespace terminal
