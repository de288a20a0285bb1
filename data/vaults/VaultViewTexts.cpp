#include "data/vaults/VaultViewTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace vaults {

namespace {

constexpr l10n::TextRow rows[] = {
    // The trash.
    {"trash", "Trash", "Papelera", "Corbeille", "Cestino"},
    {"trashNote",
     "Removed items stay here for 30 days, then go for good. Restoring brings them back on all your devices.",
     "Los elementos eliminados se quedan aquí 30 días y luego desaparecen. Al restaurarlos vuelven en todos tus "
     "dispositivos.",
     "Les éléments supprimés restent ici 30 jours, puis disparaissent. Les restaurer les ramène sur tous vos "
     "appareils.",
     "Gli elementi rimossi restano qui per 30 giorni, poi spariscono. Ripristinarli li riporta su tutti i tuoi "
     "dispositivi."},
    {"trashEmpty", "The trash is empty", "La papelera está vacía", "La corbeille est vide", "Il cestino è vuoto"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"type", "Type", "Tipo", "Type", "Tipo"},
    {"timeLeft", "Time left", "Tiempo restante", "Temps restant", "Tempo rimasto"},
    {"restore", "Restore", "Restaurar", "Restaurer", "Ripristina"},
    {"deleteNow", "Delete now", "Eliminar ya", "Supprimer maintenant", "Elimina ora"},
    {"deleteTitle", "Delete for good?", "¿Eliminar para siempre?", "Supprimer définitivement ?",
     "Eliminare per sempre?"},
    {"deleteText", "{name} will be gone from all your devices and cannot be restored.",
     "{name} desaparecerá de todos tus dispositivos y no se podrá restaurar.",
     "{name} disparaîtra de tous vos appareils et ne pourra pas être restauré.",
     "{name} sparirà da tutti i tuoi dispositivi e non potrà essere ripristinato."},
    {"today", "Today", "Hoy", "Aujourd’hui", "Oggi"},
    {"oneDay", "1 day", "1 día", "1 jour", "1 giorno"},
    {"days", "{n} days", "{n} días", "{n} jours", "{n} giorni"},
    {"kindServer", "Server", "Servidor", "Serveur", "Server"},
    {"kindGroup", "Group", "Grupo", "Groupe", "Gruppo"},
    {"kindKey", "Key", "Clave", "Clé", "Chiave"},
    {"kindCommand", "Command", "Comando", "Commande", "Comando"},
    {"kindWorkgroup", "Workgroup", "Grupo de trabajo", "Groupe de travail", "Gruppo di lavoro"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    // The vault menus.
    {"allVaults", "All vaults", "Todas las bóvedas", "Tous les coffres", "Tutti i vault"},
    {"personal", "Personal", "Personal", "Personnel", "Personale"},
    {"team", "Team", "Team", "Team", "Team"},
    {"sharedWithYou", "Shared with you", "Compartidas contigo", "Partagés avec vous", "Condivisi con te"},
    l10n::rowOf("waitingForAccess", l10n::shared::waitingTitle),
    {"manageVaults", "Manage vaults", "Gestionar bóvedas", "Gérer les coffres", "Gestisci i vault"},
    l10n::rowOf("chooseVault", l10n::shared::chooseVault),
    l10n::rowOf("sharedVault", l10n::shared::vaultShared),
    // The sync line and the phone's sections.
    {"oneConflict", "1 conflict", "1 conflicto", "1 conflit", "1 conflitto"},
    l10n::rowOf("conflictCount", l10n::shared::conflicts),
    l10n::rowOf("syncedNow", l10n::shared::syncedNow),
    l10n::rowOf("syncedMinutes", l10n::shared::syncedMinutes),
    l10n::rowOf("syncedHours", l10n::shared::syncedHours),
    l10n::rowOf("syncedDays", l10n::shared::syncedDays),
    {"section-servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"section-keys", "Keys", "Claves", "Clés", "Chiavi"},
    {"section-commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"section-tunnels", "Tunnels", "Túneles", "Tunnels", "Tunnel"},
    l10n::rowOf("section-fingerprints", l10n::shared::fingerprints),
    {"section-workgroups", "Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"},
    {"vaults", "Vaults", "Bóvedas", "Coffres", "Vault"},
    {"activity", "Activity", "Actividad", "Activité", "Attività"},
    l10n::rowOf("commandHistory", l10n::shared::commandHistory),
    {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
    l10n::rowOf("connectionLog", l10n::shared::connectionLog),
    {"closeMenu", "Close menu", "Cerrar el menú", "Fermer le menu", "Chiudi il menu"},
    {"menu", "Menu", "Menú", "Menu", "Menu"},
    {"signIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    {"settings", "Settings", "Ajustes", "Réglages", "Impostazioni"},
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    // The refused, save-problem and repaired notices.
    {"kindLogin", "Login", "Inicio de sesión", "Identifiant", "Accesso"},
    {"kindTunnel", "Tunnel", "Túnel", "Tunnel", "Tunnel"},
    {"kindFingerprint", "Fingerprint", "Huella", "Empreinte", "Impronta"},
    {"kindTag", "Tag", "Etiqueta", "Étiquette", "Etichetta"},
    {"kindCommandFolder", "Command folder", "Carpeta de comandos", "Dossier de commandes", "Cartella di comandi"},
    {"kindItem", "Item", "Elemento", "Élément", "Elemento"},
    {"refusedPort", "A port is not valid. Use a number from 1 to 65535.",
     "Un puerto no es válido. Usa un número del 1 al 65535.",
     "Un port n’est pas valide. Utilisez un nombre de 1 à 65535.",
     "Una porta non è valida. Usa un numero da 1 a 65535."},
    {"refusedLink", "It points to an item that is no longer there.", "Apunta a un elemento que ya no existe.",
     "Il renvoie à un élément qui n’existe plus.", "Rimanda a un elemento che non esiste più."},
    {"refusedOther", "One of its values was not accepted.", "Uno de sus valores no se aceptó.",
     "Une de ses valeurs n’a pas été acceptée.", "Uno dei suoi valori non è stato accettato."},
    {"andMore", "And {n} more", "Y {n} más", "Et {n} de plus", "E altri {n}"},
    {"notSaved", "Not saved to your vault", "No se guardó en tu bóveda", "Non enregistré dans votre coffre",
     "Non salvato nella cassaforte"},
    {"notSavedText", "It stays on this device until it is fixed. Everything else is saved.",
     "Se queda en este dispositivo hasta que se corrija. Todo lo demás está guardado.",
     "Il reste sur cet appareil jusqu’à sa correction. Tout le reste est enregistré.",
     "Resta su questo dispositivo finché non viene corretto. Tutto il resto è salvato."},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    l10n::rowOf("changesNotSaved", l10n::shared::notSaved),
    {"changesNotSavedText", "Your latest changes are not saved yet. Quorvane keeps trying.",
     "Tus últimos cambios aún no se han guardado. Quorvane sigue intentándolo.",
     "Vos dernières modifications ne sont pas encore enregistrées. Quorvane continue d’essayer.",
     "Le ultime modifiche non sono ancora salvate. Quorvane continua a provare."},
    {"vaultRepaired", "Vault repaired", "Bóveda reparada", "Coffre réparé", "Cassaforte riparata"},
    {"repairedNothingLost",
     "Your vault on this device was damaged and has been repaired from a recent copy. Nothing that was waiting to "
     "sync was lost.",
     "Tu bóveda en este dispositivo estaba dañada y se ha reparado a partir de una copia reciente. No se ha perdido "
     "nada de lo que esperaba sincronizarse.",
     "Votre coffre sur cet appareil était endommagé et a été réparé à partir d’une copie récente. Rien de ce qui "
     "attendait la synchronisation n’a été perdu.",
     "La cassaforte su questo dispositivo era danneggiata ed è stata riparata da una copia recente. Nulla di ciò "
     "che attendeva la sincronizzazione è andato perso."},
    {"repairedSomeLost",
     "Your vault on this device was damaged and has been repaired from a recent copy. Some very recent changes may "
     "need to sync again from your other devices.",
     "Tu bóveda en este dispositivo estaba dañada y se ha reparado a partir de una copia reciente. Puede que algunos "
     "cambios muy recientes deban sincronizarse de nuevo desde tus otros dispositivos.",
     "Votre coffre sur cet appareil était endommagé et a été réparé à partir d’une copie récente. Certaines "
     "modifications très récentes devront peut-être être resynchronisées depuis vos autres appareils.",
     "La cassaforte su questo dispositivo era danneggiata ed è stata riparata da una copia recente. Alcune modifiche "
     "molto recenti potrebbero doversi sincronizzare di nuovo dagli altri dispositivi."},
    // The conflicts views.
    {"conflicts", "Conflicts", "Conflictos", "Conflits", "Conflitti"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    l10n::rowOf("accountAndSync", l10n::shared::accountAndSync),
    {"viewOnly",
     "You can only view this vault right now. Your change stays on this device and is sent when you can edit again.",
     "Ahora solo puedes ver esta bóveda. Tu cambio se queda en este dispositivo y se envía cuando puedas volver a "
     "editar.",
     "Vous ne pouvez que consulter ce coffre pour l’instant. Votre modification reste sur cet appareil et sera "
     "envoyée quand vous pourrez de nouveau modifier.",
     "Per ora puoi solo vedere questa cassaforte. La tua modifica resta su questo dispositivo e viene inviata quando "
     "potrai modificare di nuovo."},
    {"loadFailed", "Conflicts could not be read", "No se pudieron leer los conflictos",
     "Impossible de lire les conflits", "Impossibile leggere i conflitti"},
    {"actionFailed", "That did not work", "No ha funcionado", "Cela n’a pas fonctionné", "Non ha funzionato"},
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

VaultViewTexts::VaultViewTexts(QString language) : _language(l10n::TextTable::language(language)) { }

QString VaultViewTexts::t(const char *key) const { return table().text(_language, QLatin1String(key)); }

QString VaultViewTexts::t(const char *key, int count) const
{
    return t(key).replace(QStringLiteral("{n}"), QString::number(count));
}

QString VaultViewTexts::daysLeft(int days) const
{
    if (days <= 0) return t("today");
    if (days == 1) return t("oneDay");
    return t("days", days);
}

} // namespace vaults
