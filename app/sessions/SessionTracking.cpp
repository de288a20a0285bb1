#include "app/sessions/SessionTracking.h"

#include "terminal/session/TerminalSession.h"

#include <QPointer>

namespace app {

std::shared_ptr<appdata::ConnectionTrack> trackSession(appdata::ConnectionHistory &history,
                                                       terminal::TerminalSession &session, appdata::ConnectionKind kind,
                                                       bool onlyWhenConnected, const QString &hostKey,
                                                       const QString &label)
{
    if (session.disposed()) return nullptr;
    auto holder = std::make_shared<std::shared_ptr<appdata::ConnectionTrack>>();
    if (!onlyWhenConnected) {
        *holder = history.begin(kind, hostKey, label);
        if (!*holder) return nullptr;
    }
    QPointer<appdata::ConnectionHistory> h(&history);
    QPointer<terminal::TerminalSession> s(&session);
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto listen = [h, s, holder, connection, kind, hostKey, label] {
        if (!s) return;
        if (s->state() == terminal::SessionState::connected && (!*holder || !(*holder)->connectedAt())) {
            if (!*holder && h) *holder = h->begin(kind, hostKey, label);
            if (*holder) (*holder)->connected();
        }
        if (s->recording() && *holder) (*holder)->recorded();
        if (s->state() == terminal::SessionState::closed) {
            QObject::disconnect(*connection);
            if (*holder) (*holder)->end(s->error());
        }
    };
    *connection = QObject::connect(&session, &terminal::TerminalSession::changed, &session, listen);
    session.hooks().onDispose.push_back([holder, connection] {
        QObject::disconnect(*connection);
        if (*holder) (*holder)->end();
    });
    if (session.state() != terminal::SessionState::connecting) listen();
    return *holder;
}

} // namespace app
