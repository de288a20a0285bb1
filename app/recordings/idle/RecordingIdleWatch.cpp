#include "app/recordings/idle/RecordingIdleWatch.h"

#include "app/diagnostics/service/LocalNotify.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/ModalHost.h"
#include "app/recordings/service/RecordingService.h"
#include "app/sessions/SessionClock.h"
#include "core_api/ShownText.h"
#include "l10n/TextTable.h"
#include "terminal/session/TerminalSession.h"

#include <QDebug>
#include <QGuiApplication>

namespace recordings {

namespace {

QString idleText(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        {"title", "Recording still on", "Grabación aún activa", "Enregistrement toujours actif",
         "Registrazione ancora attiva"},
        {"before", "The recording of ", "La grabación de ", "L'enregistrement de ", "La registrazione di "},
        {"after", " is still on. Continue?", " sigue activa. ¿Continuar?", " est toujours actif. Continuer ?",
         " è ancora attiva. Continuare?"},
        {"body", "A recording is still on. Continue?", "Una grabación sigue activa. ¿Continuar?",
         "Un enregistrement est toujours actif. Continuer ?", "Una registrazione è ancora attiva. Continuare?"},
        {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
        {"continue", "Continue", "Continuar", "Continuer", "Continua"},
    };
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key));
}

bool shownNotice(const QString &id)
{
    const auto &shown = diagnostics::LocalNotify::shown().value();
    return std::any_of(shown.begin(), shown.end(), [&](const diagnostics::AppNotice &n) { return n.id == id; });
}

} // namespace

RecordingIdleWatch::RecordingIdleWatch(RecordingService &service, Clock clock, Hooks hooks, QObject *parent)
    : QObject(parent), _service(&service), _clock(std::move(clock)), _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("recording-idle-watch"));
    connect(&service, &RecordingService::changed, this, &RecordingIdleWatch::sync);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && !_watches.empty()) back();
        });
    }
    sync();
}

RecordingIdleWatch::~RecordingIdleWatch()
{
    // The clock is the controller's, which may be going too: timers still due find no watch
    // (they hold a guard of this), so none is cancelled here.
    for (auto &[session, watch] : _watches) {
        disconnect(watch.onInput);
        settle(watch);
    }
    _watches.clear();
}

QString RecordingIdleWatch::noticeId(const terminal::TerminalSession &session)
{
    return QStringLiteral("recording-idle:") + QString::number(session.id());
}

RecordingIdleWatch::Watch *RecordingIdleWatch::find(const terminal::TerminalSession *session)
{
    const auto it = _watches.find(const_cast<terminal::TerminalSession *>(session));
    return it == _watches.end() ? nullptr : &it->second;
}

bool RecordingIdleWatch::asked(const terminal::TerminalSession *session) const
{
    const auto it = _watches.find(const_cast<terminal::TerminalSession *>(session));
    return it != _watches.end() && it->second.askedAt.has_value();
}

bool RecordingIdleWatch::watching(const terminal::TerminalSession *session) const
{
    return _watches.count(const_cast<terminal::TerminalSession *>(session)) > 0;
}

void RecordingIdleWatch::sync()
{
    if (!_service) return;
    const auto live = _service->live();
    const auto isLive = [&](terminal::TerminalSession *s) {
        return std::any_of(live.begin(), live.end(), [&](const auto &l) { return l.first == s; });
    };
    for (auto it = _watches.begin(); it != _watches.end();) {
        if (isLive(it->first) && it->second.session) {
            ++it;
            continue;
        }
        if (it->second.timer) _clock().cancel(it->second.timer);
        disconnect(it->second.onInput);
        settle(it->second);
        it = _watches.erase(it);
    }
    for (const auto &[session, title] : live) {
        if (_watches.count(session)) continue;
        Watch &watch = _watches[session];
        watch.session = session;
        watch.title = title;
        watch.since = _clock().nowMs();
        watch.asked = std::make_unique<AskedFlag>();
        watch.onInput = connect(session, &terminal::TerminalSession::inputsChanged, this,
                                [this, session](int) { typed(session); });
        arm(watch);
    }
}

void RecordingIdleWatch::typed(terminal::TerminalSession *session)
{
    Watch *watch = find(session);
    if (!watch) return;
    // Typing costs a time stamp; the timer reads it when it fires.
    watch->since = _clock().nowMs();
    if (watch->askedAt) {
        settle(*watch);
        arm(*watch);
    }
}

void RecordingIdleWatch::arm(Watch &watch)
{
    if (watch.timer) _clock().cancel(watch.timer);
    const int64_t base = watch.askedAt ? *watch.askedAt : watch.since;
    const int64_t wait = std::max<int64_t>(0, base + kIdleMs - _clock().nowMs());
    QPointer<terminal::TerminalSession> session = watch.session;
    QPointer<RecordingIdleWatch> self(this);
    terminal::TerminalSession *key = session.data();
    watch.timer = _clock().start(wait, [self, key] {
        if (self) self->tick(key);
    });
}

void RecordingIdleWatch::tick(terminal::TerminalSession *session)
{
    Watch *watch = find(session);
    if (!watch) return; // removed meanwhile
    watch->timer = 0;
    const int64_t now = _clock().nowMs();
    if (!watch->askedAt) {
        const int64_t idle = now - watch->since;
        if (idle >= kStopMs) stopIdle(watch->session);
        else if (idle < kIdleMs) arm(*watch);
        else ask(*watch, watch->since + kIdleMs);
        return;
    }
    if (now - *watch->askedAt < kIdleMs) arm(*watch);
    else stopIdle(watch->session);
}

