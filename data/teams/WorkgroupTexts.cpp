#include "data/teams/WorkgroupTexts.h"

#include "l10n/gen/Shared.h"
#include "l10n/gen/Texts.h"

namespace teams {

namespace {

constexpr l10n::TextRow workgroupRows[] = {
    {"title", "Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"},
    {"emptyTitle", "No workgroups yet", "Aún no hay grupos de trabajo", "Aucun groupe de travail pour l’instant",
     "Ancora nessun gruppo di lavoro"},
    {"emptyText",
     "In Servers, select several with the boxes, Shift or {modifier} and open them together. Then save the arrangement to "
     "bring it back in one click.",
     "En Servidores, selecciona varios con las casillas, Mayús o {modifier} y ábrelos juntos. Luego guarda la disposición "
     "para recuperarla con un clic.",
     "Dans Serveurs, sélectionnez-en plusieurs avec les cases, Maj ou {modifier} et ouvrez-les ensemble. Enregistrez ensuite "
     "la disposition pour la retrouver en un clic.",
     "In Server, selezionane diversi con le caselle, Maiusc o {modifier} e aprili insieme. Poi salva la disposizione per "
     "ritrovarla con un clic."},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"windows", "Windows", "Ventanas", "Fenêtres", "Finestre"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"rename", "Rename", "Renombrar", "Renommer", "Rinomina"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"removeTitle", "Remove workgroup", "Eliminar el grupo de trabajo", "Supprimer le groupe de travail",
     "Rimuovi il gruppo di lavoro"},
    {"removeText", "Move {label} to the trash? Open sessions stay open.",
     "¿Mover {label} a la papelera? Las sesiones abiertas siguen abiertas.",
     "Placer {label} dans la corbeille ? Les sessions ouvertes restent ouvertes.",
     "Spostare {label} nel cestino? Le sessioni aperte restano aperte."},
    {"serversMissing", "{n} servers, {m} missing", "{n} servidores, {m} ausentes", "{n} serveurs, {m} manquants",
     "{n} server, {m} mancanti"},
    {"servers.one", "1 server", "1 servidor", "1 serveur", "1 server"},
    {"servers.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"windows.one", "1 window", "1 ventana", "1 fenêtre", "1 finestra"},
    {"windows.other", "{n} windows", "{n} ventanas", "{n} fenêtres", "{n} finestre"},
    {"tabs.one", "1 tab", "1 pestaña", "1 onglet", "1 scheda"},
    {"tabs.other", "{n} tabs", "{n} pestañas", "{n} onglets", "{n} schede"},
    {"panes.one", "1 pane", "1 panel", "1 panneau", "1 riquadro"},
    {"panes.other", "{n} panes", "{n} paneles", "{n} panneaux", "{n} riquadri"},
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    {"unsavedTitle", "Unsaved changes", "Cambios sin guardar", "Modifications non enregistrées",
     "Modifiche non salvate"},
    {"unsavedText", "{label} has changes that are not saved. They will be lost.",
     "{label} tiene cambios sin guardar. Se perderán.",
     "{label} a des modifications non enregistrées. Elles seront perdues.",
     "{label} ha modifiche non salvate. Andranno perse."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"dontSave", "Don't save", "No guardar", "Ne pas enregistrer", "Non salvare"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"saveAsTitle", "Save as workgroup", "Guardar como grupo de trabajo", "Enregistrer comme groupe de travail",
     "Salva come gruppo di lavoro"},
    l10n::rowOf("saveWorkgroup", l10n::shared::saveWorkgroup),
    {"nameNote", "Stored encrypted in your vault with its panes and windows. Passwords and output are not part of it.",
     "Se guarda cifrado en tu bóveda con sus paneles y ventanas. Las contraseñas y la salida no forman parte de él.",
     "Conservé chiffré dans votre coffre avec ses panneaux et ses fenêtres. Les mots de passe et la sortie n’en font "
     "pas partie.",
     "Conservato cifrato nella tua cassaforte con i suoi riquadri e finestre. Le password e l’output non ne fanno "
     "parte."},
    l10n::rowOf("closeSessions.one", l10n::shared::closeOneSession),
    l10n::rowOf("closeSessions.other", l10n::shared::closeSessions),
    {"closeSessionsText", "Some of them are running a command or are shared, and will stop.",
     "Algunas están ejecutando un comando o están compartidas, y se detendrán.",
     "Certaines exécutent une commande ou sont partagées, et s’arrêteront.",
     "Alcune stanno eseguendo un comando o sono condivise, e si fermeranno."},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"noneAvailable", "None of its servers are available. Check the trash.",
     "Ninguno de sus servidores está disponible. Revisa la papelera.",
     "Aucun de ses serveurs n’est disponible. Vérifiez la corbeille.",
     "Nessuno dei suoi server è disponibile. Controlla il cestino."},
    {"productionTitle", "Open production servers?", "¿Abrir servidores de producción?",
     "Ouvrir des serveurs de production ?", "Aprire server di produzione?"},
    {"production.one", "1 production server will connect.", "Se conectará 1 servidor de producción.",
     "1 serveur de production va se connecter.", "Si connetterà 1 server di produzione."},
    {"production.other", "{n} production servers will connect.", "Se conectarán {n} servidores de producción.",
     "{n} serveurs de production vont se connecter.", "Si connetteranno {n} server di produzione."},
    {"leftOut.one", "1 server was left out: gone or in the trash.",
     "Se omitió 1 servidor: ya no existe o está en la papelera.",
     "1 serveur a été laissé de côté : supprimé ou dans la corbeille.",
     "1 server è stato escluso: eliminato o nel cestino."},
    {"leftOut.other", "{n} servers were left out: gone or in the trash.",
     "Se omitieron {n} servidores: ya no existen o están en la papelera.",
     "{n} serveurs ont été laissés de côté : supprimés ou dans la corbeille.",
     "{n} server sono stati esclusi: eliminati o nel cestino."},
    {"unverifiedLine", "Its vault is not verified yet: {names}", "Su bóveda aún no está verificada: {names}",
     "Son coffre n’est pas encore vérifié : {names}", "La sua cassaforte non è ancora verificata: {names}"},
    l10n::rowOf("typeProductionTitle", l10n::shared::typeProductionTitle),
    l10n::rowOf("typeProductionLine", l10n::shared::typeProductionLine),
    {"turnOn", "Turn on", "Activar", "Activer", "Attiva"},
    l10n::rowOf("notSaved", l10n::shared::notSaved),
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    l10n::rowOf("nothingMatches", l10n::shared::nothingMatches),
};

const l10n::TextTable &workgroupTable()
{
    static const l10n::TextTable table(workgroupRows);
    return table;
}

} // namespace

QString WorkgroupTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return workgroupTable().text(_language, QString::fromLatin1(key), values);
}

QString WorkgroupTexts::count(const char *key, int n) const
{
    const QString base = QString::fromLatin1(key);
    if (n == 1) return workgroupTable().text(_language, base + QStringLiteral(".one"));
    return workgroupTable().text(_language, base + QStringLiteral(".other"),
                                 {{QStringLiteral("n"), QString::number(n)}});
}

QString WorkgroupTexts::newWorkgroup() const { return l10n::PhT(_language).newWorkgroup(); }

} // namespace teams
