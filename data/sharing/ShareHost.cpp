#include "data/sharing/ShareHost.h"

#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/TypedLine.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/PointerThrottle.h"

#include "core_api/modules/Share.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

Q_LOGGING_CATEGORY(qvShareHostLog, "quorvane.share.host")

namespace sharing {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEsc = 27;
constexpr int kStartWaitMs = 120000;

std::map<uint64_t, std::shared_ptr<ShareHost>> &hostRegistry()
{
    static std::map<uint64_t, std::shared_ptr<ShareHost>> hosts;
    return hosts;
}

bool stopsTheScan(char byte)
{
    return byte == kCr || byte == kLf || byte == 15 || byte == 17 || byte == 22 || byte == 24 || byte == kEsc;
}

bool sameLine(const std::optional<wire::InputLine> &a, const std::optional<wire::InputLine> &b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->text == b->text && a->exact == b->exact);
}

std::optional<uint16_t> cellNumber(std::optional<int> value)
{
    if (!value || *value < 0) return std::nullopt;
    return static_cast<uint16_t>(std::min(*value, 65535));
}

QString hostWarningLine(const wire::Warning &warning)
{
    QString line = QString::fromStdString(warning.title);
    if (!warning.detail.empty()) line += QStringLiteral(". ") + QString::fromStdString(warning.detail);
    return line;
}

terminal::TypedLine typedOf(const wire::InputLine &line, uint64_t sessionId)
{
    return terminal::TypedLine::of({QString::fromStdString(line.text), line.exact}, sessionId);
}

QCoro::Task<void> pauseFor(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

ShareHost::StartStream &startStream()
{
    static ShareHost::StartStream start;
    return start;
}

} // namespace

void ShareHost::setStartStream(StartStream start) { startStream() = std::move(start); }

ShareChanges &ShareChanges::instance()
{
    static ShareChanges changes;
    return changes;
}

void ShareChanges::bump()
{
    ++_value;
    Q_EMIT changed(_value);
}

ShareHost::ShareHost(terminal::TerminalSession *session, QString name, bool production)
    : _session(session), _sessionId(session ? session->id() : 0), _name(std::move(name)), _production(production),
      _confirmCommands(production)
{ }

ShareHost::~ShareHost()
{
    if (_events) _events->cancel();
}

terminal::TerminalSession *ShareHost::session() const { return _session.data(); }

std::shared_ptr<ShareHost> ShareHost::of(const terminal::TerminalSession *session)
{
    return session ? ofId(session->id()) : nullptr;
}

std::shared_ptr<ShareHost> ShareHost::ofId(uint64_t sessionId)
{
    auto &hosts = hostRegistry();
    const auto it = hosts.find(sessionId);
    return it == hosts.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ShareHost>> ShareHost::liveShares()
{
    std::vector<std::shared_ptr<ShareHost>> out;
    for (const auto &[id, host] : hostRegistry())
        if (host->live()) out.push_back(host);
    return out;
}

QCoro::Task<std::shared_ptr<ShareHost>> ShareHost::start(terminal::TerminalSession *session, QString name,
                                                         bool production)
{
    if (!session) {
        std::shared_ptr<ShareHost> none;
        co_return none;
    }
    if (auto running = ofId(session->id()); running && running->live()) co_return running;
    auto host = std::make_shared<ShareHost>(session, std::move(name), production);
    hostRegistry()[session->id()] = host;
    host->_recording = session->recording();
    std::weak_ptr<ShareHost> weak = host;
    try {
        if (startStream()) host->_events = startStream()(*host);
        else
            host->_events = core::share::shareHostStart(session->id(), host->_name.toStdString(), host->_production,
                                                        host->_confirmCommands, session->recording(), host->_hidden,
                                                        host->_guestsCopy);
        host->_events->listen(
            host.get(),
            [weak](const wire::ShareHostEvent &event) {
                auto self = weak.lock();
                if (!self) return;
                self->handle(event);
                if (std::holds_alternative<wire::ShareHostEventStarted>(event)) self->settle();
            },
            [weak](std::exception_ptr error) {
                auto self = weak.lock();
                if (!self) return;
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    self->_error = core::Failure::of(e);
                }
                self->finish(QStringLiteral("error"));
                self->settle();
            },
            [weak] {
                if (auto self = weak.lock()) self->settle();
            });
    } catch (const std::exception &e) {
        host->_error = core::Failure::of(e);
        host->finish(QStringLiteral("error"));
        host->settle();
    }
    if (host->_live) {
        host->_sessionWatch = connect(session, &terminal::TerminalSession::changed, host.get(),
                                      [raw = host.get()] { raw->sessionChanged(); });
        session->hooks().onDispose.push_back([weak] {
            if (auto self = weak.lock()) self->stop(QStringLiteral("session_closed"));
        });
    }
    ShareHost *raw = host.get();
    const std::chrono::milliseconds wait(kStartWaitMs);
    if (!raw->_started) co_await qCoro(raw, &ShareHost::startSettled, wait);
    co_return host;
}

