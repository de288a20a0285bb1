#include "app/forms/DeskTexts.h"

#include "l10n/Plural.h"

namespace forms {

namespace {

const l10n::TextRow rows[] = {
    // The more bar
    {"showMore", "Show more", "Mostrar más", "Afficher plus", "Mostra altro"},
    {"showLess", "Show less", "Mostrar menos", "Afficher moins", "Mostra meno"},
    {"settingsChanged.one", "1 setting changed", "1 ajuste cambiado", "1 réglage modifié", "1 impostazione modificata"},
    {"settingsChanged.other", "{n} settings changed", "{n} ajustes cambiados", "{n} réglages modifiés",
     "{n} impostazioni modificate"},
    {"moreSummary", "Connection, login, network, terminal, startup", "Conexión, acceso, red, terminal, inicio",
     "Connexion, accès, réseau, terminal, démarrage", "Connessione, accesso, rete, terminale, avvio"},
    // The host form
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"addressHint", "IP address or hostname", "Dirección IP o nombre de host", "Adresse IP ou nom d’hôte",
     "Indirizzo IP o nome host"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"nameHint", "Shown in the list", "Se muestra en la lista", "Affiché dans la liste", "Mostrato nell’elenco"},
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"tags", "Tags", "Etiquetas", "Étiquettes", "Tag"},
    {"tagsHint", "web, db, prod", "web, db, prod", "web, db, prod", "web, db, prod"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"portRange", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"fromGroup", "From group: {value}", "Del grupo: {value}", "Du groupe\u00a0: {value}", "Dal gruppo: {value}"},
    {"passwordFromGroup", "From group {name}", "Del grupo {name}", "Du groupe {name}", "Dal gruppo {name}"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"generatePassword", "Generate a password", "Generar una contraseña", "Générer un mot de passe",
     "Genera una password"},
    {"key", "Key", "Clave", "Clé", "Chiave"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    {"typedHere", "Typed here", "Escrito aquí", "Saisi ici", "Digitato qui"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    {"savedLoginNote", "Change it in Keys, for every server that uses it.",
     "Cámbialo en Claves, para todos los servidores que lo usan.",
     "Modifiez-le dans Clés, pour tous les serveurs qui l’utilisent.",
     "Cambialo in Chiavi, per tutti i server che lo usano."},
    {"telnetLoginNote", "Typed for you when the device asks for its login and password.",
     "Se escribe por ti cuando el dispositivo pide su usuario y contraseña.",
     "Saisi pour vous quand l’appareil demande son identifiant et son mot de passe.",
     "Digitato per te quando il dispositivo chiede utente e password."},
    {"vaultNote", "Only logins and keys from this vault can be used here.",
     "Aquí solo se pueden usar accesos y claves de esta bóveda.",
     "Seuls les identifiants et clés de ce coffre peuvent être utilisés ici.",
     "Qui si possono usare solo accessi e chiavi di questa cassaforte."},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"share", "Share with team", "Compartir con el equipo", "Partager avec l’équipe", "Condividi con il team"},
    {"secConnection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    {"keepDefault", "Default ({n} s)", "Predeterminado ({n} s)", "Par défaut ({n} s)", "Predefinito ({n} s)"},
    {"keepDefaultOff", "Default (off)", "Predeterminado (desactivado)", "Par défaut (désactivé)",
     "Predefinito (disattivato)"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivato"},
    {"seconds", "{n} s", "{n} s", "{n} s", "{n} s"},
    {"autoCommands", "Automatic commands", "Comandos automáticos", "Commandes automatiques", "Comandi automatici"},
    {"autoCommandsDetail", "Used for suggestions. Turn off for routers and switches.",
     "Se usan para sugerencias. Desactívalos en routers y switches.",
     "Servent aux suggestions. Désactivez-les pour les routeurs et commutateurs.",
     "Usati per i suggerimenti. Disattivali per router e switch."},
    {"secLogin", "Login", "Acceso", "Connexion", "Accesso"},
    {"rootPassword", "Root password", "Contraseña de root", "Mot de passe root", "Password di root"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"rootNote", "For su, typed only when you click.", "Para su, se escribe solo cuando haces clic.",
     "Pour su, saisi seulement quand vous cliquez.", "Per su, digitata solo quando fai clic."},
    {"secNetwork", "Network and jumps", "Red y saltos", "Réseau et rebonds", "Rete e salti"},
    {"jumpServers", "Jump servers", "Servidores de salto", "Serveurs de rebond", "Server di salto"},
    {"secTerminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"charsetMoshNote", "Mosh always uses UTF-8. The character set applies when Mosh is off.",
     "Mosh siempre usa UTF-8. El juego de caracteres se aplica cuando Mosh está desactivado.",
     "Mosh utilise toujours UTF-8. Le jeu de caractères s’applique quand Mosh est désactivé.",
     "Mosh usa sempre UTF-8. Il set di caratteri vale quando Mosh è disattivato."},
    {"backspace", "Backspace sends Ctrl+H", "Retroceso envía Ctrl+H", "Retour arrière envoie Ctrl+H",
     "Backspace invia Ctrl+H"},
    {"backspaceDetail", "For old systems and network devices that erase with ^H.",
     "Para sistemas antiguos y equipos de red que borran con ^H.",
     "Pour les anciens systèmes et équipements réseau qui effacent avec ^H.",
     "Per sistemi vecchi e apparati di rete che cancellano con ^H."},
    {"secStartup", "At startup", "Al iniciar", "Au démarrage", "All’avvio"},
    {"secOrganization", "Organization", "Organización", "Organisation", "Organizzazione"},
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    {"checkSecurity", "Check security", "Comprobar seguridad", "Vérifier la sécurité", "Controlla sicurezza"},
    {"notChecked", "Not checked", "Sin comprobar", "Non vérifié", "Non controllato"},
    {"checking", "Checking", "Comprobando", "Vérification", "Controllo in corso"},
    {"couldNotCheck", "Could not check", "No se pudo comprobar", "Vérification impossible", "Controllo non riuscito"},
    {"serious.one", "{n} serious", "{n} grave", "{n} grave", "{n} grave"},
    {"serious.other", "{n} serious", "{n} graves", "{n} graves", "{n} gravi"},
    {"toReview", "{n} to review", "{n} para revisar", "{n} à examiner", "{n} da rivedere"},
    {"noIssues", "No issues", "Sin problemas", "Aucun problème", "Nessun problema"},
    {"activeSessions", "Active sessions…", "Sesiones activas…", "Sessions actives…", "Sessioni attive…"},
    {"deleteServer", "Delete server", "Eliminar servidor", "Supprimer le serveur", "Elimina server"},
    {"deleteServerText",
     "Move {name} to the trash? Its saved login goes with it. It is deleted for good after 30 days.",
     "¿Mover {name} a la papelera? Su acceso guardado se va con él. Se elimina para siempre a los 30 días.",
     "Mettre {name} à la corbeille ? Son identifiant enregistré part avec lui. Il est supprimé définitivement après 30 jours.",
     "Spostare {name} nel cestino? Il suo accesso salvato va con lui. Viene eliminato definitivamente dopo 30 giorni."},
    {"systemMark", "System", "Sistema", "Système", "Sistema"},
    // The group form
    {"servers.one", "1 server", "1 servidor", "1 serveur", "1 server"},
    {"servers.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"groupNote", "Servers in this group use its settings unless they set their own.",
     "Los servidores de este grupo usan sus ajustes salvo que tengan los suyos.",
     "Les serveurs de ce groupe utilisent ses réglages sauf s’ils ont les leurs.",
     "I server di questo gruppo usano le sue impostazioni se non hanno le proprie."},
    {"groupNoteParent", "What is left empty comes from the group above.",
     "Lo que queda vacío viene del grupo superior.", "Ce qui reste vide vient du groupe au-dessus.",
     "Ciò che resta vuoto viene dal gruppo superiore."},
    {"parentGroup", "Parent group", "Grupo superior", "Groupe parent", "Gruppo superiore"},
    {"groupLoginNote", "Servers in this group sign in this way when they have no login of their own.",
     "Los servidores de este grupo acceden así cuando no tienen acceso propio.",
     "Les serveurs de ce groupe se connectent ainsi quand ils n’ont pas d’identifiant propre.",
     "I server di questo gruppo accedono così quando non hanno un accesso proprio."},
    {"connectAll", "Connect to all", "Conectar a todos", "Se connecter à tous", "Connetti a tutti"},
    {"deleteGroup", "Delete group", "Eliminar grupo", "Supprimer le groupe", "Elimina gruppo"},
    {"deleteGroupText", "Move {name} to the trash? Its servers stay and leave the group.",
     "¿Mover {name} a la papelera? Sus servidores se quedan y salen del grupo.",
     "Mettre {name} à la corbeille ? Ses serveurs restent et quittent le groupe.",
     "Spostare {name} nel cestino? I suoi server restano e lasciano il gruppo."},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString DeskTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString DeskTexts::count(const char *key, qint64 n) const
{
    const char *form = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One ? ".one" : ".other";
    return table().text(_language, QString::fromLatin1(key) + QString::fromLatin1(form),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace forms
