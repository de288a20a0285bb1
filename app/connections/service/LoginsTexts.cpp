#include "app/connections/service/LoginsTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <QHash>

namespace connections {

namespace {

const l10n::TextRow rows[] = {
    // Nearby hosts
    l10n::rowOf("nearbyTitle", l10n::shared::nearbyTitle),
    l10n::rowOf("nearbyNote", l10n::shared::nearbyNote),
    l10n::rowOf("nearbyLooking", l10n::shared::nearbyLooking),
    l10n::rowOf("nearbyNone", l10n::shared::nearbyNone),
    {"nearbyAgain", "Look again", "Buscar de nuevo", "Chercher à nouveau", "Cerca di nuovo"},
    l10n::rowOf("findNearby", l10n::shared::findNearby),
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    // Repeated sign-ins
    {"repeatedTitle", "Repeated sign-ins", "Accesos repetidos", "Connexions répétées", "Accessi ripetuti"},
    {"repeatedNoneTitle", "No repeated sign-ins", "No hay accesos repetidos", "Aucune connexion répétée",
     "Nessun accesso ripetuto"},
    {"repeatedText", "These servers repeat the same sign-in. Save each one as a login, and its servers use it.",
     "Estos servidores repiten el mismo acceso. Guarda cada uno como un acceso y sus servidores lo usarán.",
     "Ces serveurs répètent la même connexion. Enregistrez chacune comme identifiant, et ses serveurs l’utilisent.",
     "Questi server ripetono lo stesso accesso. Salva ciascuno come accesso e i suoi server lo useranno."},
    {"repeatedNoneText", "Each server signs in its own way, or already uses a saved login.",
     "Cada servidor accede a su manera o ya usa un acceso guardado.",
     "Chaque serveur se connecte à sa façon ou utilise déjà un identifiant enregistré.",
     "Ogni server accede a modo suo o usa già un accesso salvato."},
    {"saveLogins.one", "Save 1 login", "Guardar 1 acceso", "Enregistrer 1 identifiant", "Salva 1 accesso"},
    {"saveLogins.other", "Save {n} logins", "Guardar {n} accesos", "Enregistrer {n} identifiants", "Salva {n} accessi"},
    {"loginsSaved.one", "1 login saved", "1 acceso guardado", "1 identifiant enregistré", "1 accesso salvato"},
    {"loginsSaved.other", "{n} logins saved", "{n} accesos guardados", "{n} identifiants enregistrés",
     "{n} accessi salvati"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    {"servers.one", "1 server", "1 servidor", "1 serveur", "1 server"},
    {"servers.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"andMore", "{list} and {n} more", "{list} y {n} más", "{list} et {n} de plus", "{list} e altri {n}"},
    {"withKey", "{user} with key {key}", "{user} con la clave {key}", "{user} avec la clé {key}",
     "{user} con la chiave {key}"},
    {"withPassword", "{user} (password)", "{user} (contraseña)", "{user} (mot de passe)", "{user} (password)"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    {"offerSavedTitle", "This sign-in is saved as {name}", "Este acceso está guardado como {name}",
     "Cette connexion est enregistrée sous {name}", "Questo accesso è salvato come {name}"},
    {"offerSameTitle.one", "Same sign-in on 1 server", "El mismo acceso en 1 servidor", "Même connexion sur 1 serveur",
     "Stesso accesso su 1 server"},
    {"offerSameTitle.other", "Same sign-in on {n} servers", "El mismo acceso en {n} servidores",
     "Même connexion sur {n} serveurs", "Stesso accesso su {n} server"},
    {"offerUseOne", "Use the saved login on this server? Then you change it in one place.",
     "¿Usar el acceso guardado en este servidor? Así lo cambias en un solo sitio.",
     "Utiliser l’identifiant enregistré sur ce serveur ? Vous le modifiez alors à un seul endroit.",
     "Usare l’accesso salvato su questo server? Così lo cambi in un solo posto."},
    {"offerUseMany", "Use the saved login on these {n} servers? Then you change it in one place.",
     "¿Usar el acceso guardado en estos {n} servidores? Así lo cambias en un solo sitio.",
     "Utiliser l’identifiant enregistré sur ces {n} serveurs ? Vous le modifiez alors à un seul endroit.",
     "Usare l’accesso salvato su questi {n} server? Così lo cambi in un solo posto."},
    {"offerCreate", "Save it as a login? Then you change it once for every server.",
     "¿Guardarlo como acceso? Así lo cambias una vez para todos los servidores.",
     "L’enregistrer comme identifiant ? Vous le modifiez alors une fois pour tous les serveurs.",
     "Salvarlo come accesso? Così lo cambi una volta per tutti i server."},
    {"loginName", "Login name", "Nombre del acceso", "Nom de l’identifiant", "Nome dell’accesso"},
    {"neverAsk", "Don’t ask again for these", "No volver a preguntar por estos", "Ne plus demander pour ceux-ci",
     "Non chiedere più per questi"},
    {"personal", "Personal", "Personal", "Personnel", "Personale"},
    {"notNow", "Not now", "Ahora no", "Pas maintenant", "Non ora"},
    {"useLogin", "Use login {name}", "Usar el acceso {name}", "Utiliser l’identifiant {name}", "Usa l’accesso {name}"},
    {"createLogin", "Create login", "Crear acceso", "Créer l’identifiant", "Crea accesso"},
    {"usedBy.one", "{name} is now used by 1 server", "{name} ya lo usa 1 servidor", "{name} est utilisé par 1 serveur",
     "{name} è ora usato da 1 server"},
    {"usedBy.other", "{name} is now used by {n} servers", "{name} ya lo usan {n} servidores",
     "{name} est utilisé par {n} serveurs", "{name} è ora usato da {n} server"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString LoginsTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString LoginsTexts::count(const char *key, qint64 n, l10n::TextTable::Pairs values) const
{
    const char *form = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One ? ".one" : ".other";
    QHash<QString, QString> all{{QStringLiteral("n"), QString::number(n)}};
    for (const auto &[name, value] : values) all.insert(name, value);
    return table().text(_language, QString::fromLatin1(key) + QString::fromLatin1(form), all);
}

} // namespace connections
