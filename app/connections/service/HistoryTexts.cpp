#include "app/connections/service/HistoryTexts.h"

#include "app/connections/service/HistoryActions.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <QLocale>

namespace connhistory {

namespace {

const l10n::TextRow rows[] = {
    l10n::rowOf("commandHistory", l10n::shared::commandHistory),
    {"history", "History", "Historial", "Historique", "Cronologia"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("searchCommands", l10n::shared::searchCommands),
    {"allServers", "All servers", "Todos los servidores", "Tous les serveurs", "Tutti i server"},
    {"server", "Server", "Servidor", "Serveur", "Server"},
    {"clearHistory", "Clear history", "Borrar historial", "Effacer l’historique", "Cancella cronologia"},
    {"importFromComputer", "Import from this computer", "Importar de este equipo", "Importer depuis cet ordinateur",
     "Importa da questo computer"},
    {"settings", "Settings", "Ajustes", "Réglages", "Impostazioni"},
    l10n::rowOf("historyOff", l10n::shared::historyOff),
    {"historyOffText", "Commands you type are not kept. Turn it on to find past commands here.",
     "Los comandos que escribes no se guardan. Actívalo para encontrar aquí comandos anteriores.",
     "Les commandes que vous tapez ne sont pas conservées. Activez-le pour retrouver ici les commandes passées.",
     "I comandi che digiti non vengono conservati. Attivala per trovare qui i comandi passati."},
    {"turnOn", "Turn on", "Activar", "Activer", "Attiva"},
    {"colCommand", "Command", "Comando", "Commande", "Comando"},
    {"colServer", "Server", "Servidor", "Serveur", "Server"},
    {"colLastRun", "Last run", "Última ejecución", "Dernière exécution", "Ultima esecuzione"},
    {"times.one", "Once", "Una vez", "Une fois", "Una volta"},
    {"times.other", "{n} times", "{n} veces", "{n} fois", "{n} volte"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"runHere", "Run here", "Ejecutar aquí", "Exécuter ici", "Esegui qui"},
    {"pasteInTerminal", "Paste in terminal", "Pegar en el terminal", "Coller dans le terminal",
     "Incolla nel terminale"},
    {"openTerminalFirst", "Open a terminal to run it here", "Abre un terminal para ejecutarlo aquí",
     "Ouvrez un terminal pour l’exécuter ici", "Apri un terminale per eseguirlo qui"},
    {"runOn", "Run on {name}", "Ejecutar en {name}", "Exécuter sur {name}", "Esegui su {name}"},
    l10n::rowOf("saveAsCommand", l10n::shared::saveAsCommand),
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"savedInCommands", "Saved in Commands", "Guardado en Comandos", "Enregistré dans Commandes", "Salvato in Comandi"},
    l10n::rowOf("notSaved", l10n::shared::notSaved),
    l10n::rowOf("nothingMatches", l10n::shared::nothingMatches),
    {"commandsAppear", "Commands you type in a terminal appear here.",
     "Los comandos que escribes en un terminal aparecen aquí.",
     "Les commandes que vous tapez dans un terminal apparaissent ici.",
     "I comandi che digiti in un terminale compaiono qui."},
    l10n::rowOf("noCommands", l10n::shared::emptyTitle),
    l10n::rowOf("noCommandsServer", l10n::shared::noCommandsServer),
    l10n::rowOf("keepHistory", l10n::shared::keepHistory),
    {"keepHistoryText",
     "On this device only, encrypted, never synced. Nothing typed at a password prompt or with hidden input is "
     "kept.",
     "Solo en este dispositivo, cifrado, nunca sincronizado. No se guarda nada escrito en una solicitud de "
     "contraseña ni con la entrada oculta.",
     "Sur cet appareil uniquement, chiffré, jamais synchronisé. Rien de ce qui est tapé à une invite de mot de "
     "passe ou en saisie masquée n’est conservé.",
     "Solo su questo dispositivo, cifrata, mai sincronizzata. Non viene conservato nulla di quanto digitato a una "
     "richiesta di password o con l’input nascosto."},
    l10n::rowOf("suggestions", l10n::shared::suggestions),
    l10n::rowOf("suggestionsText", l10n::shared::suggestionsText),
    {"suggestionKeys", "↑↓ to choose, Tab or → to accept, Esc to hide",
     "↑↓ para elegir, Tab o → para aceptar, Esc para ocultar",
     "↑↓ pour choisir, Tab ou → pour accepter, Échap pour masquer",
     "↑↓ per scegliere, Tab o → per accettare, Esc per nascondere"},
    {"productionNote", "On a production server, running a command again always asks first.",
     "En un servidor de producción, volver a ejecutar un comando siempre pregunta antes.",
     "Sur un serveur de production, réexécuter une commande demande toujours d’abord.",
     "Su un server di produzione, rieseguire un comando chiede sempre prima."},
    {"clearTitle", "Clear command history?", "¿Borrar el historial de comandos?",
     "Effacer l’historique des commandes ?", "Cancellare la cronologia dei comandi?"},
    {"clearAll", "Every command kept on this device is deleted. This cannot be undone.",
     "Se eliminan todos los comandos guardados en este dispositivo. No se puede deshacer.",
     "Toutes les commandes conservées sur cet appareil sont supprimées. Cette action est irréversible.",
     "Tutti i comandi conservati su questo dispositivo vengono eliminati. L’operazione non si può annullare."},
    {"clearServer", "The commands of {name} kept on this device are deleted. This cannot be undone.",
     "Se eliminan los comandos de {name} guardados en este dispositivo. No se puede deshacer.",
     "Les commandes de {name} conservées sur cet appareil sont supprimées. Cette action est irréversible.",
     "I comandi di {name} conservati su questo dispositivo vengono eliminati. L’operazione non si può annullare."},
    {"importText",
     "Quorvane reads the zsh, bash and fish history on this computer and adds it to the history of the local terminal. "
     "Commands that look like they hold a password or a token are left out.",
     "Quorvane lee el historial de zsh, bash y fish de este equipo y lo añade al historial del terminal local. Se "
     "omiten los comandos que parecen contener una contraseña o un token.",
     "Quorvane lit l’historique zsh, bash et fish de cet ordinateur et l’ajoute à l’historique du terminal local. Les "
     "commandes qui semblent contenir un mot de passe ou un jeton sont écartées.",
     "Quorvane legge la cronologia di zsh, bash e fish di questo computer e la aggiunge a quella del terminale locale. "
     "I comandi che sembrano contenere una password o un token vengono esclusi."},
    {"import", "Import", "Importar", "Importer", "Importa"},
    l10n::rowOf("imported", l10n::shared::imported),
    {"noShellHistory", "No shell history found on this computer.", "No se encontró historial del shell en este equipo.",
     "Aucun historique de shell trouvé sur cet ordinateur.",
     "Nessuna cronologia della shell trovata su questo computer."},
    l10n::rowOf("localTerminal", l10n::shared::localTerminal),
    {"historyOf", "History of {name}", "Historial de {name}", "Historique de {name}", "Cronologia di {name}"},
    {"insertHint", "Insert puts the command on the line without running it. Press Return when you are ready.",
     "Insertar pone el comando en la línea sin ejecutarlo. Pulsa Intro cuando estés listo.",
     "Insérer place la commande sur la ligne sans l’exécuter. Appuyez sur Entrée quand vous êtes prêt.",
     "Inserisci mette il comando sulla riga senza eseguirlo. Premi Invio quando sei pronto."},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"run", "Run", "Ejecutar", "Exécuter", "Esegui"},
    {"allHistory", "All history", "Todo el historial", "Tout l’historique", "Tutta la cronologia"},
    l10n::rowOf("runOnProduction", l10n::shared::runOnProduction),
    {"onHost", "On {name}", "En {name}", "Sur {name}", "Su {name}"},
    {"runIt", "Run it", "Ejecutar", "L’exécuter", "Eseguilo"},
    {"notTyped", "Not typed by you", "No lo escribiste tú", "Pas tapée par vous", "Non digitato da te"},
    {"runNotTyped", "Run a command you did not type?", "¿Ejecutar un comando que no escribiste?",
     "Exécuter une commande que vous n’avez pas tapée ?", "Eseguire un comando che non hai digitato?"},
    {"notTypedLine", "This line came from a shell history file, not from your typing in Quorvane.",
     "Esta línea viene de un archivo de historial del shell, no de lo que escribiste en Quorvane.",
     "Cette ligne vient d’un fichier d’historique du shell, pas de votre saisie dans Quorvane.",
     "Questa riga proviene da un file di cronologia della shell, non da ciò che hai digitato in Quorvane."},
    {"controlRefused", "This command holds control characters and is not run.",
     "Este comando contiene caracteres de control y no se ejecuta.",
     "Cette commande contient des caractères de contrôle et n’est pas exécutée.",
     "Questo comando contiene caratteri di controllo e non viene eseguito."},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    // Connection details.
    l10n::rowOf("detailTitle", l10n::shared::detailTitle),
    {"detailServer", "Server", "Servidor", "Serveur", "Server"},
    l10n::rowOf("kexLabel", l10n::shared::kexLabel),
    l10n::rowOf("detailNoConnection", l10n::shared::detailNoConnection),
    l10n::rowOf("detailQuantum", l10n::shared::detailQuantum),
    {"detailQuantumYes", "Yes", "Sí", "Oui", "Sì"},
    l10n::rowOf("detailQuantumNo", l10n::shared::detailQuantumNo),
    l10n::rowOf("detailSoftware", l10n::shared::detailSoftware),
    l10n::rowOf("termType", l10n::shared::termType),
    {"done", "Done", "Listo", "OK", "Fine"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString HistoryTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString HistoryTexts::count(const char *key, qint64 n) const
{
    const char *form = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One ? ".one" : ".other";
    return table().text(_language, QString::fromLatin1(key) + QString::fromLatin1(form),
                        {{QStringLiteral("n"), QString::number(n)}});
}

QString historyWhen(const QString &language, const QDateTime &time)
{
    const QLocale locale(language);
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
        locale.toString(time.time(), QLocale::ShortFormat);
}

QString historyServerName(app::OpenVault &vault, const HistoryTexts &texts, const QString &serverId,
                          const QString &label)
{
    if (serverId == localServerId) return texts.t("localTerminal");
    if (const auto host = vault.data().host(serverId)) return host->title(texts.language());
    return label;
}

} // namespace connhistory
