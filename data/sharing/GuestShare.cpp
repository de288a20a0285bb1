#include "data/sharing/GuestShare.h"

#include "terminal/session/TerminalSession.h"
#include "terminal/view/PointerThrottle.h"

#include "core_api/modules/Share.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(qvGuestShareLog, "quorvane.share.guest")

namespace sharing {
namespace {

constexpr int kClipboardLimit = 2000;

std::optional<uint16_t> guestCell(std::optional<int> value)
{
    if (!value || *value < 0) return std::nullopt;
    return static_cast<uint16_t>(std::min(*value, 65535));
}

QString codeOf(const QString &text)
{
    static const QRegularExpression separators(QString::fromUtf8("[\\s\\-_.\u2013\u2014]"));
    QString code = text.toUpper();
    code.remove(separators);
    return code;
}

} // namespace

GuestShare::GuestShare(QString entry, QString name, terminal::TerminalSession *session, QString server, QObject *parent)
    : QObject(parent), _session(session), _sessionId(session ? session->id() : 0), _entry(std::move(entry)),
      _name(std::move(name)), _server(std::move(server))
{ }

GuestShare::~GuestShare() { dispose(); }

terminal::TerminalSession *GuestShare::session() const { return _session.data(); }

bool GuestShare::byCode() const
{
    static const QRegularExpression code(QStringLiteral("^[ABCDEFGHJKMNPQRSTVWXYZ2-9]{8}$"));
    return code.match(codeOf(_entry.trimmed())).hasMatch();
}

void GuestShare::join()
{
    if (!_session || _disposed) return;
    setHold(true);
    _session->openShared();
    QPointer<GuestShare> self(this);
    try {
        _events = core::share::shareGuestJoin(_sessionId, _entry.toStdString(), _server.toStdString(),
                                              _name.toStdString());
        _events->listen(
            this,
            [self](const wire::ShareGuestEvent &event) {
                if (self) self->handle(event);
            },
            [self](std::exception_ptr error) {
                if (!self) return;
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    self->_error = core::Failure::of(e);
                }
                self->end(joinRefusal(self->_error ? shareErrorCode(*self->_error) : QString()));
            });
    } catch (const std::exception &e) {
        _error = core::Failure::of(e);
        end(joinRefusal(shareErrorCode(*_error)));
    }
}

QCoro::Task<void> GuestShare::leave()
{
    QPointer<GuestShare> self(this);
    if (_stage != GuestStage::ended) {
        const uint64_t id = _sessionId;
        co_await core::share::shareGuestLeave(id);
        if (!self) co_return;
    }
    end(QStringLiteral("left"));
    if (_events) _events->cancel();
}

QCoro::Task<void> GuestShare::leaveAndDispose()
{
    QPointer<GuestShare> self(this);
    try {
        co_await leave();
    } catch (const std::exception &e) {
        // Leaving failed (the relay is gone, say): the session is let go all the same.
        qCWarning(qvGuestShareLog) << "leaving the share failed:" << e.what();
    }
    if (self) dispose();
}

void GuestShare::dispose()
{
    if (_disposed) return;
    _disposed = true;
    if (_pointer) _pointer->dispose();
    if (_events) _events->cancel();
    if (_session) {
        _session->dispose();
        _session->deleteLater();
    }
}

void GuestShare::requestControl() { core::share::shareGuestRequestControl(_sessionId); }

void GuestShare::releaseControl()
{
    _releasing = true;
    core::share::shareGuestReleaseControl(_sessionId);
}

void GuestShare::pointAt(std::optional<int> row, std::optional<int> col)
{
    if (!_pointer) {
        _pointer = new terminal::PointerThrottle(
            [this](std::optional<int> r, std::optional<int> c) {
                if (_stage != GuestStage::inside) return;
                try {
                    core::share::shareGuestPointer(_sessionId, guestCell(r), guestCell(c));
                } catch (const std::exception &) {
                    // A lost pointer position is not worth telling.
                }
            },
            this);
    }
    _pointer->call(row, col);
}