QCoro::Task<void> ShareHost::stopAll(QString reason)
{
    const auto shares = liveShares();
    for (const auto &host : shares) co_await host->stop(reason);
}

QCoro::Task<void> ShareHost::stop(QString reason)
{
    if (!_live) co_return;
    QPointer<ShareHost> self(this);
    const uint64_t id = _sessionId;
    auto events = _events;
    finish(reason);
    const std::string why = reason.toStdString();
    try {
        co_await core::share::shareHostStop(id, why);
    } catch (const std::exception &e) {
        qCDebug(qvShareHostLog) << "stopping a share failed:" << e.what();
    }
    if (events) events->cancel();
}

void ShareHost::takeBack()
{
    const uint64_t id = _sessionId;
    apply([id] { return core::share::shareHostTakeBack(id); });
}

void ShareHost::act(GuestAction action, const QString &guestId)
{
    const uint64_t id = _sessionId;
    const std::string guest = guestId.toStdString();
    apply([id, guest, action] {
        switch (action) {
        case GuestAction::admit:
            return core::share::shareHostAdmit(id, guest);
        case GuestAction::turnAway:
            return core::share::shareHostRefuse(id, guest);
        case GuestAction::grant:
            return core::share::shareHostGrant(id, guest);
        case GuestAction::remove:
            return core::share::shareHostRemove(id, guest);
        case GuestAction::decline:
            break;
        }
        return core::share::shareHostDecline(id, guest);
    });
}

void ShareHost::apply(const std::function<std::vector<wire::ShareGuest>()> &call)
{
    try {
        auto list = call();
        setGuests(std::move(list));
        _error.reset();
    } catch (const std::exception &e) {
        _error = core::Failure::of(e);
    }
    notify();
}

QCoro::Task<QString> ShareHost::newLink()
{
    QPointer<ShareHost> self(this);
    const uint64_t id = _sessionId;
    const wire::ShareInvite invite = co_await core::share::shareHostInvite(id);
    const QString link = QString::fromStdString(invite.link);
    if (!self) co_return link;
    _link = link;
    _code = QString::fromStdString(invite.code);
    notify();
    co_return link;
}

void ShareHost::setConfirmCommands(bool value)
{
    _confirmCommands = value;
    pushSettings();
    notify();
}

void ShareHost::setHidden(bool value)
{
    _hidden = value;
    pushSettings();
    notify();
}

void ShareHost::setGuestsCopy(bool value)
{
    _guestsCopy = value;
    pushSettings();
    notify();
}

void ShareHost::pointAt(std::optional<int> row, std::optional<int> col)
{
    if (!_pointer) {
        _pointer = new terminal::PointerThrottle(
            [this](std::optional<int> r, std::optional<int> c) {
                if (!_live) return;
                try {
                    core::share::shareHostPointer(_sessionId, cellNumber(r), cellNumber(c));
                } catch (const std::exception &) {
                    // A lost pointer position is not worth telling.
                }
            },
            this);
    }
    _pointer->call(row, col);
}

void ShareHost::pushSettings()
{
    if (!_live) return;
    const bool recording = _session ? _session->recording() : _recording;
    try {
        core::share::shareHostSettings(_sessionId, _confirmCommands, _production, recording, _hidden, _guestsCopy);
    } catch (const std::exception &e) {
        qCDebug(qvShareHostLog) << "share options not pushed:" << e.what();
    }
}

