#include "app/workspace/views/ClosedBannerState.h"

#include "app/sessions/Tabs.h"
#include "app/sessions/service/AlertTexts.h"
#include "core_api/ShownText.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/session/TerminalSession.h"

namespace workspace {

namespace {

// clang-format off
constexpr l10n::TextRow bannerRows[] = {
    l10n::rowOf("lost", l10n::shared::lost),
    l10n::rowOf("closed", l10n::shared::closed),
    l10n::rowOf("failed", l10n::shared::failed),
    {"failedWith", "Connection failed: {error}", "Conexión fallida: {error}", "Échec de la connexion : {error}", "Connessione fallita: {error}"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"tryNow", "Try now", "Intentar ahora", "Réessayer maintenant", "Riprova ora"},
    {"editServer", "Edit server", "Editar servidor", "Modifier le serveur", "Modifica server"},
    {"reconnect", "Reconnect", "Reconectar", "Reconnecter", "Riconnetti"},
};
// clang-format on

const l10n::TextTable &bannerTexts()
{
    static const l10n::TextTable texts(bannerRows);
    return texts;
}

} // namespace

bool closedBannerShown(const app::TerminalPane &pane)
{
    const terminal::TerminalSession &session = pane.session();
    if (session.state() != terminal::SessionState::closed) return false;
    return !(session.error() && !session.lost() && !pane.reconnection);
}

QString cleanSessionError(const QString &error) { return core::shownFromServer(error).trimmed(); }

ClosedBannerState closedBannerState(const app::TerminalPane &pane, bool savedHost, BannerForm form,
                                    const QString &language)
{
    const QString lang = l10n::TextTable::language(language);
    const auto t = [&lang](const char *key, l10n::TextTable::Pairs values = {}) {
        return bannerTexts().text(lang, QLatin1String(key), values);
    };
    const app::AlertTexts alerts(lang);
    const terminal::TerminalSession &session = pane.session();
    const app::Reconnection *r = pane.reconnection.get();
    const bool lost = session.lost();
    const bool gone = r && r->stop == app::ReconnectStop::sessionGone;
    const bool retrying = r && !r->gaveUp && !r->stop;
    const bool hasError = session.error().has_value();

    ClosedBannerState out;
    out.lost = lost;
    out.failed = hasError && !lost;
    if (lost) {
        out.title = !pane.hasTmuxLink || gone ? t("lost") : alerts.t(QStringLiteral("keptLost"));
    } else if (!hasError) {
        out.title = t("closed");
    } else {
        out.title = form == BannerForm::phone
            ? t("failed")
            : t("failedWith", {{QStringLiteral("error"), cleanSessionError(*session.error())}});
    }
    if (form == BannerForm::phone) {
        out.statusLine = r != nullptr;
        if (!r && hasError && !lost) out.errorLine = cleanSessionError(*session.error());
    } else {
        out.statusLine = lost && r;
    }

    if (gone) {
        out.buttons.push_back({BannerAction::close, QStringLiteral("banner-close"), t("close")});
        out.buttons.push_back({BannerAction::newSession, QStringLiteral("banner-new-session"),
                               alerts.t(QStringLiteral("newSession")), true});
    } else if (retrying) {
        out.buttons.push_back({BannerAction::stopRetrying, QStringLiteral("banner-retry-stop"), t("stop")});
        out.buttons.push_back({BannerAction::retryNow, QStringLiteral("banner-retry-now"), t("tryNow"), true});
    } else {
        out.buttons.push_back({BannerAction::close, QStringLiteral("banner-close"), t("close")});
        if (hasError && savedHost && pane.host())
            out.buttons.push_back({BannerAction::editServer, QStringLiteral("banner-edit"), t("editServer")});
        out.buttons.push_back({BannerAction::reconnect, QStringLiteral("banner-reconnect"), t("reconnect"), true});
    }
    return out;
}

} // namespace workspace
