#include "app/AreasToCome.h"

#include "app/files/actions/EditorHooks.h"
#include "app/forms/DeskForm.h"
#include "app/hosts/HostsPageHooks.h"
#include "app/kit/Toast.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/snippets/commands/SnippetsPage.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneNotices.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabView.h"
#include "app/workspace/TerminalSidePanel.h"
#include "l10n/TextTable.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/GroupForm.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/shell/NoticePage.h"
#include "mobile/vaults/VaultSelector.h"

#include <QApplication>

#include <type_traits>

namespace app {

namespace {

constexpr l10n::TextRow areaRows[] = {
    {"notYet", "{area} is not available yet.", "{area} aún no está disponible.", "{area} n’est pas encore disponible.",
     "{area} non è ancora disponibile."},
    {"assistant", "The command assistant", "El asistente de comandos", "L’assistant de commandes",
     "L’assistente dei comandi"},
    {"sharing", "Session sharing", "Compartir sesiones", "Le partage de session", "La condivisione delle sessioni"},
    {"broadcast", "Sending to several sessions", "El envío a varias sesiones", "L’envoi à plusieurs sessions",
     "L’invio a più sessioni"},
    {"workgroups", "Workgroups", "Los grupos de trabajo", "Les groupes de travail", "I gruppi di lavoro"},
    {"stats", "Server statistics", "Las estadísticas del servidor", "Les statistiques du serveur",
     "Le statistiche del server"},
    {"containers", "Containers", "Los contenedores", "Les conteneurs", "I container"},
    {"cloud", "Cloud accounts", "Las cuentas en la nube", "Les comptes cloud", "Gli account cloud"},
    {"team", "The team", "El equipo", "L’équipe", "Il team"},
    {"account", "The account", "La cuenta", "Le compte", "L’account"},
    {"recordings", "Recordings", "Las grabaciones", "Les enregistrements", "Le registrazioni"},
    {"agents", "Agents", "Los agentes", "Les agents", "Gli agenti"},
    {"editor", "The editor", "El editor", "L’éditeur", "L’editor"},
    {"vaults", "Vaults", "Las bóvedas", "Les coffres", "Le cassaforti"},
    {"feedback", "Feedback", "Los comentarios", "Les avis", "I feedback"},
};

const l10n::TextTable &areaTexts()
{
    static const l10n::TextTable table(areaRows);
    return table;
}

QString language() { return shell::settingsLanguage(); }

QString areaTitle(const char *area) { return areaTexts().text(language(), QLatin1String(area)); }

QString notYetText(const char *area)
{
    return areaTexts().text(language(), QStringLiteral("notYet")).replace(QStringLiteral("{area}"), areaTitle(area));
}

std::vector<SlotToCome> &listed()
{
    static std::vector<SlotToCome> toCome;
    return toCome;
}

QWidget *firstWidget() { return nullptr; }
template<class First, class... Rest> QWidget *firstWidget(First &&first, Rest &&...rest)
{
    if constexpr (std::is_convertible_v<std::decay_t<First>, QWidget *>) {
        if (QWidget *widget = first) return widget;
    }
    return firstWidget(std::forward<Rest>(rest)...);
}

void tell(QWidget *context, const char *area)
{
    QWidget *where = context ? context->window() : QApplication::activeWindow();
    if (where) kit::showToast(where, notYetText(area));
}

template<class T> struct IsTask : std::false_type { };
template<class T> struct IsTask<QCoro::Task<T>> : std::true_type {
    using Value = T;
};

// An opener: says so over the window it was asked from.
template<class R, class... A> void opener(std::function<R(A...)> &slot, const char *name, const char *area)
{
    listed().push_back({QLatin1String(name), QLatin1String(area)});
    if constexpr (IsTask<R>::value) {
        using Value = typename IsTask<R>::Value;
        slot = [area](A... args) -> R {
            tell(firstWidget(args...), area);
            if constexpr (std::is_void_v<Value>) co_return;
            else co_return Value{};
        };
    } else {
        slot = [area](A... args) -> R {
            tell(firstWidget(args...), area);
            if constexpr (!std::is_void_v<R>) return R{};
        };
    }
}

// A page: the "not available yet" page named after the area.
template<class... A> void page(std::function<QWidget *(A...)> &slot, const char *name, const char *area)
{
    listed().push_back({QLatin1String(name), QLatin1String(area)});
    slot = [area](A...) -> QWidget * { return mobile::NoticePage::unavailable(areaTitle(area), language()); };
}

// Listed only: a query or a notice whose caller leaves its part out while it is unset, or an
// opener whose caller says the area is not available yet itself.
template<class F> void leftUnset(F &, const char *name, const char *area)
{
    listed().push_back({QLatin1String(name), QLatin1String(area), true});
}

#define QV_TO_COME(kind, slot, area) kind(slot, #slot, area)

} // namespace

void joinAreasToCome()
{
    listed().clear();
    // Running on several servers.
    QV_TO_COME(opener, shell::commandHooks().feedback, "feedback");
    QV_TO_COME(opener, shell::railHooks().feedback, "feedback");
}

const std::vector<SlotToCome> &slotsToCome() { return listed(); }

} // namespace app