void ShareHost::sessionChanged()
{
    if (!_live || !_session) return;
    if (_session->recording() == _recording) return;
    _recording = _session->recording();
    pushSettings();
}

void ShareHost::handle(const wire::ShareHostEvent &event)
{
    // Ending may drop the registry's hold on this share: keep it until the listeners heard.
    const std::shared_ptr<ShareHost> keep = ofId(_sessionId);
    std::visit(
        [this](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, wire::ShareHostEventStarted>) {
                _link = QString::fromStdString(e.link);
                _code = QString::fromStdString(e.code);
                _maxGuests = static_cast<int>(e.maxGuests);
                _online = true;
                if (_session) _recording = _session->recording();
            } else if constexpr (std::is_same_v<E, wire::ShareHostEventConnection>) {
                _online = e.online;
            } else if constexpr (std::is_same_v<E, wire::ShareHostEventControlRequested>) {
                const QString id = QString::fromStdString(e.guest);
                for (const auto &g : _guests) {
                    if (QString::fromStdString(g.id) != id) continue;
                    if (onGuest) onGuest(g, false);
                    break;
                }
            } else if constexpr (std::is_same_v<E, wire::ShareHostEventInput>) {
                _queue.emplace_back(
                    QString::fromStdString(e.guest),
                    QByteArray(reinterpret_cast<const char *>(e.bytes.data()), static_cast<qsizetype>(e.bytes.size())));
                drain();
            } else if constexpr (std::is_same_v<E, wire::ShareHostEventGuests>) {
                setGuests(e.guests);
                for (const auto &g : _guests) {
                    if (g.admitted || !g.knockCode) continue;
                    const QString id = QString::fromStdString(g.id);
                    if (!_prompted.insert(id).second) continue;
                    if (onGuest) onGuest(g, true);
                }
            } else if constexpr (std::is_same_v<E, wire::ShareHostEventCursors>) {
                _marks = e.marks;
            } else if constexpr (std::is_same_v<E, wire::ShareHostEventEnded>) {
                finish(QString::fromStdString(e.reason));
            }
        },
        event);
    notify();
}

void ShareHost::setGuests(std::vector<wire::ShareGuest> list)
{
    const auto before = typing();
    _guests = std::move(list);
    const auto now = typing();
    if (!now || !before || now->id != before->id) _inPaste = false;
    if (_session) _session->settings().inputBlocked = _live && now.has_value();
    if (!now) _queue.clear();
}

void ShareHost::finish(const QString &reason)
{
    if (!_live) return;
    _live = false;
    _stopReason = reason;
    if (_session) _session->settings().inputBlocked = false;
    disconnect(_sessionWatch);
    _queue.clear();
    _inPaste = false;
    if (_pointer) _pointer->dispose();
    _marks.clear();
    auto &hosts = hostRegistry();
    if (const auto it = hosts.find(_sessionId); it != hosts.end() && it->second.get() == this) {
        // Released on the next turn of the loop: this may be the registry's last hold.
        std::shared_ptr<ShareHost> last = std::move(it->second);
        hosts.erase(it);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [last] {}, Qt::QueuedConnection);
    }
    ShareChanges::instance().bump();
    notify();
}

void ShareHost::notify() { Q_EMIT changed(); }

void ShareHost::settle()
{
    if (_started) return;
    _started = true;
    Q_EMIT startSettled();
}

std::vector<wire::ShareGuest> ShareHost::inside() const
{
    std::vector<wire::ShareGuest> out;
    for (const auto &g : _guests)
        if (g.admitted) out.push_back(g);
    return out;
}

std::vector<wire::ShareGuest> ShareHost::knocking() const
{
    std::vector<wire::ShareGuest> out;
    for (const auto &g : _guests)
        if (!g.admitted && g.knockCode) out.push_back(g);
    return out;
}

std::vector<wire::ShareGuest> ShareHost::asking() const
{
    std::vector<wire::ShareGuest> out;
    for (const auto &g : _guests)
        if (g.admitted && g.asks) out.push_back(g);
    return out;
}

