#include "app/sessions/ReconnectStatus.h"

#include "app/kit/KitTexts.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/service/AlertTexts.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace app {

namespace {

// clang-format off
constexpr l10n::TextRow reconnectRows[] = {
    {"hostKey", "The server's key is not the one you trusted. Press Reconnect to see it and decide.", "La clave del servidor no es la que aceptaste. Pulsa Reconectar para verla y decidir.", "La clé du serveur n’est pas celle que vous avez acceptée. Appuyez sur Reconnecter pour la voir et décider.", "La chiave del server non è quella di cui ti sei fidato. Premi Riconnetti per vederla e decidere."},
    {"login", "This server asks you to sign in. Press Reconnect to do it.", "Este servidor pide que inicies sesión. Pulsa Reconectar para hacerlo.", "Ce serveur vous demande de vous connecter. Appuyez sur Reconnecter pour le faire.", "Questo server ti chiede di accedere. Premi Riconnetti per farlo."},
    {"gaveUp", "Could not reconnect. Check the network and try again.", "No se pudo volver a conectar. Revisa la red e inténtalo de nuevo.", "Reconnexion impossible. Vérifiez le réseau et réessayez.", "Impossibile riconnettersi. Controlla la rete e riprova."},
    l10n::rowOf("reconnecting", l10n::shared::reconnecting),
    {"waiting", "Trying again in {n} s. Nothing you type is sent.", "Nuevo intento en {n} s. No se envía nada de lo que escribes.", "Nouvel essai dans {n} s. Rien de ce que vous tapez n’est envoyé.", "Nuovo tentativo tra {n} s. Niente di ciò che scrivi viene inviato."},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivato"},
    {"seconds", "{n} s", "{n} s", "{n} s", "{n} s"},
    l10n::rowOf("fromGroup", l10n::shared::fromGroup),
    l10n::rowOf("defaultOff", l10n::shared::keepDefaultOff),
    l10n::rowOf("defaultSeconds", l10n::shared::keepDefaultSeconds),
};
// clang-format on

const l10n::TextTable &reconnectTexts()
{
    static const l10n::TextTable table(reconnectRows);
    return table;
}

QString said(const QString &language, const char *key, const QString &name = {}, const QString &value = {})
{
    const QString code = l10n::TextTable::languageOfTag(language);
    if (name.isEmpty()) return reconnectTexts().text(code, QLatin1String(key));
    return reconnectTexts().text(code, QLatin1String(key), {{name, value}});
}

} // namespace

QString reconnectStatusText(const Reconnection &r, int64_t nowMs, const QString &language)
{
    if (r.stop) {
        switch (*r.stop) {
        case ReconnectStop::hostKey:
            return said(language, "hostKey");
        case ReconnectStop::login:
            return said(language, "login");
        case ReconnectStop::sessionGone:
            return AlertTexts(language).t(QStringLiteral("sessionGone"));
        }
        return QString();
    }
    if (r.gaveUp) return said(language, "gaveUp");
    if (r.attempting || !r.nextAtMs) return said(language, "reconnecting");
    return said(language, "waiting", QStringLiteral("n"), QString::number(r.secondsLeft(nowMs)));
}

QString keepaliveChoiceName(const QString &language, std::optional<int> own, std::optional<int> inherited, int fallback)
{
    const auto label = [&language](int value) {
        return value == 0 ? said(language, "off")
                          : said(language, "seconds", QStringLiteral("n"), QString::number(value));
    };
    if (!own && inherited) return said(language, "fromGroup", QStringLiteral("value"), label(*inherited));
    if (own) return label(*own);
    if (fallback < 1) return said(language, "defaultOff");
    return said(language, "defaultSeconds", QStringLiteral("n"), QString::number(fallback));
}

ReconnectStatus::ReconnectStatus(std::weak_ptr<TerminalPane> pane, std::shared_ptr<SessionClock> clock, QWidget *parent)
    : QLabel(parent), _pane(std::move(pane)), _clock(std::move(clock))
{
    setObjectName(QStringLiteral("reconnect-status"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    _tick.setInterval(1000);
    connect(&_tick, &QTimer::timeout, this, &ReconnectStatus::refresh);
    refresh();
}

void ReconnectStatus::refresh()
{
    const auto pane = _pane.lock();
    const Reconnection *r = pane ? pane->reconnection.get() : nullptr;
    setText(r ? reconnectStatusText(*r, _clock->nowMs(), kit::textLanguageOf(this)) : QString());
    // Ticks only while there is a countdown to move.
    if (r && r->running()) {
        if (!_tick.isActive()) _tick.start();
    } else {
        _tick.stop();
    }
}

} // namespace app