void RecordingIdleWatch::ask(Watch &watch, int64_t askedAt)
{
    watch.askedAt = askedAt;
    watch.asked->set(true);
    arm(watch);
    if (!watch.session) return;
    if (_hooks.onScreen && !_hooks.onScreen()) {
        const QString language = _hooks.language ? _hooks.language() : QStringLiteral("en");
        diagnostics::AppNotice notice;
        notice.id = noticeId(*watch.session);
        notice.title = idleText(language, "title");
        notice.body = idleText(language, "body");
        diagnostics::LocalNotify::show(notice);
    }
    QWidget *context = _hooks.window ? _hooks.window() : nullptr;
    if (context) popup(watch.session, context);
}

void RecordingIdleWatch::settle(Watch &watch)
{
    const bool wasAsked = watch.askedAt.has_value();
    watch.askedAt.reset();
    if (watch.asked) watch.asked->set(false);
    if (!watch.session) return;
    const QString id = noticeId(*watch.session);
    if (wasAsked || shownNotice(id)) diagnostics::LocalNotify::clear(id);
}

void RecordingIdleWatch::keepGoing(terminal::TerminalSession *session)
{
    Watch *watch = find(session);
    if (!watch) return;
    settle(*watch);
    watch->since = _clock().nowMs();
    arm(*watch);
}

QCoro::Task<void> RecordingIdleWatch::stopNow(terminal::TerminalSession *session)
{
    QPointer<terminal::TerminalSession> guard(session);
    if (Watch *watch = find(session)) settle(*watch);
    QPointer<RecordingService> service = _service;
    if (!service || !guard) co_return;
    co_await service->stop(session);
}

QCoro::Task<void> RecordingIdleWatch::stopIdle(QPointer<terminal::TerminalSession> session)
{
    if (Watch *watch = find(session.data())) settle(*watch);
    QPointer<RecordingService> service = _service;
    if (!service || !session) co_return;
    terminal::TerminalSession *target = session.data();
    const bool idle = true;
    try {
        co_await service->stop(target, idle);
    } catch (const std::exception &e) {
        qDebug() << "Idle recording not stopped:" << e.what();
    }
}

void RecordingIdleWatch::back()
{
    std::vector<terminal::TerminalSession *> sessions;
    for (const auto &[session, watch] : _watches) sessions.push_back(session);
    for (terminal::TerminalSession *session : sessions) {
        Watch *watch = find(session);
        if (!watch) continue;
        if (!watch->askedAt && watch->session && shownNotice(noticeId(*watch->session)))
            diagnostics::LocalNotify::clear(noticeId(*watch->session));
        if (watch->timer) {
            _clock().cancel(watch->timer);
            watch->timer = 0;
        }
        tick(session);
    }
}

QCoro::Task<void> RecordingIdleWatch::popup(QPointer<terminal::TerminalSession> session, QWidget *context)
{
    Watch *watch = find(session.data());
    if (!watch || !context) co_return;
    QPointer<RecordingIdleWatch> self(this);
    AskedFlag *flag = watch->asked.get();
    const QString title = core::shownFromServer(watch->title);
    // The app's language: nothing sets a widget's locale, which is the system's.
    const QString language = _hooks.language ? _hooks.language() : QStringLiteral("en");
    const std::optional<bool> answer = co_await askRecordingIdle(context, flag, title, language);
    if (!self || !answer || !session) co_return;
    Watch *now = find(session.data());
    if (!now || !now->askedAt) co_return; // settled another way meanwhile
    if (*answer) {
        keepGoing(session.data());
    } else {
        terminal::TerminalSession *target = session.data();
        try {
            co_await stopNow(target);
        } catch (const std::exception &e) {
            qDebug() << "Recording not stopped:" << e.what();
        }
    }
}

QCoro::Task<std::optional<bool>> askRecordingIdle(QWidget *context, AskedFlag *asked, QString title, QString language)
{
    if (!context || !asked || !asked->value()) co_return std::nullopt;
    auto *stop = new kit::FlatButton(idleText(language, "stop"), nullptr);
    stop->setObjectName(QStringLiteral("recording-idle-stop"));
    stop->setOnPressed([stop] { kit::closeDialogWith(stop, false); });
    auto *go = new kit::PrimaryButton(idleText(language, "continue"), nullptr);
    go->setObjectName(QStringLiteral("recording-idle-continue"));
    go->setOnPressed([go] { kit::closeDialogWith(go, true); });
    const QString text = idleText(language, "before") + title + idleText(language, "after");
    auto *card = new kit::DialogCard(idleText(language, "title"), kit::dialogMessage(text, 420), {stop, go});
    card->setObjectName(QStringLiteral("recording-idle-dialog"));
    // The question settled elsewhere (input, a stop from the menu) closes the dialog unanswered.
    QPointer<kit::DialogCard> guard(card);
    QObject::connect(asked, &AskedFlag::changed, card, [guard](bool value) {
        if (!value && guard) kit::closeDialogWith(guard, QVariant());
    });
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    options.onEnter = [] { return QVariant(true); };
    const std::optional<QVariant> result = co_await kit::openDialog(context, card, options);
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

} // namespace recordings