std::optional<wire::ShareGuest> ShareHost::typing() const
{
    for (const auto &g : _guests)
        if (g.typing) return g;
    return std::nullopt;
}

int ShareHost::watchingNow() const
{
    int n = 0;
    for (const auto &g : _guests)
        if (g.admitted && g.online) ++n;
    return n;
}

std::vector<terminal::ShareCursor> ShareHost::cursors() const
{
    std::vector<terminal::ShareCursor> out;
    if (const auto typer = typing())
        out.push_back(
            {QString::fromStdString(typer->id), QString::fromStdString(typer->name), std::nullopt, std::nullopt, true});
    for (const auto &m : _marks) {
        if (m.guest.empty()) continue;
        out.push_back({QString::fromStdString(m.guest), QString::fromStdString(m.name), int(m.row), int(m.col), false});
    }
    return out;
}

bool ShareHost::holdsControl(const QString &guestId) const
{
    const auto typer = typing();
    return typer && QString::fromStdString(typer->id) == guestId;
}

QString ShareHost::guestName(const QString &guestId) const
{
    for (const auto &g : _guests)
        if (QString::fromStdString(g.id) == guestId) return QString::fromStdString(g.name);
    return QString();
}

void ShareHost::write(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !_session) return;
    // The session's silent write counts the input and bypasses the hold that keeps the host out.
    _session->writeSilently(bytes);
}

bool ShareHost::movesOnly(const QByteArray &bytes, qsizetype at)
{
    static const char *const harmless[] = {"[A", "[B", "[C", "[D", "[H", "[F", "OA",
                                           "OB", "OC", "OD", "OH", "OF", "[3~"};
    const QByteArray after = bytes.mid(at + 1);
    for (const char *seq : harmless)
        if (after.startsWith(seq)) return true;
    const bool bracketed = _session && (_session->renderer().modes() & terminal::mode::bracketedPaste);
    if (!bracketed || bytes.size() - at < 6) return false;
    const QByteArray five = after.left(5);
    if (!_inPaste && five == "[200~") {
        _inPaste = true;
        return true;
    }
    if (_inPaste && five == "[201~") {
        _inPaste = false;
        return true;
    }
    return false;
}

QCoro::Task<void> ShareHost::drain()
{
    if (_draining) co_return;
    _draining = true;
    QPointer<ShareHost> self(this);
    struct Clear {
        QPointer<ShareHost> host;
        ~Clear()
        {
            if (host) host->_draining = false;
        }
    } clear{self};
    while (self && !_queue.empty() && _live) {
        const QString guest = _queue.front().first;
        const QByteArray bytes = _queue.front().second;
        _queue.pop_front();
        if (!holdsControl(guest)) continue;
        if (!_confirmCommands && !_production) {
            write(bytes);
            continue;
        }
        qsizetype mark = 0;
        bool dropped = false;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char byte = bytes.at(i);
            if (!stopsTheScan(byte)) continue;
            if (byte == kEsc && movesOnly(bytes, i)) continue;
            write(bytes.mid(mark, i - mark));
            const bool inPaste = _inPaste;
            const Key key = co_await mayRunLine(guest, byte, inPaste);
            if (!self) co_return;
            const bool stillTyping = _live && holdsControl(guest);
            if (key == Key::skip && stillTyping) {
                mark = i + 1;
                continue;
            }
            if (key == Key::refused) {
                // Ctrl-E first: text right of a cursor the guest moved left would stay otherwise.
                write(QByteArray("\x05\x15", 2));
                std::erase_if(_queue, [&guest](const auto &entry) { return entry.first == guest; });
                dropped = true;
                const bool erased = co_await lineErased(guest);
                if (!self) co_return;
                if (!erased && _live && holdsControl(guest)) {
                    _lineKeptBy = guestName(guest);
                    takeBack();
                }
                break;
            }
            if (!stillTyping) {
                dropped = true;
                break;
            }
            write(QByteArray(1, byte));
            mark = i + 1;
        }
        if (!dropped) write(bytes.mid(mark));
    }
}