void GuestShare::handle(const wire::ShareGuestEvent &event)
{
    std::visit(
        [this](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, wire::ShareGuestEventWaiting>) {
                _waitingHost = QString::fromStdString(e.hostName);
                if (_stage == GuestStage::joining) _stage = GuestStage::waiting;
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventCode>) {
                _code = QString::fromStdString(e.code);
                if (_stage == GuestStage::joining) _stage = GuestStage::waiting;
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventAdmitted>) {
                if (_stage == GuestStage::joining || _stage == GuestStage::waiting) _stage = GuestStage::inside;
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventState>) {
                setState(e.state);
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventPending>) {
                _pending = QString::fromStdString(e.command);
                _rejected.reset();
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventRejected>) {
                _rejected = QString::fromStdString(e.command);
                _pending.reset();
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventConnection>) {
                _hostOnline = e.hostOnline;
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventSize>) {
                _cols = e.cols;
                _rows = e.rows;
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventCursors>) {
                _marks = e.marks;
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventRefused>) {
                end(QStringLiteral("refused"));
            } else if constexpr (std::is_same_v<E, wire::ShareGuestEventEnded>) {
                end(QString::fromStdString(e.reason));
            }
        },
        event);
    Q_EMIT changed();
}

void GuestShare::setState(const wire::ShareGuestState &next)
{
    const std::optional<wire::ShareGuestState> old = _state;
    _state = next;
    const QString noticeName = QString::fromStdString(next.typingName.empty() ? next.hostName : next.typingName);
    if (old && !old->youControl && next.youControl) {
        if (onNotice) onNotice(QStringLiteral("granted"), QString());
    } else if (old && old->youControl && !next.youControl) {
        if (!_releasing && onNotice) onNotice(QStringLiteral("taken"), noticeName);
    } else if (old && old->asked && !next.asked && !next.youControl) {
        if (onNotice) onNotice(QStringLiteral("declined"), QString::fromStdString(next.hostName));
    }
    _releasing = false;
    setHold(!next.youControl);
    if (next.youControl) _pending.reset();
}

void GuestShare::end(const QString &reason)
{
    if (_stage == GuestStage::ended) return;
    _stage = GuestStage::ended;
    if (!_endReason) _endReason = reason;
    setHold(true);
    Q_EMIT changed();
}

void GuestShare::setHold(bool hold)
{
    if (_session) _session->settings().inputBlocked = hold;
}

QString GuestShare::hostName() const
{
    if (_state && !_state->hostName.empty()) return QString::fromStdString(_state->hostName);
    return _waitingHost;
}

std::vector<terminal::ShareCursor> GuestShare::cursors() const
{
    std::vector<terminal::ShareCursor> out;
    if (!_state) return out;
    if (!_state->youControl) {
        const QString typer = QString::fromStdString(_state->typingId);
        const QString name = typer.isEmpty() ? hostName() : QString::fromStdString(_state->typingName);
        out.push_back({typer, name, std::nullopt, std::nullopt, true});
    }
    for (const auto &m : _marks) {
        if (m.guest == _state->myId) continue;
        out.push_back({QString::fromStdString(m.guest), QString::fromStdString(m.name), int(m.row), int(m.col), false});
    }
    return out;
}

bool looksLikeShareEntry(const QString &text)
{
    const QString t = text.trimmed();
    if (t.contains(QStringLiteral("/join/#v")) || t.startsWith(QStringLiteral("quorvane://join"))) return true;
    static const QRegularExpression code(QStringLiteral("^[ABCDEFGHJKMNPQRSTVWXYZ2-9]{8}$"));
    return code.match(codeOf(t)).hasMatch();
}

QString shareErrorCode(const core::Failure &failure) { return failure.code().value_or(QString()); }

QString joinRefusal(const QString &code)
{
    if (code == QLatin1String("invite_gone") || code == QLatin1String("share_gone"))
        return QStringLiteral("invite_gone");
    if (code == QLatin1String("code_gone")) return QStringLiteral("code_gone");
    if (code == QLatin1String("invalid_link")) return QStringLiteral("invalid_link");
    if (code == QLatin1String("guest_limit")) return QStringLiteral("full");
    if (code == QLatin1String("rate_limited") || code == QLatin1String("too_many_requests"))
        return QStringLiteral("slow_down");
    return QStringLiteral("error");
}

QString entryKind(const QString &text)
{
    try {
        return QString::fromStdString(core::share::shareEntryKind(text.toStdString()));
    } catch (const std::exception &) {
        return QString();
    }
}

QString shareEntryFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return QString();
    const QString text = clipboard->text().trimmed();
    if (text.isEmpty() || text.size() > kClipboardLimit) return QString();
    try {
        const std::string kind = core::share::shareEntryKind(text.toStdString());
        return kind.empty() ? QString() : text;
    } catch (const std::exception &) {
        return QString();
    }
}

} // namespace sharing
