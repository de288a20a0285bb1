#include "data/NavSections.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Texts.h"

#include <algorithm>
#include <array>

namespace appdata {

namespace {

using Texts = std::array<const char *, 4>; // en, es, fr, it

QString pick(const Texts &texts, const QString &language)
{
    return QString::fromUtf8(texts[std::max(l10n::TextTable::languageIndex(language), 0)]);
}

} // namespace

QString NavSections::label(NavTab tab, const QString &language)
{
    static const Texts texts[] = {{"Vaults", "Bóvedas", "Coffres", "Vault"},
                                  {"Connections", "Conexiones", "Connexions", "Connessioni"},
                                  {"Profile", "Perfil", "Profil", "Profilo"}};
    return pick(texts[int(tab)], language);
}

QString NavSections::label(VaultSection section, const QString &language)
{
    static const Texts texts[] = {{"Servers", "Servidores", "Serveurs", "Server"},
                                  {"Keys", "Claves", "Clés", "Chiavi"},
                                  {"Commands", "Comandos", "Commandes", "Comandi"},
                                  {"Tunnels", "Túneles", "Tunnels", "Tunnel"},
                                  {"Fingerprints", "Huellas", "Empreintes", "Impronte"},
                                  {"Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"}};
    return pick(texts[int(section)], language);
}

QString NavSections::label(ProfileMenuItem item, const QString &language)
{
    static const Texts texts[] = {
        {"Account", "Cuenta", "Compte", "Account"},
        {"Link a device", "Vincular un dispositivo", "Associer un appareil", "Collega un dispositivo"},
        {"Team", "Team", "Team", "Team"},
        {"Settings", "Ajustes", "Réglages", "Impostazioni"},
        {"Rate and send feedback", "Valorar y enviar comentarios", "Noter et envoyer un commentaire",
         "Vota e manda un feedback"},
        {"Sign out", "Cerrar sesión", "Se déconnecter", "Esci"}};
    return pick(texts[int(item)], language);
}

QString NavSections::label(SettingsGroup group, NavLayout layout, const QString &language)
{
    switch (group) {
    case SettingsGroup::general:
        return pick({"General", "Generales", "Général", "Generali"}, language);
    case SettingsGroup::terminal:
        return pick({"Terminal", "Terminal", "Terminal", "Terminale"}, language);
    case SettingsGroup::keyboard:
        return layout == NavLayout::desktop
            ? pick({"Keyboard", "Teclado", "Clavier", "Tastiera"}, language)
            : pick({"Keyboard and gestures", "Teclado y gestos", "Clavier et gestes", "Tastiera e gesti"}, language);
    case SettingsGroup::sessions:
        // The sessions settings' own title.
        return l10n::ST(language).sessions();
    case SettingsGroup::security:
        return pick({"Security", "Seguridad", "Sécurité", "Sicurezza"}, language);
    case SettingsGroup::sshAgent:
        return pick({"SSH agent", "Agente SSH", "Agent SSH", "Agente SSH"}, language);
    }
    return {};
}

QString NavSections::label(const ProfileRow &row, NavLayout layout, const QString &language)
{
    switch (row.kind) {
    case ProfileRow::Kind::account:
        return label(ProfileMenuItem::account, language);
    case ProfileRow::Kind::addDevice:
        return label(ProfileMenuItem::linkDevice, language);
    case ProfileRow::Kind::team:
        return label(ProfileMenuItem::team, language);
    case ProfileRow::Kind::feedback:
        return label(ProfileMenuItem::feedback, language);
    case ProfileRow::Kind::group:
        return label(row.group, layout, language);
    case ProfileRow::Kind::about:
        return pick({"About Quorvane", "Acerca de Quorvane", "À propos de Quorvane", "Informazioni su Quorvane"},
                    language);
    }
    return {};
}

std::vector<SettingsGroup> NavSections::settingsGroups(NavLayout layout)
{
    std::vector<SettingsGroup> groups{SettingsGroup::general, SettingsGroup::terminal, SettingsGroup::keyboard,
                                      SettingsGroup::sessions, SettingsGroup::security};
    if (layout == NavLayout::desktop) groups.push_back(SettingsGroup::sshAgent);
    return groups;
}

std::vector<ProfileRow> NavSections::profileRows(NavLayout layout)
{
    using K = ProfileRow::Kind;
    std::vector<ProfileRow> rows{{K::account}, {K::addDevice}, {K::team}};
    for (const SettingsGroup group : settingsGroups(layout)) rows.push_back({K::group, group});
    rows.push_back({K::feedback});
    rows.push_back({K::about});
    return rows;
}

QStringList NavSections::deviceSignInSteps(const QString &language, NavLayout layout)
{
    const QString first = layout == NavLayout::desktop ? label(ProfileMenuItem::settings, language)
                                                       : label(NavTab::profile, language);
    return {first, label(ProfileMenuItem::linkDevice, language)};
}

QString NavSections::deviceSignInPath(const QString &language, NavLayout layout)
{
    return deviceSignInSteps(language, layout).join(QString::fromUtf8(" › "));
}

} // namespace appdata