QCoro::Task<ShareHost::Key> ShareHost::mayRunLine(QString guestId, char stop, bool inPaste)
{
    QPointer<ShareHost> self(this);
    const bool lineBreak = stop == kCr || stop == kLf;
    if (inPaste && lineBreak) co_return readLine() ? Key::skip : Key::send;
    const std::optional<wire::InputLine> settled = co_await settledLine();
    if (!self) co_return Key::refused;
    GuestCommand command;
    command.name = guestName(guestId);
    std::optional<QString> risk;
    if (settled) {
        if (!lineBreak) co_return Key::skip;
        const auto typed = typedOf(*settled, _sessionId);
        if (typed.command.isEmpty()) co_return Key::send;
        command.line = typed.text;
        if (_production) risk = riskOf(typed.text, typed.exact);
    } else {
        // No prompt line is known (an editor's command line, a REPL, a nested shell): a Return
        // may still run something, so it is judged by the row the cursor is on.
        if (!lineBreak) co_return Key::send;
        const QString row = cursorRow();
        if (terminal::TypedLine::withoutPrompt(row).isEmpty()) co_return Key::send;
        command.line = row;
        command.unknownPrompt = true;
        if (_production) risk = riskOf(row, false);
    }
    if (!_confirmCommands && !risk) co_return Key::send;
    if (!onCommand) co_return Key::refused;
    const std::string guest = guestId.toStdString();
    const std::string line = command.line.toStdString();
    try {
        core::share::shareHostPending(_sessionId, guest, line, false);
    } catch (const std::exception &) {
        // The guest's notice is a courtesy; the host's question matters.
    }
    command.risk = risk;
    const OnCommand ask = onCommand;
    const bool yes = co_await ask(command);
    if (!self) co_return Key::refused;
    if (yes) co_return Key::send;
    try {
        core::share::shareHostPending(_sessionId, guest, line, true);
    } catch (const std::exception &) { }
    co_return Key::refused;
}

QCoro::Task<bool> ShareHost::lineErased(QString guestId)
{
    Q_UNUSED(guestId);
    QPointer<ShareHost> self(this);
    const std::optional<wire::InputLine> line = co_await settledLine();
    if (!self || !line) co_return false;
    const auto typed = typedOf(*line, _sessionId);
    co_return typed.command.isEmpty();
}

QCoro::Task<std::optional<wire::InputLine>> ShareHost::settledLine()
{
    QPointer<ShareHost> self(this);
    std::optional<wire::InputLine> previous = readLine();
    for (int wait = 1; wait <= settleTries; ++wait) {
        co_await pauseFor(settleIntervalMs);
        if (!self) co_return std::nullopt;
        std::optional<wire::InputLine> now = readLine();
        if (wait > 1 && sameLine(now, previous)) co_return now;
        previous = std::move(now);
    }
    std::optional<wire::InputLine> last = previous;
    co_return last;
}

std::optional<wire::InputLine> ShareHost::readLine() const
{
    if (!_session) return std::nullopt;
    try {
        auto line = _session->core().inputLine(_sessionId);
        // A line that spans rows is the output of a program the shell started without marking it
        // (a REPL, an editor): no prompt line is known then.
        if (!line || line->text.find('\n') != std::string::npos) return std::nullopt;
        // Nor is it when the row under the cursor shows other text, short of a line that wraps.
        const QString text = QString::fromStdString(line->text).trimmed();
        const QString row = cursorRow();
        if (!row.isEmpty() && text.size() < _session->cols() && !row.endsWith(text)) return std::nullopt;
        return line;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString ShareHost::cursorRow() const
{
    if (!_session) return QString();
    const auto &r = _session->renderer();
    return r.rowText(r.cursorRow()).trimmed();
}

std::optional<QString> ShareHost::riskOf(const QString &text, bool exact) const
{
    if (!_session) return std::nullopt;
    const terminal::TypedLine line = typedOf(wire::InputLine{text.toStdString(), exact}, _sessionId);
    auto *session = _session.data();
    return line.risk([session](uint64_t id, const QString &command) -> std::optional<QString> {
        try {
            if (auto w = session->core().checkCommandFor(id, command.toStdString())) return hostWarningLine(*w);
        } catch (const std::exception &) { }
        return std::nullopt;
    });
}

} // namespace sharing
